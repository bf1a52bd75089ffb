// Win32 only (processes, named pipes).
// install_driver.exe: plays the front end's side of the setup pipe for the
// end-to-end tests. It creates the pipe as its first instance, starts
// INSTALLER_DIR\installer.exe as its child in INSTALLER_DIR, writes the
// handshake (retrying the first field while no client has connected),
// prints every progress value on a line of its own, and exits with the
// installer's exit code.
//
//   install_driver.exe INSTALLER_DIR INSTALL_PATH [--bits 32|64]
//       [--desktop 0|1] [--version N] [--length N] [--attempts N]
//       [--via-relay] [--log FILE]
//
// --log FILE starts the installer with the argument text "/LOG=FILE", as
// the front end does when it was asked for a log.
// --attempts sets how often the first field is tried, 20 ms apart (20, as
// the front end does, by default; a loaded test machine may need more time
// to start the installer). When no client has connected by then, the pipe is
// closed, so the installer's first read fails and it exits with 3.
// --length sends that length field with the path's bytes unchanged;
// --via-relay has a second copy of the driver start the installer, so the
// pipe's server is not the installer's parent (it must refuse with 3).
//   install_driver.exe --relay INSTALLER_DIR   (internal) starts the
//       installer and exits with its exit code.
//   install_driver.exe --damage-pack INSTALLER_EXE ID
//       flips every bit of the middle byte of the "IPRT" resource ID in
//       INSTALLER_EXE, as a damaged download would (for a pack that is
//       mostly one large file, a byte of its stored data); exit code 0 when
//       done, 1 otherwise.
#include "common/install_settings.h"
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "common/setup_pipe.h"
#include "common/text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

// Starts program with its folder as the working folder; null on failure.
HANDLE start(const std::wstring& program, const std::wstring& arguments,
             const std::wstring& folder) {
  std::wstring commandLine = L"\"" + program + L"\"" + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    std::fprintf(stderr, "install_driver: cannot start %s (error %lu)\n",
                 utf8(program.c_str()).c_str(), GetLastError());
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

DWORD waitFor(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

bool writeMessage(HANDLE pipe, const void* bytes, DWORD n) {
  DWORD written = 0;
  return WriteFile(pipe, bytes, n, &written, nullptr) != 0;
}

bool writeValue(HANDLE pipe, std::uint32_t value) {
  const SetupValueBytes bytes = encodeSetupValue(value);
  return writeMessage(pipe, bytes.data(), bytes.size());
}

BOOL CALLBACK firstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  *reinterpret_cast<WORD*>(found) = language;
  return FALSE;
}

int damagePack(const std::wstring& exe, int id) {
  std::string bytes;
  WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  {
    ScopedLibrary module(LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return 1;
    HRSRC resource = FindResourceW(module.get(), MAKEINTRESOURCEW(id), L"IPRT");
    if (resource == nullptr) return 1;
    EnumResourceLanguagesW(module.get(), L"IPRT", MAKEINTRESOURCEW(id), firstLanguage,
                           reinterpret_cast<LONG_PTR>(&language));
    const char* data = static_cast<const char*>(LockResource(LoadResource(module.get(), resource)));
    const DWORD size = SizeofResource(module.get(), resource);
    if (data == nullptr || size == 0) return 1;
    bytes.assign(data, size);
  }
  bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]);
  HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
  if (update == nullptr) return 1;
  if (!UpdateResourceW(update, L"IPRT", MAKEINTRESOURCEW(id), language, &bytes[0],
                       static_cast<DWORD>(bytes.size()))) {
    EndUpdateResourceW(update, TRUE);
    return 1;
  }
  return EndUpdateResourceW(update, FALSE) ? 0 : 1;
}

int relay(const std::wstring& installerDir) {
  ScopedKernelHandle installer(start(installerDir + L"\\installer.exe", L"", installerDir));
  if (!installer) return 2;
  return static_cast<int>(waitFor(installer.get()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--relay") return relay(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"--damage-pack") {
    return damagePack(argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: install_driver INSTALLER_DIR INSTALL_PATH [--bits 32|64] [--desktop 0|1] "
                 "[--version N] [--length N] [--attempts N] [--via-relay]\n");
    return 2;
  }
  const std::wstring installerDir = argv[1];
  const std::string installPath = utf8(argv[2]);
  std::uint32_t version = kSetupProtocolVersion, bits = 32, desktop = 0, attempts = 20;
  std::uint32_t length = static_cast<std::uint32_t>(installPath.size());
  bool viaRelay = false;
  std::wstring installerArguments;
  for (int i = 3; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--via-relay") {
      viaRelay = true;
      continue;
    }
    if (i + 1 >= argc) return 2;
    if (option == L"--log") {
      installerArguments = L" /LOG=" + std::wstring(argv[++i]);
      continue;
    }
    const auto value = static_cast<std::uint32_t>(std::wcstoul(argv[++i], nullptr, 10));
    if (option == L"--bits") bits = value;
    else if (option == L"--desktop") desktop = value;
    else if (option == L"--version") version = value;
    else if (option == L"--length") length = value;
    else if (option == L"--attempts") attempts = value;
    else return 2;
  }

  const std::string properties = utf8((installerDir + L"\\install.properties").c_str());
  std::string guid;
  try {
    const InstallSettings settings(properties.c_str());
    guid = settings.productGUID ? settings.productGUID : "";
  } catch (...) {
    // The installer finds no settings either; it is still started.
  }
  const WideText pipeName = setupPipeName(guid.c_str());
  ScopedKernelHandle pipe;
  if (!guid.empty()) {
    pipe.reset(CreateNamedPipeW(pipeName.c_str(), 0x00080003, 6, 2, 1024, 1024, 0, nullptr));
    if (!pipe) {
      std::fprintf(stderr, "install_driver: cannot create the pipe (error %lu)\n", GetLastError());
      return 2;
    }
  }
  // Without a product GUID there is no pipe to serve; the installer is
  // still started, so its own exit code (7 for missing settings) comes back.

  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  ScopedKernelHandle child(
      viaRelay ? start(self, L" --relay \"" + installerDir + L"\"", installerDir)
               : start(installerDir + L"\\installer.exe", installerArguments, installerDir));
  if (!child) return 2;

  bool written = false;
  for (std::uint32_t attempt = 0; pipe && attempt < attempts; ++attempt) {
    if (writeValue(pipe.get(), version)) {
      written = true;
      break;
    }
    if (GetLastError() != ERROR_PIPE_LISTENING) break;
    Sleep(20);
  }
  if (written) {
    writeValue(pipe.get(), bits);
    writeValue(pipe.get(), desktop);
    writeValue(pipe.get(), length);
    if (!installPath.empty())
      writeMessage(pipe.get(), installPath.data(), static_cast<DWORD>(installPath.size()));
    SetupValueBytes value = {};
    DWORD got = 0;
    while (ReadFile(pipe.get(), value.data(), value.size(), &got, nullptr) && got == value.size()) {
      std::printf("%u\n", decodeSetupValue(value));
      std::fflush(stdout);
    }
  } else if (pipe) {
    std::fprintf(stderr, "install_driver: no client connected\n");
  }
  pipe.reset(nullptr);  // ends the installer's wait if it connects only now
  const DWORD code = waitFor(child.get());
  return static_cast<int>(code);
}
