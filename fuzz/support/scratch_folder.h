// A scratch folder for the fuzz targets: one per process, under the
// system's temporary folder (TMPDIR when set), removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The process's scratch folder (created on first use), no trailing "/".
const std::string& scratchFolder();

// Creates or replaces the file with exactly these bytes; aborts when it
// cannot, since a target that cannot set up its input tests nothing.
void writeWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Every path under folder (not following symbolic links), relative to it.
std::vector<std::string> listTree(const std::string& folder);

// Removes everything inside folder, keeping the folder itself.
void emptyFolder(const std::string& folder);
