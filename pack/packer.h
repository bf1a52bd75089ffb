// Packs: the archive format the payload travels in. One Packer serves one
// pack: unpacking one pack held in memory into a destination folder, or
// packing one folder tree into a pack file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    kCrcMismatch = 3,   // a file's checksum differs from the record (a file that
                        // was there already is then left as it was, unwritten)
  };

  // Result codes of pack. Values are a wire format.
  enum PackResult : int {
    kPacked = 0,           // the pack file is complete
    kEmptyFile = 1,        // a file has 0 bytes: a pack cannot hold one
    kUnreadableFile = 2,   // a file (or the source folder) could not be read
    kOutputFailed = 3,     // the pack file could not be created or written
    kTooLarge = 4,         // a file or the pack reaches 4 GiB
    kUnsupportedName = 5,  // a name the unpacker would refuse, or two entries
                           // that come out under one name on Windows (the
                           // same once leading dots go and case is ignored)
    kOutOfMemory = 6,      // memory ran out for the run's own records
    kThreadFailed = 7,     // a compressing thread could not be started
    kPathTooLong = 8,      // a path of the tree passes the 259 UTF-16 units that the
                           // platform's paths hold (it cannot be read), or a name
                           // passes kMaxNameBytes (no install folder leaves room for it)
  };

  // The longest name a pack takes, in bytes of UTF-8: the unpacker forms
  // "<destination>/<name>" in 259 bytes, and the shortest destination a
  // name may go to, an install folder such as "C:\a", takes 4 of them and
  // the "/" one more.
  static constexpr std::size_t kMaxNameBytes = 259 - 5;

  // How a file's data went into the pack.
  enum class Storage : int {
    kCompressed = 0,    // LZMA: the properties block and the stream
    kUncompressed = 1,  // as it is: the encoder's output did not fit its limit
    kOutOfMemory = 2,   // as it is: the encoder or its buffer ran out of memory
  };

  // Reports of the packer, on the thread that called pack.
  class PackListener {
   public:
    // Before the first file: how many files and bytes there are to pack.
    virtual void onPackStart(std::uint32_t files, std::uint64_t bytes) = 0;
    // A file's stored bytes have been written to the pack.
    virtual void onFilePacked(const char* name, std::uint32_t size, std::uint32_t storedSize,
                              Storage how) = 0;

   protected:
    ~PackListener() = default;
  };

  class Impl;

  Packer();
  ~Packer();
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  // The folder that entry names are relative to (UTF-8); every "\" becomes
  // "/". Null makes it empty.
  void setDestination(const char* utf8Folder);

  // The number of threads that decode and write ahead while unpack reports
  // on the calling thread (0, the default: one per processor, at most 8),
  // and how many decoded bytes may wait in memory before no further decode
  // starts (0, the default: 128 MiB; at most that and one more entry are
  // held at once, so an entry larger than it still unpacks).
  // The outcome is the same for any count and any budget.
  void setUnpackWorkers(unsigned count, std::size_t inFlightBytes = 0);

  // Whether pack compresses the files (the default) or stores every one
  // as it is, for a pack that is compressed as a whole afterwards.
  void setCompressing(bool compressing);

  // While compressing: every file smaller than `bytes` is stored as it is,
  // untried (0, the default: none), for a pack that is compressed as a
  // whole afterwards, where small files compress together far better than
  // each alone. Their records say they are stored, as for any file.
  void setStoredBelow(std::uint32_t bytes);

  // Unpacks the pack at bytes[0, size) into the destination, verifying
  // every file it writes; the listener may be null. Returns a Result; after
  // a failure failedPath() names the entry it stopped at.
  int unpack(Listener* listener, std::uint32_t size, const std::uint8_t* bytes);

  // Packs the tree under sourceFolder (UTF-8) into the file packPath: the
  // names are relative to sourceFolder and the root is the empty name, as if
  // the tree were walked as "." from inside it. Files are compressed on
  // `jobs` threads (0 or 1: on the calling thread); the pack is the same
  // byte for byte whatever the count, and whatever the Packer packed
  // before. A pack file found inside the tree (left by an earlier run into
  // the same path), or its temporary file, is not packed. The pack is
  // written beside packPath under a temporary name and replaces what
  // packPath held only once it is complete (a path that names a device is
  // written directly). Returns a PackResult, every failure included (no
  // exception leaves it); on failure packPath holds what it held before and
  // failedPath() names what failed (the pack path when memory or a thread
  // was missing). The listener may be null. Progress notes go to "LOG".
  int pack(const char* sourceFolder, const char* packPath, unsigned jobs, PackListener* listener);

  // What the last failed call stopped at: for pack the file, folder or pack
  // path; for unpack the entry's name as the pack stores it (empty when the
  // header or a record itself is damaged). Empty after a success.
  const char* failedPath() const;

  // The number of cores, bounded so that every thread's encoder (several
  // hundred MB with a 64 MiB dictionary) fits the machine's memory and the
  // process's address space. At least 1.
  static unsigned defaultJobCount();

 private:
  // pack's run; the failures that come as exceptions (an output that cannot
  // be created, a thread, memory) are turned into results by pack.
  int packTree(const char* sourceFolder, const std::string& output, unsigned jobs,
               PackListener* listener);

  std::unique_ptr<Impl> impl_;
};
