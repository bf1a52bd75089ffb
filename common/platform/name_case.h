// Names that Windows takes for one: its file systems ignore letter case,
// beyond ASCII too ("É.txt" and "é.txt" name one file), so two entries of
// a tree made elsewhere can land on each other there.
#pragma once

#include <string>

// The UTF-8 name with its letter case folded: two names are one file on
// Windows when their folded forms are equal. Each character is mapped on
// its own, as the file systems compare (so "ß" stays apart from "ss");
// bytes that are not UTF-8 are kept as they are. Raises std::bad_alloc.
std::string foldedNameCase(const char* utf8);
