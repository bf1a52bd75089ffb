/*
 * Checks that LogFile appends log messages to a file and hands them to a next sink. Log has to be
 * initialised with LogFile::sink and a channel enabled first; open and close then bracket one run.
 */
#include "common/platform/log_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because a sink is a plain function without context, so each test must clear it first.
std::vector<std::string> handedOn;
void recordingSink(const char* text) { handedOn.emplace_back(text); }

// Two runs append to one file in turn, as the front end and the installer
// it starts do; every message also reaches the next sink.
TEST(LogFile, RunsAppendInTurnAndHandMessagesOn) {
  TempDir dir;
  const std::string path = dir / "install log.txt";
  handedOn.clear();
  Log::initialise(&LogFile::sink);
  Log::enable("LOG");
  ASSERT_TRUE(LogFile::open(path.c_str(), &recordingSink));
  Log::write("LOG", "Installing into %s\n", "C:/Program Files/Caf\xc3\xa9");
  LogFile::close();
  // With no next sink, the second run's message reaches the file alone.
  ASSERT_TRUE(LogFile::open(path.c_str(), nullptr));
  Log::write("LOG", "Result: %d\n", 0);
  Log::write("DBG", "not enabled\n");
  LogFile::close();
  Log::write("LOG", "after close\n");
  Log::shutdown();
  EXPECT_EQ(readFile(path), "Installing into C:/Program Files/Caf\xc3\xa9\nResult: 0\n");
  EXPECT_EQ(handedOn, std::vector<std::string>{"Installing into C:/Program Files/Caf\xc3\xa9\n"});
}

TEST(LogFile, AFileThatCannotBeOpenedTurnsTheLogOff) {
  TempDir dir;
  const std::string path = dir / "no such folder/log.txt";
  handedOn.clear();
  EXPECT_FALSE(LogFile::open(path.c_str(), &recordingSink));
  // Called directly, past Log's channels: the next sink is served even though open failed.
  LogFile::sink("still handed on\n");
  LogFile::close();
  EXPECT_EQ(handedOn, std::vector<std::string>{"still handed on\n"});
}

}  // namespace
