#include "common/setup_pipe.h"

WideText setupPipeName(const char* productGuid) {
  // formatWide keeps 259 bytes of the UTF-8 name and converts them.
  return formatWide<WideText::kCapacity>("\\\\.\\pipe\\%s", productGuid ? productGuid : "");
}
