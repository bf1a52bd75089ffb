// Win32 only: the common-control library, loaded at run time.
#pragma once

// Registers the progress bar's window class (InitCommonControlsEx with the
// progress-bar flag only). comctl32.dll is not one of the system's known
// libraries, so it is not imported: it is loaded from the system folder
// (through the manifest's redirection to version 6) and kept loaded for
// the rest of the run. Nothing happens when it cannot be loaded; the
// dialog's own class lookup then loads what the manifest names.
void registerProgressBarClass();
