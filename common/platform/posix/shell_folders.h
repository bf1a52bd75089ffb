// POSIX only: where the stand-in keeps the "shell folders".
#pragma once

// Each known folder id maps to a sub-folder of root (for example
// root/CommonAppData); the default root is the system's temporary folder
// followed by "/zet-shell". Tests give each run a root of its own.
void setShellFolderRoot(const char* root);
