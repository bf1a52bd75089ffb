// The unpacker's insides: the entries of one pack, decoded ahead on worker
// threads and written ahead where that cannot change the outcome, while the
// calling thread reports them in order.
//
// The rule that keeps the outcome that of one entry after the other: a
// worker writes file entry i only once every entry before it has decoded to
// its size and matched its checksum in memory, every folder entry before it
// has been created, and only as a new file (an existing one is replaced when
// its turn comes, on the calling thread). When an entry fails at its turn,
// whatever was done ahead for later entries is undone: the files written
// ahead are deleted (they did not exist before) and the folders created
// ahead are removed, deepest first. A write or verification failure is
// reported when its entry's turn comes, never earlier.
//
// A large entry is decoded in steps, and the first entry not yet known good
// is written while it decodes, each step's bytes as soon as they are out:
// every entry before it is good, and should its own decode fail, the file
// it began is deleted at its turn (it did not exist before), so what stays
// is that of the entry never written. Entries after it wait for its end.
#pragma once

#include "common/platform/filewriter.h"
#include "common/text.h"
#include "pack/checksum.h"
#include "pack/pack_format.h"
#include "pack/packer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The target buffer of an entry: 259 bytes of UTF-8 and a terminator.
using TargetPath = FixedText<char, 260>;

// One directory record and what became of it.
struct UnpackJob {
  enum class Kind {
    kFolder,
    kFile,
    kRefused,  // refused before anything is done: the message and result below
    kDamaged,  // the record itself cannot be read: unpacking ends here
  };
  enum class Stage { kWaiting, kRunning, kDone };

  Kind kind = Kind::kFile;
  PackFormat::Entry entry;
  std::uint32_t offset = 0;  // of the record in the pack
  TargetPath target;
  const char* refusal = "";  // "Unsafe name %s\n" etc. for kRefused and kDamaged
  int refusedResult = 0;

  // Decoding (file entries), by a worker.
  Stage decode = Stage::kWaiting;
  int decodeResult = 0;        // 0, or the Packer::Result of the failure
  bool matchesInMemory = false;
  std::unique_ptr<std::uint8_t[]> decoded;
  const std::uint8_t* data = nullptr;  // the decoded bytes or the pack's own
  std::size_t budgetHeld = 0;          // bytes of decoded counted in flight
  std::size_t decodedBytes = 0;        // data[0, decodedBytes) is final

  // Writing ahead (file entries), by a worker, one piece at a time.
  Stage write = Stage::kWaiting;  // kRunning while a worker writes a piece
  bool queued = false;            // written ahead, not at its turn
  bool inQueue = false;           // waiting in the write queue
  bool replaceInTurn = false;  // the target existed: written at its turn instead
  bool created = false;        // a worker created the file (onFile is due)
  int writeResult = 0;         // 0, kWriteFailed or kCrcMismatch
  std::size_t writtenBytes = 0;        // written and read back so far
  std::unique_ptr<FileWriter> writer;  // open between the pieces
  PackChecksum onDisk{0};              // of the bytes read back so far

  // Folder entries: the folders created, ancestors first, full paths.
  std::vector<std::string> createdFolders;
};

// The settings of one run.
struct UnpackPipelineSettings {
  unsigned workers = 1;              // 0: the calling thread does everything
  // Decoded bytes held at once: a decode starts only while less than this
  // is held, so the most ever held is the budget and the largest entry.
  std::size_t budget = 128u << 20;
  bool writeAhead = true;            // false: files are written at their turn only
};

// Runs the jobs in the pack of packSize bytes; the listener (may be null)
// calls, the "LOG" messages and the result are those of unpacking one entry
// after the other. Returns a Packer::Result and sets failedIndex to the job
// it stopped at (jobs.size() when none failed).
int runUnpackPipeline(std::vector<UnpackJob>& jobs, std::uint32_t packSize,
                      const char* destination, Packer::Listener* listener,
                      const UnpackPipelineSettings& settings, std::size_t& failedIndex);

// True when no entry's target is, in any letter case, the same as another
// file's target or lies below one: then no write ahead can meet another
// entry's write or folder. ASCII letters are folded; "\" counts as "/".
bool targetsAreDistinct(const std::vector<UnpackJob>& jobs);
