// Win32 only: the product's optional post-install plug-in.
#pragma once

// Loads "<temporaryFolder>\install-plugin.dll" so that the libraries it
// imports come from its own folder and the system folder only (never the
// program's folder, the current folder or PATH), calls its export
// "postInstall" once without arguments, ignores its result and unloads it.
// A missing plug-in or export is skipped without a word.
void runPostInstallPlugin(const char* temporaryFolder);
