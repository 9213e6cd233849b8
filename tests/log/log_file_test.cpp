#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../support/test_support.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::Stamp;
using testing_support::WriteFile;

class LogFileTest : public testing_support::WorkDirectoryTest {};

constexpr char AdminSid[] = "S-1-5-21-1004336348-1177238915-682003330-500";
constexpr char OtherSid[] = "S-1-5-21-1004336348-1177238915-682003330-1002";
constexpr char Earlier[] = "earlier run\r\n";
constexpr DWORD DedupTag = 0x80000013;
constexpr DWORD CloudTag = 0x9000001A;

enum class Account { Standard, ElevatedAdmin, System };
enum class LogFile {
  New,
  Own,
  OwnedBySystem,
  OwnedByAdministrators,
  Planted,  // owned by another account
  OwnerUnreadable,
  HardLink,
  SymbolicLink,
  Junction,
  Folder,
  Deduplicated,
  CloudFile,
  Unopenable,  // its access list shuts the running account out
  ReadAttributesRefused,
};
enum class Volume { Local, Remote, Fat };
// Where the lines went: the log, the file its link leads to, a fresh file beside it, nowhere.
enum class Lines { InLog, InOther, InFresh, Nowhere };

// The name that a fresh file of this process gets at the fixture's time.
std::string FreshName() {
  return "Quillmore.20150305-090704." + std::to_string(getpid()) + ".log";
}

// The log "Quillmore.log" as the case finds it; a link points to "other.txt" or "folder".
void Prepare(LogFile file, Volume volume) {
  WriteFile("other.txt", Earlier);
  ASSERT_EQ(mkdir("folder", 0777), 0);
  if (volume == Volume::Remote) standin::SetDriveType('C', DRIVE_REMOTE);
  if (volume == Volume::Fat) standin::SetVolumeKeepsAccessLists(false);
  switch (file) {
    case LogFile::New: return;
    case LogFile::HardLink: ASSERT_EQ(link("other.txt", "Quillmore.log"), 0); return;
    case LogFile::SymbolicLink: ASSERT_EQ(symlink("other.txt", "Quillmore.log"), 0); return;
    case LogFile::Junction: ASSERT_EQ(symlink("folder", "Quillmore.log"), 0); return;
    case LogFile::Folder: ASSERT_EQ(mkdir("Quillmore.log", 0777), 0); return;
    default: break;
  }
  WriteFile("Quillmore.log", Earlier);
  if (file == LogFile::OwnedBySystem) standin::SetFileOwner("Quillmore.log", standin::SystemSid);
  if (file == LogFile::OwnedByAdministrators)
    standin::SetFileOwner("Quillmore.log", standin::AdministratorsSid);
  if (file == LogFile::Planted) standin::SetFileOwner("Quillmore.log", OtherSid);
  if (file == LogFile::OwnerUnreadable)
    standin::FailCalls(standin::Call::GetSecurityInfo, 1, 1, 5);
  if (file == LogFile::Deduplicated) standin::SetReparseTag("Quillmore.log", DedupTag);
  if (file == LogFile::CloudFile) standin::SetReparseTag("Quillmore.log", CloudTag);
  if (file == LogFile::Unopenable) standin::RefuseAccess("Quillmore.log", FILE_APPEND_DATA);
  if (file == LogFile::ReadAttributesRefused)
    standin::RefuseAccess("Quillmore.log", FILE_READ_ATTRIBUTES);
}

void RunAs(Account account) {
  if (account == Account::ElevatedAdmin) standin::SetRunningAccount(AdminSid, true);
  // SYSTEM is known by its SID, whatever its token says of elevation.
  if (account == Account::System) standin::SetRunningAccount(standin::SystemSid, false);
}

TEST_F(LogFileTest, GuardedRunsWriteToTheirOwnPlainFileOrAFreshOneBesideIt) {
  struct Case {
    Account account;
    LogFile file;
    Volume volume;
    Lines lines;
    std::string reason;    // the fresh file's notice
    std::string security;  // given to the file the lines went to, when the run created it
  };
  const std::string adminOnly = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  const std::string adminAndUser = adminOnly + "(A;;FA;;;" + AdminSid + ")";
  const std::string planted = std::string("it is owned by ") + OtherSid;
  const Volume local = Volume::Local;
  const Case cases[] = {
      // A standard user's run follows links and writes to anyone's file, as ever.
      {Account::Standard, LogFile::New, local, Lines::InLog, "", ""},
      {Account::Standard, LogFile::Planted, local, Lines::InLog, "", ""},
      {Account::Standard, LogFile::HardLink, local, Lines::InOther, "", ""},
      {Account::Standard, LogFile::SymbolicLink, local, Lines::InOther, "", ""},
      {Account::Standard, LogFile::Deduplicated, local, Lines::InLog, "", ""},
      // A drop folder that grants writing but not reading: no identity, no lock, the line in.
      {Account::Standard, LogFile::ReadAttributesRefused, local, Lines::InLog, "", ""},
      {Account::Standard, LogFile::Folder, local, Lines::Nowhere, "", ""},
      {Account::ElevatedAdmin, LogFile::New, local, Lines::InLog, "", adminAndUser},
      {Account::ElevatedAdmin, LogFile::Own, local, Lines::InLog, "", ""},
      {Account::ElevatedAdmin, LogFile::OwnedBySystem, local, Lines::InLog, "", ""},
      {Account::ElevatedAdmin, LogFile::OwnedByAdministrators, local, Lines::InLog, "", ""},
      {Account::ElevatedAdmin, LogFile::Planted, local, Lines::InFresh, planted, adminAndUser},
      {Account::ElevatedAdmin, LogFile::HardLink, local, Lines::InFresh, "it has 2 links", adminAndUser},
      {Account::ElevatedAdmin, LogFile::SymbolicLink, local, Lines::InFresh, "it is a link", adminAndUser},
      {Account::System, LogFile::New, local, Lines::InLog, "", adminOnly},
      {Account::System, LogFile::Own, local, Lines::InLog, "", ""},
      {Account::System, LogFile::OwnedByAdministrators, local, Lines::InLog, "", ""},
      {Account::System, LogFile::Planted, local, Lines::InFresh, planted, adminOnly},
      {Account::System, LogFile::OwnerUnreadable, local, Lines::InFresh, "its owner cannot be read", adminOnly},
      {Account::System, LogFile::HardLink, local, Lines::InFresh, "it has 2 links", adminOnly},
      {Account::System, LogFile::SymbolicLink, local, Lines::InFresh, "it is a link", adminOnly},
      {Account::System, LogFile::Junction, local, Lines::InFresh, "it is a link", adminOnly},
      {Account::System, LogFile::Folder, local, Lines::InFresh, "it is a folder", adminOnly},
      {Account::System, LogFile::Unopenable, local, Lines::InFresh, "it cannot be opened (error 5)", adminOnly},
      // Reparse points that redirect no name are written through their filter.
      {Account::System, LogFile::Deduplicated, local, Lines::InLog, "", ""},
      {Account::System, LogFile::CloudFile, local, Lines::InLog, "", ""},
      // On a share and on FAT the owner rule and the access list do not apply; links do.
      {Account::System, LogFile::New, Volume::Remote, Lines::InLog, "", ""},
      {Account::System, LogFile::Planted, Volume::Remote, Lines::InLog, "", ""},
      {Account::System, LogFile::HardLink, Volume::Remote, Lines::InFresh, "it has 2 links", ""},
      {Account::System, LogFile::New, Volume::Fat, Lines::InLog, "", ""},
      {Account::System, LogFile::Planted, Volume::Fat, Lines::InLog, "", ""},
      {Account::System, LogFile::SymbolicLink, Volume::Fat, Lines::InFresh, "it is a link", ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(++number);
    SCOPED_TRACE(folder);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    Prepare(c.file, c.volume);
    RunAs(c.account);
    LogFilePath = L"Quillmore.log";
    const bool hadLog = c.file != LogFile::New && c.file != LogFile::HardLink &&
                        c.file != LogFile::SymbolicLink && c.file != LogFile::Junction &&
                        c.file != LogFile::Folder;
    const std::string before = hadLog ? Earlier : "";
    const std::string lines = std::string(Stamp) + "one\r\n" + Stamp + "two\r\n";
    if (c.lines == Lines::Nowhere) {
      EXPECT_EXIT(WriteLogLine(LogFilePath, "one"), ::testing::ExitedWithCode(1), "");
    } else {
      WriteLogLine(LogFilePath, "one");
      WriteLogLine(LogFilePath, "two");
    }
    EXPECT_EQ(ReadFile("other.txt"), c.lines == Lines::InOther ? Earlier + lines : Earlier);
    if (c.file != LogFile::Folder && c.file != LogFile::Junction && c.file != LogFile::HardLink &&
        c.file != LogFile::SymbolicLink) {
      EXPECT_EQ(ReadFile("Quillmore.log"), c.lines == Lines::InLog ? before + lines : before);
    }
    if (c.lines == Lines::InFresh) {
      EXPECT_EQ(ReadFile(FreshName()), std::string(Stamp) + "The run log Quillmore.log is not used: " +
                                           c.reason + ".\r\n" + lines);
      EXPECT_EQ(standin::SecurityGivenTo(FreshName()), c.security);
    } else {
      EXPECT_FALSE(FileExists(FreshName()));
      EXPECT_EQ(standin::SecurityGivenTo("Quillmore.log"), c.security);
    }
    if (c.file == LogFile::ReadAttributesRefused) {
      EXPECT_TRUE(standin::MutexNames().empty());
    }
    testing_support::ResetPlatform();
    standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
    ASSERT_EQ(chdir(".."), 0);
  }
}

TEST_F(LogFileTest, RunEndsWithOneWhenNeitherTheLogNorAFreshFileCanBeUsed) {
  standin::FailCalls(standin::Call::GetTokenInformation, 1, standin::Forever, 5);
  LogFilePath = L"Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("Quillmore.log"));

  testing_support::ResetPlatform();
  standin::SetRunningAccount(standin::SystemSid, false);
  WriteFile("Quillmore.log", Earlier);
  standin::SetFileOwner("Quillmore.log", OtherSid);
  // The open that checks the log, then the fresh file's.
  standin::FailCalls(standin::Call::CreateFileW, 2, 1, 5);
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFile("Quillmore.log"), Earlier);

  // No folder at all: nor is there one for the fresh file.
  testing_support::ResetPlatform();
  standin::SetRunningAccount(standin::SystemSid, false);
  LogFilePath = L"missing/Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
}

TEST_F(LogFileTest, LogThatBecomesALinkBetweenLinesSendsTheRestToAFreshFile) {
  standin::SetRunningAccount(standin::SystemSid, false);
  WriteFile("other.txt", Earlier);
  LogFilePath = L"Quillmore.log";
  WriteLogLine(LogFilePath, "one");
  ASSERT_EQ(link("Quillmore.log", "linked.txt"), 0);
  WriteLogLine(LogFilePath, "two");
  // The fresh file turned into a hard link of another: the rest goes to yet another one.
  const std::string fresh = FreshName();
  ASSERT_EQ(std::rename(fresh.c_str(), "second.log"), 0);
  ASSERT_EQ(link("other.txt", fresh.c_str()), 0);
  standin::SetLocalTime(2015, 3, 5, 9, 7, 5);
  WriteLogLine(LogFilePath, "three");
  WriteLogLine(LogFilePath, "four");

  const std::string later = "[05.03.2015 at 9:07:05] ";
  EXPECT_EQ(ReadFile("Quillmore.log"), std::string(Stamp) + "one\r\n");
  EXPECT_EQ(ReadFile("second.log"), std::string(Stamp) +
                                        "The run log Quillmore.log is not used: it has 2 links.\r\n" +
                                        Stamp + "two\r\n");
  EXPECT_EQ(ReadFile(fresh), Earlier);
  EXPECT_EQ(ReadFile("Quillmore.20150305-090705." + std::to_string(getpid()) + ".log"),
            later + "The run log " + fresh + " is not used: it has 2 links.\r\n" + later +
                "three\r\n" + later + "four\r\n");
  // Once for each file the run took: later lines check links and attributes alone.
  EXPECT_EQ(standin::CallCount(standin::Call::GetSecurityInfo), 3);
}

TEST_F(LogFileTest, FileServedByAFilterIsWrittenOnlyWhenItIsTheOneChecked) {
  for (const bool windows7 : {false, true}) {
    SCOPED_TRACE(windows7 ? "Windows 7" : "Windows 8 and later");
    const std::string folder = windows7 ? "seven" : "eight";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    standin::SetRunningAccount(standin::SystemSid, false);
    if (windows7) standin::FailCalls(standin::Call::FileIdInfo, 1, standin::Forever, 87);
    WriteFile("other.txt", Earlier);
    WriteFile("Quillmore.log", Earlier);
    standin::SetReparseTag("Quillmore.log", DedupTag);
    LogFilePath = L"Quillmore.log";
    WriteLogLine(LogFilePath, "one");
    // Between the check and the reopening through the filter, a link takes the file's place.
    standin::BeforeCall(standin::Call::CreateFileW, 2, [] {
      ASSERT_EQ(std::rename("Quillmore.log", "moved.log"), 0);
      ASSERT_EQ(symlink("other.txt", "Quillmore.log"), 0);
    });
    WriteLogLine(LogFilePath, "two");
    EXPECT_EQ(ReadFile("other.txt"), Earlier);
    EXPECT_EQ(ReadFile("moved.log"), Earlier + std::string(Stamp) + "one\r\n");
    EXPECT_EQ(ReadFile(FreshName()), std::string(Stamp) +
                                         "The run log Quillmore.log is not used: it is a link.\r\n" +
                                         Stamp + "two\r\n");
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0);
    testing_support::ResetPlatform();
    standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
    ASSERT_EQ(chdir(".."), 0);
  }
}

}  // namespace
