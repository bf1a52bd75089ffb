/*
 * Appends a copy of each visited folder's path and ignores files.
 */
#include "uninstall/directory_list.h"

DirectoryList::DirectoryList() { folders_.reserve(10); }

void DirectoryList::visitFile(const char*, const Common::DirectoryWalker::FindRecord&) {}

void DirectoryList::visitDirectory(const char* path) { folders_.emplace_back(path); }
