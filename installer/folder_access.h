// Who may use the folder the installer loads its plug-in from.
#pragma once

enum class FolderAccess {
  // A protected access list of two entries, inherited by everything in the
  // folder: full access for Administrators and for SYSTEM, none for anyone
  // else (not the user's other, unelevated processes either).
  AdministratorsOnly,
  // What a new folder in the user's temporary folder gets by inheritance:
  // the user's own processes may write there, and the installer runs with
  // no more rights than they have.
  UserDefault,
};

// What the program's access token says of its rights.
struct TokenRights {
  bool elevated = false;               // an elevated token (TokenElevation)
  bool administratorsEnabled = false;  // Administrators is an enabled group
};

// AdministratorsOnly when the token is elevated or holds Administrators
// (an administrator without UAC, or LocalSystem): then the plug-in runs with
// rights that the user's other processes do not have, and none of them may
// place a file where it is loaded from. UserDefault otherwise.
FolderAccess temporaryFolderAccess(const TokenRights& rights);
