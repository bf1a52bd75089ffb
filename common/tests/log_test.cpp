/*
 * Tests channel filtering, message length and shutdown by reading back what LogCapture collected,
 * then runs the default sink on its own.
 */
#include "common/log.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Log, DisabledChannelsProduceNothing) {
  LogCapture log({"WARN"});
  Log::write("LOG", "%s\n", "ignored");
  Log::write("Warn", "case matters\n");
  EXPECT_TRUE(log.messages().empty());
}

TEST(Log, EnablingTwiceKeepsOneEntry) {
  LogCapture log({"ERR"});
  // LogCapture has already enabled ERR; a second entry would deliver the message twice.
  Log::enable("ERR");
  Log::write("ERR", "once %d\n", 1);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "once 1\n");
}

TEST(Log, MessagesAreCutTo1023Bytes) {
  LogCapture log({"LOG"});
  const std::string big(2000, 'a');
  Log::write("LOG", "%s", big.c_str());
  // An empty message is still delivered, not dropped.
  Log::write("LOG", "%s", "");
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[0], std::string(1023, 'a'));
  EXPECT_EQ(log.messages()[1], "");
}

TEST(Log, ShutdownForgetsChannelsAndSink) {
  {
    LogCapture log({"ERR"});
    Log::shutdown();
    Log::write("ERR", "after shutdown\n");
    EXPECT_TRUE(log.messages().empty());
  }
}

TEST(Log, DefaultSinkTakesLongAndEmptyTexts) {
  // Neither text converts to UTF-16 within 1,023 units: both go out narrow.
  Log::debugOutputSink(std::string(1500, 'b').c_str());
  Log::debugOutputSink("");
  // A null sink selects the default one.
  Log::initialise(nullptr);
  Log::enable("LOG");
  Log::write("LOG", "default sink line\n");
  Log::shutdown();
  // Debug output is not read back, so this shows only that the calls return.
  SUCCEED();
}

}  // namespace
