// Win32 only: the product's optional post-install plug-in.
#pragma once

// Loads "<temporaryFolder>\install-plugin.dll", with that folder made the
// process's extra library folder (not undone, so the libraries the plug-in
// needs are found beside it), calls its export "postInstall" once without
// arguments, ignores its result and unloads it. A missing plug-in or export
// is skipped without a word.
void runPostInstallPlugin(const char* temporaryFolder);
