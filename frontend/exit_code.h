// The exit codes of frontend.exe and setup.exe when they are started with
// arguments (without arguments frontend.exe ends with 0, as it always did).
// 0 is success; 2 to 10 are the installer's SetupStatus codes as they stand
// (common/setup_status.h); the codes below are the front end's and
// setup.exe's own refusals and failures. Deployment tools read them: every
// value is written out and never renumbered. Header only and without any
// library, for setup.exe.
#pragma once

enum class FrontendExit : int {
  ProductRunning = 20,    // the product's main program runs from the install folder
  LocationRefused = 21,   // the install folder cannot be used (too long, a drive's root)
  BadCommandLine = 22,    // an unknown or malformed argument
  Cancelled = 23,         // the dialog was closed before an installation succeeded
  SetupCannotWrite = 24,  // setup.exe could not write its files to the temporary folder
  SetupCannotStart = 25,  // setup.exe could not start frontend.exe
  LogUnwritable = 26,     // the /LOG= file cannot be opened for writing: nothing was installed
};
