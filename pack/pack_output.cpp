#include "pack/pack_output.h"

#include "common/platform/machine.h"
#include "common/platform/paths.h"

#include <cstdio>

namespace {

// FileWriter takes at most a 32-bit count and reports it signed: big
// writes go in pieces well below 2 GiB.
constexpr std::uint32_t kPiece = 1u << 30;

// An existing path that is not an ordinary file is a device or the like.
bool namesDevice(const std::string& path) {
  return fileExists(path.c_str()) && !Machine::isRegularFile(path.c_str());
}

}  // namespace

std::string PackOutput::temporaryPath(const std::string& path) { return path + ".zetpack-partial"; }

PackOutput::PackOutput(const std::string& path)
    : path_(path), writing_(namesDevice(path) ? path : temporaryPath(path)) {
  file_.reset(new FileWriter(writing_.c_str()));
}

PackOutput::~PackOutput() {
  file_.reset();
  // Best effort: a temporary file that cannot be removed is only left over.
  if (!completed_ && writing_ != path_) deleteFileUtf8(writing_.c_str());
}

std::uint64_t PackOutput::write(const void* bytes, std::uint64_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::uint64_t done = 0;
  while (done < count) {
    const std::uint64_t left = count - done;
    const std::uint32_t n = left < kPiece ? static_cast<std::uint32_t>(left) : kPiece;
    const std::int32_t written = file_->write(p + done, n);
    if (written > 0) done += static_cast<std::uint32_t>(written);
    if (written != static_cast<std::int32_t>(n)) break;
  }
  return done;
}

bool PackOutput::complete(const std::uint8_t* header, std::size_t size) {
  // The sequential writer cannot go back: the header goes in through a
  // stream opened for update once the writer is closed.
  file_.reset();
  std::FILE* stream = openStream(writing_.c_str(), "r+b");
  if (stream == nullptr) return false;
  const bool written = std::fwrite(header, 1, size, stream) == size;
  if (std::fclose(stream) != 0 || !written) return false;
  if (writing_ != path_ && !Machine::replaceFile(writing_.c_str(), path_.c_str())) return false;
  completed_ = true;
  return true;
}
