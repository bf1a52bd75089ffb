// Which listed file is the uninstaller that the registration starts.
#pragma once

#include "common/text.h"
#include "uninstall/uninstaller.h"

#include <cstdint>
#include <vector>

// The listed file directly in the install folder (the installer copies the
// uninstaller there, and nowhere else) whose bytes are program's (those of
// the running copy); empty when there is none. Only the few files at the
// top of the install folder are read: a product of thousands of files
// costs no more than one of ten.
TextCopy registeredCopy(const Uninstaller& uninstaller, const char* installFolder,
                        const std::vector<std::uint8_t>& program);
