#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support/test_support.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::ReadFile;
using testing_support::Stamp;
using testing_support::WriteFile;

class LogFileTest : public testing_support::WorkDirectoryTest {};

constexpr char AdminSid[] = "S-1-5-21-1004336348-1177238915-682003330-500";
constexpr char OtherSid[] = "S-1-5-21-1004336348-1177238915-682003330-1002";
constexpr char Earlier[] = "earlier run\r\n";

enum class Account { Standard, ElevatedAdmin, System };
enum class LogFile { New, Own, OwnedBySystem, OwnedByAdministrators, OwnedByOther, HardLink, SymbolicLink };

// The log "Quillmore.log" as the case finds it; a link points to "other.txt".
void Prepare(LogFile file) {
  WriteFile("other.txt", Earlier);
  if (file == LogFile::New) return;
  if (file == LogFile::HardLink) {
    ASSERT_EQ(link("other.txt", "Quillmore.log"), 0);
  } else if (file == LogFile::SymbolicLink) {
    ASSERT_EQ(symlink("other.txt", "Quillmore.log"), 0);
  } else {
    WriteFile("Quillmore.log", Earlier);
    const char* owner = file == LogFile::OwnedBySystem          ? standin::SystemSid
                        : file == LogFile::OwnedByAdministrators ? standin::AdministratorsSid
                        : file == LogFile::OwnedByOther          ? OtherSid
                                                                 : nullptr;
    if (owner != nullptr) standin::SetFileOwner("Quillmore.log", owner);
  }
}

void RunAs(Account account) {
  if (account == Account::ElevatedAdmin) standin::SetRunningAccount(AdminSid, true);
  // SYSTEM is known by its SID, whatever its token says of elevation.
  if (account == Account::System) standin::SetRunningAccount(standin::SystemSid, false);
}

TEST_F(LogFileTest, RunsOfOthersThanStandardUsersWriteOnlyToTheirOwnPlainFile) {
  struct Case {
    Account account;
    LogFile file;
    bool written;
    std::string security;  // given to a new log
  };
  const std::string adminOnly = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  const std::string adminAndUser = adminOnly + "(A;;FA;;;" + AdminSid + ")";
  const Case cases[] = {
      // A standard user's run follows links and writes to anyone's file, as ever.
      {Account::Standard, LogFile::New, true, ""},
      {Account::Standard, LogFile::Own, true, ""},
      {Account::Standard, LogFile::OwnedByOther, true, ""},
      {Account::Standard, LogFile::HardLink, true, ""},
      {Account::Standard, LogFile::SymbolicLink, true, ""},
      {Account::ElevatedAdmin, LogFile::New, true, adminAndUser},
      {Account::ElevatedAdmin, LogFile::Own, true, ""},
      {Account::ElevatedAdmin, LogFile::OwnedBySystem, true, ""},
      {Account::ElevatedAdmin, LogFile::OwnedByAdministrators, true, ""},
      {Account::ElevatedAdmin, LogFile::OwnedByOther, false, ""},
      {Account::ElevatedAdmin, LogFile::HardLink, false, ""},
      {Account::ElevatedAdmin, LogFile::SymbolicLink, false, ""},
      {Account::System, LogFile::New, true, adminOnly},
      {Account::System, LogFile::Own, true, ""},
      {Account::System, LogFile::OwnedByAdministrators, true, ""},
      {Account::System, LogFile::OwnedByOther, false, ""},
      {Account::System, LogFile::HardLink, false, ""},
      {Account::System, LogFile::SymbolicLink, false, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(++number);
    SCOPED_TRACE(folder);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    Prepare(c.file);
    RunAs(c.account);
    LogFilePath = L"Quillmore.log";
    const bool linked = c.file == LogFile::HardLink || c.file == LogFile::SymbolicLink;
    const std::string before = c.file == LogFile::New || linked ? "" : Earlier;
    if (c.written) {
      WriteLogLine(LogFilePath, "line");
      const std::string line = std::string(Stamp) + "line\r\n";
      EXPECT_EQ(ReadFile(linked ? "other.txt" : "Quillmore.log"), (linked ? Earlier : before) + line);
    } else {
      EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
      EXPECT_EQ(ReadFile("other.txt"), Earlier);
      if (!linked) {
        EXPECT_EQ(ReadFile("Quillmore.log"), before);
      }
    }
    EXPECT_EQ(standin::SecurityGivenTo("Quillmore.log"), c.security);
    testing_support::ResetPlatform();
    standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
    ASSERT_EQ(chdir(".."), 0);
  }
}

TEST_F(LogFileTest, RunThatCannotTellWhoRunsItOrWhoOwnsTheLogWritesNothing) {
  standin::FailCalls(standin::Call::GetTokenInformation, 1, standin::Forever, 5);
  LogFilePath = L"Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(testing_support::FileExists("Quillmore.log"));

  testing_support::ResetPlatform();
  standin::SetRunningAccount(AdminSid, true);
  WriteFile("Quillmore.log", Earlier);
  standin::FailCalls(standin::Call::GetSecurityInfo, 1, 1, 5);
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFile("Quillmore.log"), Earlier);
}

}  // namespace
