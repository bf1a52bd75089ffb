// The uninstall manifest's file as both sides know it: installer writes it
// into the install folder, uninstall reads it from there. The header is the
// file's first line exactly, line end included.
#pragma once

#include <cstddef>

constexpr char kManifestFileName[] = "uninstall.info";
constexpr char kManifestHeader[] = "VERSION-1\n";
constexpr std::size_t kManifestHeaderLength = sizeof kManifestHeader - 1;

// The parent of the product's registration key, "\" and the product's GUID
// name the key that installer registers and records on its "RK" line, and
// the only key that uninstall deletes.
constexpr char kUninstallKeyParent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
