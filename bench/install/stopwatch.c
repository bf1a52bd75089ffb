/* Win32 only: the benchmark's clock.
 *
 *   stopwatch.exe [--answer TITLE] [--limit SECONDS] PROGRAM [ARGS...]
 *   stopwatch.exe [--answer TITLE] [--limit SECONDS] --run-value ROOT\KEY NAME
 *
 * Starts PROGRAM (quoted) followed by ARGS joined with blanks, unquoted, in
 * the folder C:\, inside a job object, and waits until the last process of
 * that job has ended: a program that hands its work to a copy of itself (an
 * uninstaller that relocates to the temporary folder) is timed until the
 * copy, and whatever it starts, has ended too. The clock runs from just
 * before the process is created to the moment the job is empty; a second
 * time is taken when the started process itself ends, which is what a
 * deployment tool waits for.
 *
 * --run-value takes the whole command line from a REG_SZ value instead
 * (ROOT is HKLM or HKCU) and starts it as it stands, without an application
 * name, as the system starts a registered uninstall command.
 *
 * With --answer, a message box titled TITLE that a process shows meanwhile
 * is answered Yes (or OK) by this program as soon as it is visible with its
 * buttons (it looks about every millisecond). This program is running
 * before the clock starts, so no process start of the answering side is
 * timed.
 *
 * Prints one line on standard output:
 *   SECONDS EXIT_CODE BOXES PROCESSES PROCESS_SECONDS
 * (the first process's exit code; how many boxes were answered; how many
 * processes the job held, the first one included; when the first process
 * ended). Exits 0,
 * or 1 when the job did not end within the limit (default 900 s; the job is
 * then terminated), 2 on a usage or start error. */
#include "common/platform/win32/windows_api.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static double secondsBetween(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
  return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

/* The visible box titled title whose Yes (or else OK) button exists, or null. */
static HWND readyBox(const wchar_t* title, HWND* button, int* id) {
  HWND box = FindWindowW(L"#32770", title);
  if (box == NULL || !IsWindowVisible(box)) return NULL;
  *id = IDYES;
  *button = GetDlgItem(box, IDYES);
  if (*button == NULL) {
    *id = IDOK;
    *button = GetDlgItem(box, IDOK);
  }
  return *button != NULL ? box : NULL;
}

/* The REG_SZ value NAME of ROOT\KEY into a new buffer; null when missing. */
static wchar_t* registeredCommand(const wchar_t* keyText, const wchar_t* name) {
  HKEY root;
  if (wcsncmp(keyText, L"HKLM\\", 5) == 0) root = HKEY_LOCAL_MACHINE;
  else if (wcsncmp(keyText, L"HKCU\\", 5) == 0) root = HKEY_CURRENT_USER;
  else return NULL;
  DWORD size = 0;
  if (RegGetValueW(root, keyText + 5, name, RRF_RT_REG_SZ, NULL, NULL, &size) != ERROR_SUCCESS)
    return NULL;
  wchar_t* value = calloc(size / sizeof(wchar_t) + 1, sizeof(wchar_t));
  if (value == NULL ||
      RegGetValueW(root, keyText + 5, name, RRF_RT_REG_SZ, NULL, value, &size) != ERROR_SUCCESS) {
    free(value);
    return NULL;
  }
  return value;
}

int wmain(int argc, wchar_t** argv) {
  const wchar_t* answerTitle = NULL;
  double limitSeconds = 900;
  int first = 1;
  const wchar_t* valueKey = NULL;
  const wchar_t* valueName = NULL;
  while (first < argc && wcsncmp(argv[first], L"--", 2) == 0) {
    if (first + 1 >= argc) break;
    if (wcscmp(argv[first], L"--answer") == 0) answerTitle = argv[first + 1];
    else if (wcscmp(argv[first], L"--limit") == 0) limitSeconds = wcstod(argv[first + 1], NULL);
    else if (wcscmp(argv[first], L"--run-value") == 0 && first + 2 < argc) {
      valueKey = argv[first + 1];
      valueName = argv[first + 2];
      first += 3;
      break;
    } else break;
    first += 2;
  }
  if (valueKey == NULL && (first >= argc || wcsncmp(argv[first], L"--", 2) == 0)) {
    fprintf(stderr,
            "usage: stopwatch [--answer TITLE] [--limit SECONDS] (PROGRAM [ARGS...] | "
            "--run-value ROOT\\KEY NAME)\n");
    return 2;
  }

  const wchar_t* application = NULL;
  wchar_t* commandLine = NULL;
  if (valueKey != NULL) {
    commandLine = registeredCommand(valueKey, valueName);
    if (commandLine == NULL) {
      fprintf(stderr, "stopwatch: no command line in the registry value\n");
      return 2;
    }
  } else {
    application = argv[first];
    size_t length = wcslen(argv[first]) + 3;
    for (int i = first + 1; i < argc; ++i) length += wcslen(argv[i]) + 1;
    commandLine = calloc(length + 1, sizeof(wchar_t));
    if (commandLine == NULL) return 2;
    wcscat(commandLine, L"\"");
    wcscat(commandLine, argv[first]);
    wcscat(commandLine, L"\"");
    for (int i = first + 1; i < argc; ++i) {
      wcscat(commandLine, L" ");
      wcscat(commandLine, argv[i]);
    }
  }

  HANDLE job = CreateJobObjectW(NULL, NULL);
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, NULL, 0, 1);
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {(PVOID)1, port};
  if (job == NULL || port == NULL ||
      !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                               sizeof association)) {
    fprintf(stderr, "stopwatch: cannot set up the job (error %lu)\n", GetLastError());
    return 2;
  }

  /* Wine starts its desktop process when the first program uses the
   * desktop; started from inside the job it would keep the job alive, and
   * timed it would cost the first program measured a process start that a
   * real desktop does not. So it is started here, before the clock. */
  GetDesktopWindow();

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {0};
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(application, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, L"C:\\",
                      &startup, &process)) {
    fprintf(stderr, "stopwatch: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    fprintf(stderr, "stopwatch: cannot put the program in the job (error %lu)\n", GetLastError());
    TerminateProcess(process.hProcess, 1);
    return 2;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  LARGE_INTEGER processEnd = {0};
  int processEnded = 0;

  /* While a box may come, look for it every millisecond or so. */
  const DWORD wait = answerTitle != NULL ? 1 : 1000;
  HWND answered = NULL;
  int boxes = 0;
  int ended = 0;
  for (;;) {
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED overlapped = NULL;
    const BOOL got = GetQueuedCompletionStatus(port, &message, &key, &overlapped, wait);
    QueryPerformanceCounter(&end);
    /* The job tells of every process's exit; the first one's is timed. */
    if (!processEnded && WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      processEnded = 1;
      processEnd = end;
    }
    if (got && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
      ended = 1;
      break;
    }
    if (secondsBetween(start, end, frequency) > limitSeconds) break;
    if (answerTitle == NULL) continue;
    HWND button = NULL;
    int id = 0;
    HWND box = readyBox(answerTitle, &button, &id);
    if (box == NULL || box == answered) continue;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
    answered = box;
    ++boxes;
  }
  QueryPerformanceCounter(&end);
  if (!ended) {
    TerminateJobObject(job, 1);
    fprintf(stderr, "stopwatch: the program did not end within %.0f s\n", limitSeconds);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {0};
  QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                            sizeof accounting,
                            NULL); /* best effort: the count is for the log only */
  if (!processEnded) processEnd = end;
  printf("%.3f %lu %d %lu %.3f\n", secondsBetween(start, end, frequency), (unsigned long)code,
         boxes, (unsigned long)accounting.TotalProcesses,
         secondsBetween(start, processEnd, frequency));
  fflush(stdout);
  return ended ? 0 : 1;
}
