// What of uninstall.info the uninstaller acts on. The uninstaller runs with
// administrator rights, but the manifest lies in the install folder, which
// the user (or everyone) may be able to write. So a line is taken only when
// an installation of ours can have written it; anything else would let the
// writer of the file delete what is not the product's.
//
// Text rules, applied to UTF-8 as read from the manifest. Windows resolves
// "." and "..", drops trailing dots and spaces of a component, takes "\"
// and "/" alike, reads "X:" as a drive and "name:stream" as a data stream,
// and finds a file by its generated short name ("NAME~1.EXT") too; every
// rule below is made so that none of these can lead a line out of its place.
#pragma once

// One folder or key name: not empty; no "/", "\" or ":"; no control
// character; not made of dots and spaces only; no trailing dot or space.
// The "PRODUCT" text (it names a folder under three shell folders) and the
// "GUID" text (it names the product's registration key) must be one.
bool isSafeSingleName(const char* name);

// A path relative to a location's base ("PF", "PD", "UL", "UD" values):
// no leading "/" or "\", no ":" anywhere (drive or stream), and no
// component made of dots and spaces only ("..", "...", ". ." and the like,
// which could climb out of the base). Empty is the base itself.
bool isSafeRelativePath(const char* path);

// An "AP" value: a shortcut file directly in desktopFolder. The folder part
// must equal desktopFolder after "\" and "/" are taken alike and ASCII
// letters without case (other characters exactly: stricter than Windows,
// never wider); one trailing separator of desktopFolder is ignored. The
// name must be one component ending in ".lnk" (any case) with at least one
// character before it, without control characters or any of * ? " < > |,
// and not shaped like a generated short name (at most 8 characters before
// the extension, one of them "~"), which could name a longer file that is
// no shortcut. False when desktopFolder is empty.
bool isDesktopShortcut(const char* path, const char* desktopFolder);

// An "RK" value: exactly "HKLM " or "HKCU " followed by the product's own
// registration key, the uninstall key, "\" and guid; guid must be a safe
// single name.
bool isProductRegistryKey(const char* text, const char* guid);
