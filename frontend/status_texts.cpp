/*
 * Turns status and exit codes into the English texts shown in the dialog and written to the log.
 * One table, indexed by status code, is the base: failureText and exitCodeText fall back on
 * setupStatusText when they have no wording of their own. The plain pointers returned are to
 * string literals, so callers need not free them.
 */
#include "frontend/status_texts.h"

#include "common/setup_status.h"
#include "frontend/exit_code.h"

namespace {

// Indexed by the SetupStatus code.
constexpr const char* kStatusTexts[kHighestSetupStatus + 1] = {
    "Success",
    "Running",
    "Installation Error.\n\nPlease make sure you have permission to write to the install location.",
    "Unsupported protocol version.",
    "Invalid parameter.  Only 32bit and 64bit installations are supported.",
    "Invalid install location.",
    "Unable to load install settings.",
    "An unexpected error occurred during installation.",
    "An error occurred while writing to disk.",
    "Invalid resource found in installation file.",
    "Permission Denied.",
};

}  // namespace

const char* setupStatusText(std::int32_t status) {
  // Keeps the index inside the table: -1 and 11 both become 7.
  if (status < 0 || status > kHighestSetupStatus)
    status = static_cast<std::int32_t>(SetupStatus::UnexpectedError);
  return kStatusTexts[status];
}

Utf8Text failureText(std::int32_t status, std::uint32_t unexpectedExit) {
  Utf8Text text;
  // 0 can mean "no unexpected code" because it is itself one of installer's results.
  if (unexpectedExit == 0) {
    text.assign(setupStatusText(status));
    return text;
  }
  // Gives the code in decimal and in hexadecimal padded to eight digits: 259 appears as 259
  // (0x00000103). The casts match %lu and %lX.
  const ShortText detail = formatShort(
      "The installer ended unexpectedly, with exit code %lu (0x%08lX), which is none of its "
      "results: it may have crashed.",
      static_cast<unsigned long>(unexpectedExit), static_cast<unsigned long>(unexpectedExit));
  text.assign(detail.c_str());
  return text;
}

const char* exitCodeText(std::int32_t code) {
  switch (code) {
    case 0: return "the installation succeeded";
    case static_cast<std::int32_t>(FrontendExit::ProductRunning):
      return "the product's main program is running from the install folder";
    case static_cast<std::int32_t>(FrontendExit::LocationRefused):
      return "the install folder cannot be used";
    case static_cast<std::int32_t>(FrontendExit::BadCommandLine):
      return "the command line is not valid";
    case static_cast<std::int32_t>(FrontendExit::Cancelled):
      return "the setup window was closed before an installation succeeded";
    case static_cast<std::int32_t>(FrontendExit::SetupCannotWrite):
      return "setup.exe could not write its files to the temporary folder";
    case static_cast<std::int32_t>(FrontendExit::SetupCannotStart):
      return "setup.exe could not start frontend.exe";
    case static_cast<std::int32_t>(FrontendExit::LogUnwritable):
      return "the log file cannot be opened for writing";
    // Status 5, for example, gives "Invalid install location." Line feeds stay in the text;
    // wWinMain turns them into blanks before logging.
    default: return setupStatusText(code);
  }
}
