/*
 * Runs the command line: zetpackCommand parses the arguments into Options, then hands them to one
 * of three runners that pack a folder, unpack a pack or list one. Each runner turns what the
 * packing code returns into messages and an exit status. Unpacking and listing both get their pack
 * from openPack, which refuses input that is no pack before more work is done. The progress bar
 * and the verbose notes share standard error, so the bar is cleared or finished before other text
 * goes there; the file-level bar pointer exists for that.
 */
#include "pack/zetpack/command.h"

#include "common/log.h"
#include "common/mappedfile.h"
#include "common/platform/filemapping.h"
#include "common/platform/paths.h"
#include "pack/pack_format.h"
#include "pack/packer.h"
#include "pack/zetpack/progress_bar.h"
#include "pack/zetpack/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Goes to standard output for --help and to standard error when no command is given. The unpack
// statuses 1 to 3 are Packer results that runUnpack returns unchanged, so this text has to follow
// any renumbering of them.
const char kUsage[] =
    "usage: zetpack [--quiet] [--verbose] [--jobs N] [--store | --store-below BYTES] pack SRC_DIR\n"
    "               OUT_FILE\n"
    "       zetpack [--quiet] [--verbose] unpack PACK_FILE DEST_DIR\n"
    "       zetpack list PACK_FILE\n"
    "       zetpack --help\n"
    "\n"
    "pack     packs the tree under SRC_DIR into OUT_FILE; names are relative\n"
    "         to SRC_DIR. Empty files cannot be packed.\n"
    "unpack   unpacks PACK_FILE under DEST_DIR, verifying every file; the\n"
    "         exit status is the unpacker's result: 0 done, 1 a file was not\n"
    "         written, 2 a file's data had the wrong size, 3 a written file's\n"
    "         checksum differs. 64 and above: bad usage, not a pack, unreadable.\n"
    "list     one line per entry: size, stored size, how stored, kind, name.\n"
    "\n"
    "--jobs N   compress on N threads (default: the cores that memory allows)\n"
    "--store    store every file uncompressed (for a pack compressed as a whole\n"
    "           afterwards, as build-installer --solid does)\n"
    "--store-below BYTES\n"
    "           store the files smaller than BYTES uncompressed, compress the\n"
    "           others (for a pack compressed as a whole afterwards, where\n"
    "           small files compress better together, as build-installer does)\n"
    "--quiet    no progress bar\n"
    "--verbose  print the packer's and unpacker's progress notes\n";

// What parse read. The texts are argv's own pointers, not copies, so argv must outlive this.
struct Options {
  bool quiet = false;
  bool verbose = false;
  unsigned jobs = 0;  // 0: the default
  bool store = false;
  std::uint32_t storeBelow = 0;  // 0: none
  const char* command = nullptr;
  // For pack the source folder and the output file, for unpack the pack file and the destination;
  // list fills the first alone and the second stays null.
  const char* operands[2] = {nullptr, nullptr};
  int operandCount = 0;
};

// With --verbose the "LOG" and "ERR" lines of the packer and unpacker go to
// standard error, the progress bar cleared first. Log's sink is a plain
// function, so the bar it clears is held here while a session lives.
ProgressBar* verboseBar = nullptr;

// The sink of both channels. The text goes through fputs, not as a format, so a % in it prints as
// itself.
void printToStderr(const char* text) {
  if (verboseBar != nullptr) verboseBar->clear();
  std::fputs(text, stderr);
}

// Prints the notes while it lives, when verbose; otherwise no channel is
// enabled and the notes are not even formatted.
class VerboseLog {
 public:
  // The pointer is set before the sink is installed, so the first note already finds the bar. Both
  // are global, so one active instance at a time is the limit. The bar must outlive this object;
  // the runners get that by declaring it first.
  VerboseLog(bool verbose, ProgressBar& bar) : active_(verbose) {
    if (!active_) return;
    verboseBar = &bar;
    Log::initialise(&printToStderr);
    Log::enable("LOG");
    Log::enable("ERR");
  }
  // The log is shut down before the pointer is dropped, so no note can be printed over a bar that
  // is still drawn.
  ~VerboseLog() {
    if (!active_) return;
    Log::shutdown();
    verboseBar = nullptr;
  }
  // A copy's destructor would shut the log down while the first object still relies on it.
  VerboseLog(const VerboseLog&) = delete;
  VerboseLog& operator=(const VerboseLog&) = delete;

 private:
  bool active_;
};

// True when a runner can start. False means the program ends now with status, its text already
// printed. Options may stand before, between or after the plain arguments, of which the first is
// the command and the others its operands.
bool parse(int argc, char** argv, Options& options, int& status) {
  // Preset so that each error below has only to return false; --help alone changes it. After
  // success the value means nothing.
  status = kExitUsage;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Ends the parse at once: later arguments are not looked at, while an error in an earlier one
    // has already won.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      status = kExitOk;
      return false;
    } else if (std::strcmp(arg, "--quiet") == 0 || std::strcmp(arg, "-q") == 0) {
      options.quiet = true;
    } else if (std::strcmp(arg, "--verbose") == 0 || std::strcmp(arg, "-v") == 0) {
      options.verbose = true;
    } else if (std::strcmp(arg, "--jobs") == 0 || std::strcmp(arg, "-j") == 0 ||
               std::strncmp(arg, "--jobs=", 7) == 0) {
      const bool joined = std::strncmp(arg, "--jobs=", 7) == 0;
      // The joined form has its value after the 7 characters of "--jobs="; the other form takes
      // the next argument and moves i past it. When there is none the value is "", which is
      // refused below.
      const char* value = joined ? arg + 7 : (++i < argc ? argv[i] : "");
      char* end = nullptr;
      const long n = std::strtol(value, &end, 10);
      // The end pointer catches trailing text: "8x" reads as 8 but stops at the x. The range is
      // tested on the long, before the cast, so -1 cannot become a huge unsigned count, and a
      // number too big for long comes back clamped and is refused as well.
      if (*value == 0 || *end != 0 || n < 1 || n > 1024) {
        std::fprintf(stderr, "zetpack: --jobs needs a count from 1 to 1024\n");
        return false;
      }
      options.jobs = static_cast<unsigned>(n);
    } else if (std::strcmp(arg, "--store") == 0) {
      options.store = true;
    } else if (std::strcmp(arg, "--store-below") == 0) {
      const char* value = ++i < argc ? argv[i] : "";
      char* end = nullptr;
      const unsigned long long n = std::strtoull(value, &end, 10);
      // strtoull takes a minus sign and wraps the value, so "-18446744073709551615" would read as
      // 1; asking for a leading digit shuts that out. The largest size accepted is 4294967295, and
      // an overflowing one comes back as the maximum, above it. 0 passes and means none.
      if (*value < '0' || *value > '9' || *end != 0 || n > 0xFFFFFFFFull) {
        std::fprintf(stderr, "zetpack: --store-below needs a size in bytes below 4 GiB\n");
        return false;
      }
      options.storeBelow = static_cast<std::uint32_t>(n);
    } else if (arg[0] == '-' && arg[1] != 0) {
      // A lone "-" does not come here but counts as a plain argument. A path such as -data does,
      // and has to be given as ./-data.
      std::fprintf(stderr, "zetpack: unknown option %s (see zetpack --help)\n", arg);
      return false;
    } else if (options.command == nullptr) {
      options.command = arg;
    } else if (options.operandCount < 2) {
      options.operands[options.operandCount++] = arg;
    } else {
      std::fprintf(stderr, "zetpack: too many arguments (see zetpack --help)\n");
      return false;
    }
  }
  if (options.command == nullptr) {
    std::fputs(kUsage, stderr);
    return false;
  }
  const bool list = std::strcmp(options.command, "list") == 0;
  const bool known = list || std::strcmp(options.command, "pack") == 0 ||
                     std::strcmp(options.command, "unpack") == 0;
  if (!known) {
    std::fprintf(stderr, "zetpack: unknown command %s (see zetpack --help)\n", options.command);
    return false;
  }
  // A third operand was refused in the loop, so this catches too few, and a second one given to
  // list.
  if (options.operandCount != (list ? 1 : 2)) {
    std::fprintf(stderr, "zetpack: %s needs %s (see zetpack --help)\n", options.command,
                 list ? "a pack file" : "two paths");
    return false;
  }
  return true;
}

// Turns the packer's reports of single files into the running totals the bar is updated with. It
// holds a reference, so the bar must outlive it.
class PackProgress : public Packer::PackListener {
 public:
  explicit PackProgress(ProgressBar& bar) : bar_(bar) {}
  void onPackStart(std::uint32_t files, std::uint64_t bytes) override { bar_.start(files, bytes); }
  void onFilePacked(const char*, std::uint32_t size, std::uint32_t, Packer::Storage how) override {
    // Such a file is still in the pack, so it counts as packed too; runPack makes one warning of
    // the count at the end.
    if (how == Packer::Storage::kOutOfMemory) ++outOfMemory_;
    // The sum has 64 bits because sizes of 32 bits can add up past 4 GiB: two files of 3 GiB make
    // 6 GiB.
    bytes_ += size;
    bar_.update(++files_, bytes_);
  }
  // Files stored uncompressed because the encoder ran out of memory.
  std::uint32_t outOfMemory() const { return outOfMemory_; }

 private:
  ProgressBar& bar_;
  std::uint32_t files_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint32_t outOfMemory_ = 0;
};

// Passes on the position it is given instead of summing sizes, as runUnpack starts the bar with
// the pack's size for its total. Folders are not counted, in step with countFiles.
class UnpackProgress : public Packer::Listener {
 public:
  explicit UnpackProgress(ProgressBar& bar) : bar_(bar) {}
  // Only counts; the new number shows at the next onProgress.
  void onFile(const char*, const char*) override { ++files_; }
  void onDirectory(const char*, const char*) override {}
  void onProgress(std::uint32_t position, std::uint32_t) override { bar_.update(files_, position); }

 private:
  ProgressBar& bar_;
  std::uint32_t files_ = 0;
};

// Returns an exit status of its own for each Packer result, unlike runUnpack, which passes the
// result on.
int runPack(const Options& options, bool showBar) {
  const char* source = options.operands[0];
  const char* output = options.operands[1];
  // Tested before the packer is called, so a wrong source is reported without the output path
  // being touched.
  if (!isDirectory(source)) {
    std::fprintf(stderr, "zetpack: %s is not a folder that can be read\n", source);
    return kExitNoInput;
  }
  ProgressBar bar(stderr, showBar);
  VerboseLog log(options.verbose, bar);
  PackProgress progress(bar);
  Packer packer;
  packer.setCompressing(!options.store);
  packer.setStoredBelow(options.storeBelow);
  // Zero can only mean that --jobs was not given, as parse refuses it as a value.
  const unsigned jobs = options.jobs ? options.jobs : Packer::defaultJobCount();
  const int result = packer.pack(source, output, jobs, &progress);
  if (result == Packer::kPacked) {
    // The bar is ended first, so the warning below does not land in a bar still being drawn.
    bar.finish();
    if (progress.outOfMemory() != 0) {
      std::fprintf(stderr,
                   "zetpack: warning: %u file(s) stored uncompressed because the encoder ran out "
                   "of memory; try fewer --jobs\n",
                   static_cast<unsigned>(progress.outOfMemory()));
    }
    return kExitOk;
  }
  bar.clear();
  const char* what = packer.failedPath();
  switch (result) {
    case Packer::kEmptyFile:
      std::fprintf(stderr, "zetpack: %s is empty; a pack cannot hold empty files\n", what);
      return kExitBadData;
    case Packer::kUnreadableFile:
      std::fprintf(stderr, "zetpack: cannot read %s\n", what);
      return kExitNoInput;
    case Packer::kTooLarge:
      std::fprintf(stderr, "zetpack: %s makes the pack reach 4 GiB, its limit\n", what);
      return kExitBadData;
    case Packer::kUnsupportedName:
      std::fprintf(stderr,
                   "zetpack: %s cannot go into a pack: its name has a \"\\\" or \":\", or "
                   "Windows would take it for another entry's (the same once leading dots are "
                   "removed and letter case is ignored)\n",
                   what);
      return kExitBadData;
    case Packer::kPathTooLong:
      std::fprintf(stderr,
                   "zetpack: %s: the path is too long for Windows' paths of 259 characters: "
                   "here it may have at most 259 UTF-16 units, and its name inside the folder "
                   "at most %u bytes of UTF-8 (an install folder takes at least 5); pack from a "
                   "folder with a shorter path, or shorten the name\n",
                   what, static_cast<unsigned>(Packer::kMaxNameBytes));
      return kExitBadData;
    case Packer::kOutOfMemory:
      std::fprintf(stderr, "zetpack: memory ran out while packing %s\n", what);
      return kExitOsError;
    case Packer::kThreadFailed:
      std::fprintf(stderr,
                   "zetpack: a compressing thread could not be started for %s; try fewer "
                   "--jobs\n",
                   what);
      return kExitOsError;
    // Each result without a case of its own is reported as a failure to write the pack, so a new
    // Packer result needs a case above to get a fitting message.
    default:
      std::fprintf(stderr, "zetpack: cannot write the pack %s\n", what);
      return kExitCantCreate;
  }
}

// Opens a pack file for reading; null (and the status set, the reason
// printed) when it is unreadable or not a pack.
std::unique_ptr<CoreMappedFile> openPack(const char* path, int& status) {
  std::unique_ptr<CoreMappedFile> pack;
  // Handlers are tried in order, and the one for an empty file stands first to keep its own
  // message and kExitBadData; other failures to open give kExitNoInput.
  try {
    pack.reset(new CoreMappedFile(path));
  } catch (const FileMapping::zero_sized_file_error&) {
    std::fprintf(stderr, "zetpack: %s is not a pack (it is empty)\n", path);
    status = kExitBadData;
    return nullptr;
  } catch (const zet::exception&) {
    std::fprintf(stderr, "zetpack: cannot read %s\n", path);
    status = kExitNoInput;
    return nullptr;
  }
  PackFormat::Header header;
  const PackFormat::HeaderCheck check = PackFormat::readHeader(pack->data(), pack->size(), header);
  // A file that is not a pack must stop here, because Packer::unpack answers it with kUnpacked and
  // the command would end as a success. A directory too large for the pack is let through:
  // unpacking and listing each report that themselves.
  if (check == PackFormat::HeaderCheck::kNotAPack || check == PackFormat::HeaderCheck::kTruncated) {
    std::fprintf(stderr, "zetpack: %s is not a pack\n", path);
    status = kExitBadData;
    return nullptr;
  }
  return pack;
}

// The number of file records a directory walk can read, for the display.
std::uint32_t countFiles(const std::uint8_t* bytes, std::uint32_t size) {
  using namespace PackFormat;
  Header header;
  if (readHeader(bytes, size, header) != HeaderCheck::kGood) return 0;
  std::uint32_t files = 0;
  for (RecordIterator records(bytes, size, header); !records.atEnd();) {
    Entry entry;
    // A bad record ends the count without an error, since the unpacker reports it when its own
    // walk gets there.
    if (records.next(entry) != RecordCheck::kGood) break;
    if (!entry.folder()) ++files;
  }
  return files;
}

// What an unpacker result other than 0 says about the entry it stopped at.
const char* unpackFailure(int result) {
  // Words for the message only; the exit status is the number itself.
  switch (result) {
    case Packer::kWriteFailed: return "the file or folder could not be written or verified";
    case Packer::kSizeMismatch: return "its data does not have its recorded size";
    case Packer::kCrcMismatch: return "the written file's checksum differs from the recorded one";
    default: return "unknown result";
  }
}

int runUnpack(const Options& options, bool showBar) {
  int status = kExitOk;
  // Declared before the packer and kept to the end, because unpacking reads the mapped bytes in
  // place.
  const std::unique_ptr<CoreMappedFile> pack = openPack(options.operands[0], status);
  if (!pack) return status;
  ProgressBar bar(stderr, showBar);
  VerboseLog log(options.verbose, bar);
  UnpackProgress progress(bar);
  // Walks the directory once ahead of the unpacker to have a file total. With a directory that
  // does not fit the total is 0, and the unpack call below then fails with its own result.
  bar.start(countFiles(pack->data(), pack->size()), pack->size());
  Packer packer;
  packer.setDestination(options.operands[1]);
  const int result = packer.unpack(&progress, pack->size(), pack->data());
  if (result == Packer::kUnpacked) {
    bar.finish();
    return kExitOk;
  }
  bar.clear();
  const char* where = packer.failedPath();
  // The path is empty when no entry can be named, as with an unreadable header or record, and also
  // when the entry that failed is the root, whose name is empty. That is why the message offers
  // both causes.
  if (*where == 0) {
    std::fprintf(stderr, "zetpack: unpacking %s stopped with result %d: %s\n", options.operands[0],
                 result, "its header or directory is damaged, or the destination cannot be used");
  } else {
    std::fprintf(stderr, "zetpack: unpacking %s stopped at %s with result %d: %s\n",
                 options.operands[0], where, result, unpackFailure(result));
  }
  // The plain result, 1 to 3 as the usage text promises; the statuses from openPack start at 64,
  // so a script can tell the two apart.
  return result;
}

// Prints rows while it walks, so damage found late leaves the rows before it on standard output;
// the messages about it go to standard error.
int runList(const Options& options) {
  int status = kExitOk;
  const std::unique_ptr<CoreMappedFile> pack = openPack(options.operands[0], status);
  if (!pack) return status;
  using namespace PackFormat;
  const std::uint8_t* bytes = pack->data();
  const std::uint32_t size = pack->size();
  Header header;
  if (readHeader(bytes, size, header) != HeaderCheck::kGood) {
    std::fprintf(stderr, "zetpack: %s is damaged: its directory does not fit\n",
                 options.operands[0]);
    return kExitBadData;
  }
  // Taken now but reported after the totals, so a directory with a wrong checksum is still listed
  // as far as its records can be read.
  const bool intact = directoryIntact(bytes, header);
  std::uint32_t folders = 0, files = 0;
  std::uint64_t total = 0, stored = 0;
  std::printf("%10s %10s %-6s %-6s %s\n", "size", "stored", "how", "kind", "name");
  for (RecordIterator records(bytes, size, header); !records.atEnd();) {
    Entry entry;
    // Ends the listing without a totals line, as sums over part of the directory would mislead.
    if (records.next(entry) != RecordCheck::kGood) {
      std::fprintf(stderr, "zetpack: %s is damaged: bad record at offset %u\n", options.operands[0],
                   records.offset());
      return kExitBadData;
    }
    const char* how = entry.folder() ? "-" : entry.compressed() ? "lzma" : "stored";
    // An empty name is the root folder's and would leave the column blank.
    std::printf("%10u %10u %-6s %-6s %s\n", entry.size, entry.storedSize, how,
                entry.folder() ? "folder" : "file", entry.name[0] ? entry.name : "(root)");
    if (entry.folder()) {
      ++folders;
    } else {
      ++files;
      // Folders are left out of both sums, though their sizes are shown in their rows.
      total += entry.size;
      stored += entry.storedSize;
    }
  }
  // The percentage is stored over original size: 250 bytes stored for 1000 gives 25.0%. A pack
  // without files has a total of 0 and prints 0.0 instead of dividing by it.
  std::printf("%u folders, %u files, %llu bytes, %llu stored (%.1f%%)\n", folders, files,
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(stored),
              total ? 100.0 * double(stored) / double(total) : 0.0);
  if (!intact) {
    std::fprintf(stderr, "zetpack: %s is damaged: its directory checksum does not match\n",
                 options.operands[0]);
    return kExitBadData;
  }
  return kExitOk;
}

}  // namespace

// Entry point of the command; the return value is meant as the process's exit status.
int zetpackCommand(int argc, char** argv) {
  Options options;
  int status = kExitUsage;
  if (!parse(argc, argv, options, status)) return status;
  // The bar is drawn only on a terminal, so a redirected standard error receives messages alone.
  const bool showBar = !options.quiet && isTerminal(stderr);
  if (std::strcmp(options.command, "pack") == 0) return runPack(options, showBar);
  if (std::strcmp(options.command, "unpack") == 0) return runUnpack(options, showBar);
  // Parse lets three commands through, so what is left here is list, which draws no bar.
  return runList(options);
}
