/*
 * Forms manifest lines and writes a manifest through a side file. Text from line, rawLine and the
 * constructor's header gathers in pending_, flush hands it to writer_, and commit flushes, closes
 * and then replaces path_. One short write clears good_ for good, so a later commit fails.
 */
#include "common/manifest_format.h"

#include "common/platform/paths.h"

#include <cstring>

bool formManifestLine(ShortText& line, const char* key, const char* value) {
  line.clear();
  if (line.append(orEmpty(key)) && line.append(' ') && line.append(orEmpty(value)) &&
      line.append('\n')) {
    return true;
  }
  line.clear();
  return false;
}

ManifestFileWriter::ManifestFileWriter(const char* path) {
  if (!path_.assign(orEmpty(path)) || !concatenate(aside_, {orEmpty(path), ".new"})) {
    ZET_RAISE(FileWriter::open_error, "ManifestFileWriter::ManifestFileWriter",
              "common/manifest_format");
  }
  writer_.reset(new FileWriter(aside_.c_str()));
  put(kManifestHeader, kManifestHeaderLength);
}

ManifestFileWriter::~ManifestFileWriter() {
  if (committed_) return;
  // Closed first, so that the file is no longer open when it is deleted.
  writer_.reset();
  deleteFileUtf8(aside_.c_str());  // best effort: a left-over is overwritten next time
}

void ManifestFileWriter::put(const char* bytes, std::size_t count) {
  pending_.append(bytes, count);
  // The test follows the append, so a piece can exceed 65536 bytes: 65530 pending plus 10 more
  // gives one write of 65540.
  if (pending_.size() >= 65536) flush();
}

void ManifestFileWriter::flush() {
  if (good_ && writer_ && !pending_.empty()) {
    const auto n = static_cast<std::uint32_t>(pending_.size());
    if (writer_->write(pending_.data(), n) != static_cast<std::int32_t>(n)) good_ = false;
  }
  // Dropped even after a failed write: good_ already bars the commit, and pending_ must not keep
  // growing.
  pending_.clear();
}

void ManifestFileWriter::line(const char* key, const char* value) {
  put(orEmpty(key), std::strlen(orEmpty(key)));
  put(" ", 1);
  put(orEmpty(value), std::strlen(orEmpty(value)));
  put("\n", 1);
}

void ManifestFileWriter::rawLine(const char* text) {
  put(orEmpty(text), std::strlen(orEmpty(text)));
  put("\n", 1);
}

bool ManifestFileWriter::commit() {
  if (committed_) return true;
  flush();
  // The writer's writes go straight to the file system, so closing it has
  // nothing left to write that could fail.
  writer_.reset();
  if (!good_ || !replaceFileUtf8(aside_.c_str(), path_.c_str())) {
    deleteFileUtf8(aside_.c_str());
    good_ = false;
    return false;
  }
  committed_ = true;
  return true;
}
