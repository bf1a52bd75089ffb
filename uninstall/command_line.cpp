#include "uninstall/command_line.h"

const WideChar* argumentText(const WideChar* commandLine) {
  static const WideChar kEmpty[1] = {0};
  if (commandLine == nullptr) return kEmpty;
  const WideChar* p = commandLine;
  if (*p == u'"') {
    ++p;
    while (*p != 0 && *p != u'"') ++p;
    if (*p == u'"') ++p;
  } else {
    while (*p > u' ') ++p;
  }
  while (*p != 0 && *p <= u' ') ++p;
  return p;
}

bool buildRelocatedCommandLine(RelocatedCommandLine& out, const WideChar* copyPath,
                               const WideChar* installFolder) {
  out.clear();
  if (out.append(WideChar('"')) && out.append(copyPath) && out.append(WideChar('"')) &&
      out.append(WideChar(' ')) && out.append(installFolder)) {
    return true;
  }
  out.clear();
  return false;
}
