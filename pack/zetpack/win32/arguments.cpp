// Win32 only: the wide command line, split by the shell's rules, as UTF-8.
#include "pack/zetpack/arguments.h"

#include "common/platform/win32/windows_api.h"

#include <shellapi.h>

// argv holds the ANSI code page's version of the arguments, which loses
// letters outside it; the wide command line has them all.
Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    set(std::vector<std::string>(argv, argv + argc));
    return;
  }
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 1u, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], n, nullptr, nullptr);
    text.resize(text.size() - 1);  // the terminator the conversion counted
    texts.push_back(text);
  }
  LocalFree(wide);
  set(std::move(texts));
}
