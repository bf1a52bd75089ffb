// The state one installation attempt shares between the dialog's thread and
// the installation thread. The options and texts are written by the dialog
// before it starts the thread and only read by the thread afterwards;
// progress and status are read and written only through the locked
// accessors, each holding the lock for the one field.
#pragma once

#include "common/text.h"
#include "frontend/light_mutex.h"

#include <cstdint>
#include <memory>

// The platform's record of a started thread (its handle and identifier).
// Destroying it neither waits for the thread nor stops it.
class ThreadRecord {
 public:
  virtual ~ThreadRecord() = default;
  // Returns when the thread has ended (at once when it already has).
  virtual void waitUntilEnded() = 0;
};

class InstallJob {
 public:
  InstallJob() = default;
  InstallJob(const InstallJob&) = delete;
  InstallJob& operator=(const InstallJob&) = delete;

  bool is64Bit = false;                  // handshake bitness: 64 when true, 32 when false
  bool desktopIcon = false;              // handshake desktop-shortcut flag
  bool elevate = false;                  // start installer with "runas" rather than "open"
  TextCopy installPath;                  // UTF-8, sent in the handshake
  TextCopy pipeName;                     // the productGUID setting; names the setup pipe
  TextCopy logFile;                      // UTF-8 full path for installer's /LOG=; empty: none
  std::unique_ptr<ThreadRecord> thread;  // the most recent attempt's thread

  void setProgress(std::int32_t value);
  std::int32_t getProgress();
  void setStatus(std::int32_t value);
  std::int32_t getStatus();
  // The exit code of installer when it was none of its results (it reads
  // as UnexpectedError, which cannot carry it); 0 when there was none.
  // Set before the final status.
  void setUnexpectedExit(std::uint32_t code);
  std::uint32_t getUnexpectedExit();

 private:
  LightMutex lock_;
  std::int32_t progress_ = 0;
  std::int32_t status_ = 0;
  std::uint32_t unexpectedExit_ = 0;
};
