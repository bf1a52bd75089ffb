/*
 * Connects the installer's command line to its log file and puts exit codes into words.
 * startInstallerLog opens the file named by the parsed argument and only then routes the log
 * channels to it, so a run without a usable path carries on with no channel enabled here.
 */
#include "installer/installer_log.h"

#include "common/log.h"
#include "common/platform/log_file.h"
#include "common/setup_status.h"

#include <cstring>

Utf8Text logPathFromArguments(const char* argumentText) {
  Utf8Text path;
  const char* text = orEmpty(argumentText);
  while (*text == ' ' || *text == '\t') ++text;
  static constexpr char kWord[] = "/log=";
  // The terminating zero of a shorter text differs from the expected character, so the loop
  // returns there and never reads past the end.
  for (std::size_t i = 0; i < sizeof kWord - 1; ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kWord[i]) return path;
  }
  const char* value = text + sizeof kWord - 1;
  std::size_t n = std::strlen(value);
  // The length check keeps a lone quote from counting as both ends. "a b.log" in quotes has n = 9
  // and leaves 7 characters; with a blank after the closing quote the last character is no quote,
  // so both quotes stay.
  if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
    ++value;
    n -= 2;
  }
  if (n == 0 || !path.assign(value, n)) path.clear();
  return path;
}

bool startInstallerLog(const char* argumentText) {
  const Utf8Text path = logPathFromArguments(argumentText);
  if (path.empty() || !LogFile::open(path.c_str(), nullptr)) return false;
  Log::initialise(&LogFile::sink);
  for (const char* channel : {"ERR", "WARN", "LOG"}) Log::enable(channel);
  return true;
}

void stopInstallerLog() { LogFile::close(); }

const char* describeExitCode(int code) {
  // A number that matches no case falls through to the general wording.
  switch (static_cast<SetupStatus>(code)) {
    case SetupStatus::Success: return "installed";
    case SetupStatus::UnsupportedProtocol:
      return "the setup program's handshake was missing or of another version";
    case SetupStatus::UnsupportedBitness: return "the setup program asked for an unknown build";
    case SetupStatus::InvalidInstallLocation: return "no usable install folder was given";
    case SetupStatus::SettingsError: return "install.properties could not be read";
    case SetupStatus::UnexpectedError: return "an unexpected error stopped the installation";
    case SetupStatus::DiskWriteError:
      return "a file could not be written; what this attempt made was removed";
    case SetupStatus::InvalidResource:
      return "the installer's payload is damaged; what this attempt made was removed";
    default: return "failed";
  }
}
