#include "frontend/status_texts.h"

#include "common/setup_status.h"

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
  if (status < 0 || status > kHighestSetupStatus)
    status = static_cast<std::int32_t>(SetupStatus::UnexpectedError);
  return kStatusTexts[status];
}
