// Packs: the archive format the payload travels in. One Packer serves one
// pack: unpacking one pack held in memory into a destination folder, or
// packing one folder tree into a pack file.
#pragma once

#include <cstdint>
#include <memory>

class Packer {
 public:
  // Reports of the unpacker, all on the calling thread: folders created
  // (ancestors first), then for a file onFile, then onProgress per entry.
  class Listener {
   public:
    // A file has been written: the destination ("/" separators) and the
    // entry's name from the pack.
    virtual void onFile(const char* destination, const char* name) = 0;
    // A folder has just been created: the destination and the folder's path
    // relative to it (empty for the destination itself or an ancestor).
    virtual void onDirectory(const char* destination, const char* relativePath) = 0;
    // After each entry: the stored sizes of the entries handled so far in
    // this pack (folders count 0), and the pack's size.
    virtual void onProgress(std::uint32_t position, std::uint32_t packSize) = 0;

   protected:
    ~Listener() = default;
  };

  // Result codes of unpack. Values are a wire format.
  enum Result : int {
    kUnpacked = 0,      // every entry handled, or the bytes are not a pack
    kWriteFailed = 1,   // a file was not written or not verified
    kSizeMismatch = 2,  // a file's data did not have its recorded size
    kCrcMismatch = 3,   // a written file's checksum differs from the record
  };

  class Impl;

  Packer();
  ~Packer();
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  // The folder that entry names are relative to (UTF-8); every "\" becomes
  // "/". Null makes it empty.
  void setDestination(const char* utf8Folder);

  // Unpacks the pack at bytes[0, size) into the destination, verifying
  // every file it writes; the listener may be null. Returns a Result.
  int unpack(Listener* listener, std::uint32_t size, const std::uint8_t* bytes);

 private:
  std::unique_ptr<Impl> impl_;
};
