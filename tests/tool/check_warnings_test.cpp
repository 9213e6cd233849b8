// check's warnings for a command line, on the stand-in's files: a folder exists when the test
// made a host folder of that name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "../support/test_support.h"
#include "app/command_line.h"
#include "platform/standin/control.h"
#include "tool/check_warnings.h"

namespace {

using testing_support::Utf8;
using testing_support::Wide;

class CheckWarningsTest : public testing_support::WorkDirectoryTest {};

// One table over the four kinds and a line that gets none. The run log's path and the
// fallback come from the program's own code, as the run decides them.
TEST_F(CheckWarningsTest, WarnsWhereMsiexecOrTheRunWouldSurprise) {
  standin::SetCurrentDirectoryPath("C:\\work");
  // The folders there are: the current one, the root of its drive, the one TEMP names.
  for (const char* folder : {"C:\\work", "C:\\", "temp"}) ASSERT_EQ(mkdir(folder, 0700), 0);
  struct Case {
    const char* line;
    std::string warnings;
    const char* temp = "temp";
  };
  const Case cases[] = {
      {"/i x.msi /qn /l*v C:\\work\\setup.log", ""},
      {"/i x.msi /qn /l*v C:\\missing\\setup.log",
       "Warning: there is no folder C:\\missing on this machine; here the run would write its "
       "log to temp\\Quillmore.log instead.\r\n"},
      // The default log's folder missing too, or missing where it is the log itself: no log.
      {"/i x.msi /qn /l*v C:\\missing\\setup.log",
       "Warning: there is no folder C:\\missing on this machine, nor gone, the folder of the log "
       "used instead; here the run would have no log and end with exit code 1 before it starts "
       "msiexec.\r\n",
       "gone"},
      {"/i x.msi /qn",
       "Warning: there is no folder gone on this machine; here the run would have no log and "
       "end with exit code 1 before it starts msiexec.\r\n",
       "gone"},
      // The log's file name taken from an option, each switch as written; the first puts the
      // run log at the root of the drive, C:\Quillmore.log.
      {"/i x.msi /l*v /qn",
       "Warning: msiexec takes /qn, after the log switch /l*v, as its log file's name, not as "
       "an option; where an option was meant, put the log file's name right after /l*v.\r\n"},
      {"/L*V -x.log /i x.msi /qn",
       "Warning: msiexec takes -x.log, after the log switch /L*V, as its log file's name, not as "
       "an option; where an option was meant, put the log file's name right after /L*V.\r\n"},
      {"", "Warning: the command line is empty: msiexec started without arguments shows its help "
           "in a window and waits until it is closed, and under SYSTEM nobody sees that "
           "window.\r\n"},
      {" \t", "Warning: the command line is empty: msiexec started without arguments shows its "
              "help in a window and waits until it is closed, and under SYSTEM nobody sees that "
              "window.\r\n"},
  };
  for (const Case& c : cases) {
    setenv("TEMP", c.temp, 1);
    const std::wstring line = Wide(c.line);
    EXPECT_EQ(Utf8(CommandLineWarnings(line, RunLogFilePath(line))), c.warnings) << c.line;
  }
}

}  // namespace
