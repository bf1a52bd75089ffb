// The outcome of one installation attempt: installer's exit code, and the
// state the front end shows. The values are a wire format; never renumber.
#pragma once

#include <cstdint>

enum class SetupStatus : std::int32_t {
  Success = 0,                 // the run ended normally
  Running = 1,                 // front end only: started, handshake written
  LaunchFailed = 2,            // front end only: installer could not be started
  UnsupportedProtocol = 3,     // handshake version is not 1 (or no front end)
  UnsupportedBitness = 4,      // handshake bitness is neither 32 nor 64
  InvalidInstallLocation = 5,  // install path empty or its length out of range
  SettingsError = 6,           // an InstallSettings::error reached the entry
  UnexpectedError = 7,         // any other exception reached the entry
  DiskWriteError = 8,          // a payload file could not be written
  InvalidResource = 9,         // the payload failed its checks or has an unknown id
  PermissionDenied = 10,
};

// Highest code the front end has a text for; anything above reads as 7.
constexpr std::int32_t kHighestSetupStatus = 10;
