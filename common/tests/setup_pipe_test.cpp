#include "common/setup_pipe.h"

#include <gtest/gtest.h>

namespace {

// Unsigned 32-bit little-endian, each value's bytes written out by hand.
TEST(SetupPipe, ValuesTravelAsFourLittleEndianBytes) {
  const struct {
    std::uint32_t value;
    SetupValueBytes bytes;
  } cases[] = {
      {1, {0x01, 0x00, 0x00, 0x00}},    // the protocol version
      {64, {0x40, 0x00, 0x00, 0x00}},   // bitness
      {259, {0x03, 0x01, 0x00, 0x00}},  // the longest path length
      {100, {0x64, 0x00, 0x00, 0x00}},  // the last progress value
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0xFFFFFFFE, {0xFE, 0xFF, 0xFF, 0xFF}},  // no sign anywhere
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encodeSetupValue(c.value), c.bytes);
    EXPECT_EQ(decodeSetupValue(c.bytes), c.value);
  }
}

TEST(SetupPipe, NameIsThePipeFolderAndTheGuid) {
  EXPECT_STREQ(toUtf8(setupPipeName("{G}").c_str()).c_str(), "\\\\.\\pipe\\{G}");
  EXPECT_STREQ(toUtf8(setupPipeName(nullptr).c_str()).c_str(), "\\\\.\\pipe\\");
}

}  // namespace
