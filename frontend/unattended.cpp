/*
 * Carries an installation from a parsed command line to an exit code without needing a window. The
 * command line is first turned into choices in the shared context, and the silent run then derives
 * the location, the need for elevation and the job from them. A refusal is kept in the context, so
 * the exit code can be worked out from there after either a silent run or a dialog. The choices
 * must be taken before a run starts, and the exit code is read only once the run is over.
 */
#include "frontend/unattended.h"

#include "common/log.h"
#include "common/setup_status.h"
#include "frontend/exit_code.h"

namespace {

// The span is copied first because toUtf8 takes a plain string pointer. A span that does not fit
// gives an empty text, which describeCommandLineError treats as having no word to name.
Utf8Text spanUtf8(const CommandLineSpan<WideChar>& span) {
  WideText copy;
  if (!copy.assign(span.begin, span.length)) return Utf8Text();
  return toUtf8(copy.c_str());
}

}  // namespace

std::int32_t takeCommandLine(InstallDialogContext& context,
                             const SetupCommandLine<WideChar>& line) {
  InstallChoices& choices = context.choices;
  // Only passive is tested here, so a silent line leaves the mode at Interactive. The silent flag
  // itself is used below for the log text alone.
  choices.mode = line.passive ? DialogMode::Passive : DialogMode::Interactive;
  choices.desktopIcon = !line.noDesktop;
  choices.force32 = line.force32;
  choices.logFile.assign(spanUtf8(line.logFile).c_str());
  // An empty folder means that the proposed location is to be used; runSilentInstall tests for
  // exactly that.
  choices.folder.clear();
  if (!line.folder.empty()) {
    WideText given;
    const char* reason = "";
    // The copy is tried first, and formInstallFolder runs only if it fits. The span is not empty
    // here, so an empty copy afterwards means that it was too long; otherwise the reason comes
    // from formInstallFolder.
    if (!given.assign(line.folder.begin, line.folder.length) ||
        !formInstallFolder(context, given.c_str(), choices.folder, reason)) {
      if (given.empty()) reason = "the folder's path is longer than 259 characters";
      Log::write("ERR", "frontend: the install folder %s is refused: %s\n",
                 spanUtf8(line.folder).c_str(), reason);
      return static_cast<std::int32_t>(FrontendExit::LocationRefused);
    }
  }
  // The converted folder is a temporary that lives until the end of the whole call, so its pointer
  // stays valid while the line is written.
  if (line.given)
    Log::write("LOG", "frontend: %s, install folder %s, desktop shortcut %s%s\n",
               line.silent    ? "silent"
               : line.passive ? "unattended with progress"
                              : "with the dialog",
               choices.folder.empty() ? "as proposed" : toUtf8(choices.folder.c_str()).c_str(),
               choices.desktopIcon ? "yes" : "no", choices.force32 ? ", the 32-bit build" : "");
  return 0;
}

Utf8Text describeCommandLineError(const SetupCommandLine<WideChar>& line) {
  const char* what = "";
  switch (line.error) {
    case CommandLineError::None: return Utf8Text();
    case CommandLineError::UnknownArgument: what = "unknown argument"; break;
    case CommandLineError::MissingValue: what = "a value is missing after '='"; break;
    case CommandLineError::MisplacedQuote:
      what = "a quote that does not enclose a word or value";
      break;
    case CommandLineError::Repeated: what = "an argument given twice"; break;
    case CommandLineError::ModesConflict: what = "/S and /PASSIVE exclude each other"; break;
    case CommandLineError::NotFullPath:
      what = "not a full path (C:\\... or \\\\server\\share\\...)";
      break;
    case CommandLineError::InvalidCharacter: what = "a character that a path cannot hold"; break;
    case CommandLineError::NotLast: what = "/D= must be the last argument"; break;
  }
  Utf8Text text;
  const Utf8Text word = spanUtf8(line.badWord);
  // If there is no word to name, or the joined text does not fit, the bare description is
  // returned.
  if (word.empty() || !concatenate(text, {what, ": ", word.c_str()})) text.assign(what);
  return text;
}

std::int32_t runSilentInstall(InstallDialogContext& context) {
  const InstallChoices& choices = context.choices;
  WideText location;
  // A given folder is used as it stands, while a proposed one is built from the default base. The
  // two cases ask different elevation checks, the second needing the base as well as the location.
  if (!choices.folder.empty()) {
    location = choices.folder;
    context.needsElevation = folderNeedsElevation(context, location.c_str());
  } else {
    const WideText base = context.services->defaultInstallBase();
    location = locationForBase(context, base.c_str());
    context.needsElevation = locationNeedsElevation(context, base.c_str(), location.c_str());
  }
  context.installPath = toUtf8(location.c_str());
  // The second test also catches a location whose UTF-8 form came out empty. The code is stored in
  // the context too, so a later exitCodeOfRun gives the same answer.
  if (location.empty() || context.installPath.empty()) {
    Log::write("ERR", "frontend: no install folder could be formed\n");
    context.refusal = static_cast<std::int32_t>(FrontendExit::LocationRefused);
    return context.refusal;
  }
  // Comes before the job is prepared, so a refusal here leaves no attempt started by this run.
  if (refuseWhileRunning(context)) return context.refusal;
  // The last argument is true only when the process runs under WOW64 and the 32-bit build was not
  // forced.
  prepareInstallJob(context, choices.desktopIcon, !choices.force32 && context.services->isWow64());
  startInstallJob(context, context.needsElevation);
  return exitCodeOfRun(context);
}

std::int32_t exitCodeOfRun(InstallDialogContext& context) {
  // The refusal is tested first, because a run refused before its first attempt would otherwise
  // read as Cancelled. The test for attempts in turn comes before the job pointer is used.
  if (context.refusal != 0) return context.refusal;
  if (context.attempts == 0) return static_cast<std::int32_t>(FrontendExit::Cancelled);
  InstallJob& job = *context.job;
  // The wait must come before the status is read, or an installation still under way would be
  // reported as an unexpected error. Without a thread there is nothing to wait for, and the job's
  // status is taken as it stands.
  if (job.thread) job.thread->waitUntilEnded();
  const std::int32_t status = job.getStatus();
  if (status == static_cast<std::int32_t>(SetupStatus::Running))
    return static_cast<std::int32_t>(SetupStatus::UnexpectedError);
  return status;
}
