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

  // Where a job stands. A folder goes kWaiting -> kCreated -> kReported.
  // A file goes kWaiting -> kDecoding, then
  //   -> kDecodeFailed                      its bytes cannot be had
  //   -> kDecoded                           decoded; matchesInMemory says how
  //   -> kWriteAtTurn                       known good, written at its turn
  //   -> kWriteQueued <-> kWriting          written ahead, piece by piece
  //        (kWriting -> kWriteStarved -> kWriteQueued while it still decodes)
  //   -> kWritten                           written ahead and verified, or failed
  //   -> kReported
  // A large file may be written ahead while it decodes: then it enters the
  // write states from kDecoding, its decode goes on, and a decode failure
  // takes it to kDecodeFailed (once its writer, if busy, has let go).
  // A file whose target exists goes from kWriting to kWriteAtTurn.
  enum class State {
    kWaiting,       // not taken yet
    kDecoding,      // a worker decodes it or takes the stored bytes
    kDecodeFailed,  // result: kSizeMismatch, or kWriteFailed when no memory
    kDecoded,       // all bytes out, checksum in memory taken
    kWriteAtTurn,   // the calling thread writes it at its turn
    kWriteQueued,   // in the write queue: a piece waits for a worker
    kWriting,       // a worker writes and reads back a piece
    kWriteStarved,  // all that is decoded is written; more is being decoded
    kWritten,       // result: 0, kWriteFailed or kCrcMismatch
    kCreated,       // folders: created, or found there, ahead of the turn
    kReported,      // its turn is over
  };

  Kind kind = Kind::kFile;
  State state = State::kWaiting;
  PackFormat::Entry entry;
  std::uint32_t offset = 0;  // of the record in the pack
  TargetPath target;
  const char* refusal = "";  // "Unsafe name %s\n" etc. for kRefused and kDamaged
  int result = 0;            // a Packer::Result: see the states, and kRefused, kDamaged

  // The file's bytes: the pack's own, or decoded into decoded.
  std::unique_ptr<std::uint8_t[]> decoded;
  const std::uint8_t* data = nullptr;
  std::size_t budgetHeld = 0;    // bytes of decoded counted in flight
  std::size_t decodedBytes = 0;  // data[0, decodedBytes) is final; the size once decoded
  bool matchesInMemory = false;  // the decoded bytes have the entry's checksum

  // Writing ahead.
  bool createdAhead = false;           // a worker created the file: it did not exist
  std::size_t writtenBytes = 0;        // written and read back so far
  std::unique_ptr<FileWriter> writer;  // open between the pieces
  PackChecksum onDisk{0};              // of the bytes read back so far

  // Folder entries: the folders created, ancestors first, full paths.
  std::vector<std::string> createdFolders;
};

// Who touches what. One mutex (the pipeline's) guards the run; the calling
// thread reports, the workers decode and write ahead, and whichever thread
// moves the frontier (one at a time) creates folders.
//
//   field                          written by                     lock
//   kind, entry, offset, target,   the reader, before the run     none (read-only after)
//     refusal
//   state, result, decodedBytes,   any thread                     held
//     matchesInMemory, budgetHeld
//   decoded, data                  the decoding worker while      not held (no one else
//                                  kDecoding; the calling thread  touches them then)
//                                  when it releases the job       held
//   createdAhead, writtenBytes,    the worker in kWriting         not held (kWriting is
//     writer, onDisk                                              that worker's alone)
//   createdFolders                 the frontier's mover, kWaiting not held (the mover is
//                                                                 the only one)
// After the workers are joined the calling thread owns every field.

// The settings of one run.
struct UnpackPipelineSettings {
  // At most this many; 0, or a pack of fewer than 4 files holding less
  // than 1 MiB: the calling thread does everything.
  unsigned workers = 1;
  // Decoded bytes held at once: a decode starts only while less than this
  // is held, so the most ever held is the budget and the largest entry.
  std::size_t budget = 128u << 20;
  bool writeAhead = true;  // false: files are written at their turn only
};

// Runs the jobs in the pack of packSize bytes; the listener (may be null)
// calls, the "LOG" messages and the result are those of unpacking one entry
// after the other. Returns a Packer::Result and sets failedIndex to the job
// it stopped at (jobs.size() when none failed). An exception on any thread
// (an allocation that fails, or one the listener raises) stops the run: it
// is logged and ends it with kWriteFailed at the entry being reported, and
// what was done ahead of it is undone as for any failure.
int runUnpackPipeline(std::vector<UnpackJob>& jobs, std::uint32_t packSize, const char* destination,
                      Packer::Listener* listener, const UnpackPipelineSettings& settings,
                      std::size_t& failedIndex);

// True when writing ahead cannot change the outcome of the jobs:
// - no entry's target is, in any letter case, the same as another file's
//   target or lies below one, so no write ahead can meet another entry's
//   write or folder;
// - every file's parent is the destination or the target of an earlier
//   folder entry, so no file can be written ahead into a folder that, one
//   entry after the other, would not exist yet (a damaged or crafted pack
//   that lists a file before its folder).
// ASCII letters are folded; "\" counts as "/". Raises std::bad_alloc.
bool mayWriteAhead(const std::vector<UnpackJob>& jobs, const char* destination);
