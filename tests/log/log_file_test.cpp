#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
constexpr unsigned SharingViolation = 0xC0000043;  // STATUS_SHARING_VIOLATION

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
  DanglingLink,  // a symbolic link to a file that does not exist
  Junction,
  Folder,
  Deduplicated,
  CloudFile,
  Unopenable,  // its access list shuts the running account out
  ReadDataRefused,  // it may be appended to, but not read, nor so locked
};
enum class Volume { Local, Remote, Fat };
// Where the lines went: the log, the file its link leads to, a fresh file beside it.
enum class Lines { InLog, InOther, InFresh };

// The name that a fresh file of this process gets at the fixture's time.
std::string FreshName() {
  return "Quillmore.20150305-090704." + std::to_string(getpid()) + ".log";
}

// The log "Quillmore.log" as the case finds it; a link points to "other.txt", "folder" or the
// missing "nothing.txt".
void Prepare(LogFile file, Volume volume) {
  WriteFile("other.txt", Earlier);
  ASSERT_EQ(mkdir("folder", 0777), 0);
  if (volume == Volume::Remote) standin::SetDriveType('C', DRIVE_REMOTE);
  if (volume == Volume::Fat) standin::SetVolumeKeepsAccessLists(false);
  switch (file) {
    case LogFile::New: return;
    case LogFile::HardLink: ASSERT_EQ(link("other.txt", "Quillmore.log"), 0); return;
    case LogFile::SymbolicLink: ASSERT_EQ(symlink("other.txt", "Quillmore.log"), 0); return;
    case LogFile::DanglingLink: ASSERT_EQ(symlink("nothing.txt", "Quillmore.log"), 0); return;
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
  if (file == LogFile::ReadDataRefused) standin::RefuseAccess("Quillmore.log", FILE_READ_DATA);
}

// How often the run log's opening and checks have been called so far.
std::vector<int> CheckCalls() {
  std::vector<int> counts;
  for (const standin::Call call :
       {standin::Call::CreateFileW, standin::Call::NtCreateFile, standin::Call::GetFileStandardInfo,
        standin::Call::GetFileAttributeTagInfo, standin::Call::GetSecurityInfo,
        standin::Call::GetDriveTypeW, standin::Call::GetVolumeInformationByHandleW,
        standin::Call::ConvertStringSecurityDescriptor, standin::Call::GetTokenInformation,
        standin::Call::GetFileInformationByHandle})
    counts.push_back(standin::CallCount(call));
  return counts;
}

// Each case of a table in a folder of its own, with the platform as each test begins.
void EnterCaseFolder(const std::string& folder) {
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);
}

// The run ends: its log closed, nothing left open.
void LeaveCaseFolder() {
  CloseRunLog();
  EXPECT_EQ(standin::OpenHandleCount(), 0);
  testing_support::ResetPlatform();
  standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
  ASSERT_EQ(chdir(".."), 0);
}

void RunAs(Account account) {
  if (account == Account::ElevatedAdmin) standin::SetRunningAccount(AdminSid, true);
  // SYSTEM is known by its SID, whatever its token says of elevation.
  if (account == Account::System) standin::SetRunningAccount(standin::SystemSid, false);
}

TEST_F(LogFileTest, RunsWriteToALogTheirAccountMayUseOrToAFreshOneBesideIt) {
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
      // A standard user's run follows links and writes to anyone's file, as ever, but makes
      // no file through a link, and a file it cannot use sends it to a fresh one.
      {Account::Standard, LogFile::New, local, Lines::InLog, "", ""},
      {Account::Standard, LogFile::Planted, local, Lines::InLog, "", ""},
      {Account::Standard, LogFile::HardLink, local, Lines::InOther, "", ""},
      {Account::Standard, LogFile::SymbolicLink, local, Lines::InOther, "", ""},
      {Account::Standard, LogFile::DanglingLink, local, Lines::InFresh, "it is a link", ""},
      {Account::Standard, LogFile::Junction, local, Lines::InFresh, "it is a link", ""},
      {Account::Standard, LogFile::Deduplicated, local, Lines::InLog, "", ""},
      // A drop folder that grants appending but not reading: no lock, the line in.
      {Account::Standard, LogFile::ReadDataRefused, local, Lines::InLog, "", ""},
      {Account::Standard, LogFile::Folder, local, Lines::InFresh, "it is a folder", ""},
      {Account::Standard, LogFile::Unopenable, local, Lines::InFresh, "it cannot be opened (error 5)", ""},
      {Account::ElevatedAdmin, LogFile::New, local, Lines::InLog, "", adminAndUser},
      {Account::ElevatedAdmin, LogFile::Own, local, Lines::InLog, "", ""},
      {Account::ElevatedAdmin, LogFile::OwnedBySystem, local, Lines::InLog, "", ""},
      {Account::ElevatedAdmin, LogFile::OwnedByAdministrators, local, Lines::InLog, "", ""},
      {Account::ElevatedAdmin, LogFile::Planted, local, Lines::InFresh, planted, adminAndUser},
      {Account::ElevatedAdmin, LogFile::HardLink, local, Lines::InFresh, "it has 2 links", adminAndUser},
      {Account::ElevatedAdmin, LogFile::SymbolicLink, local, Lines::InFresh, "it is a link", adminAndUser},
      {Account::ElevatedAdmin, LogFile::DanglingLink, local, Lines::InFresh, "it is a link", adminAndUser},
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
      // Checked, the log is opened to be locked as well.
      {Account::System, LogFile::ReadDataRefused, local, Lines::InFresh, "it cannot be opened (error 5)", adminOnly},
      // Reparse points that redirect no name are written through their filter.
      {Account::System, LogFile::Deduplicated, local, Lines::InLog, "", ""},
      {Account::System, LogFile::CloudFile, local, Lines::InLog, "", ""},
      // On a share and on FAT the owner rule and the access list do not apply; links do.
      {Account::System, LogFile::New, Volume::Remote, Lines::InLog, "", ""},
      {Account::System, LogFile::Planted, Volume::Remote, Lines::InLog, "", ""},
      {Account::System, LogFile::HardLink, Volume::Remote, Lines::InFresh, "it has 2 links", ""},
      // A share that grants appending alone: no lock, the line in.
      {Account::System, LogFile::ReadDataRefused, Volume::Remote, Lines::InLog, "", ""},
      {Account::System, LogFile::New, Volume::Fat, Lines::InLog, "", ""},
      {Account::System, LogFile::Planted, Volume::Fat, Lines::InLog, "", ""},
      {Account::System, LogFile::SymbolicLink, Volume::Fat, Lines::InFresh, "it is a link", ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(++number);
    SCOPED_TRACE(folder);
    EnterCaseFolder(folder);
    Prepare(c.file, c.volume);
    RunAs(c.account);
    LogFilePath = L"Quillmore.log";
    const bool link = c.file == LogFile::HardLink || c.file == LogFile::SymbolicLink ||
                      c.file == LogFile::DanglingLink || c.file == LogFile::Junction;
    const std::string before = c.file != LogFile::New && !link ? Earlier : "";
    const std::string lines = std::string(Stamp) + "one\r\n" + Stamp + "two\r\n";
    WriteLogLine(LogFilePath, "one");
    // Every check made at the first line, none again; no run asks which file it has.
    const std::vector<int> calls = CheckCalls();
    WriteLogLine(LogFilePath, "two");
    EXPECT_EQ(CheckCalls(), calls);
    EXPECT_EQ(standin::CallCount(standin::Call::GetFileInformationByHandle), 0);
    // A security descriptor is built only for a file a guarded run creates.
    const bool created = c.lines == Lines::InFresh || c.file == LogFile::New;
    EXPECT_EQ(standin::CallCount(standin::Call::ConvertStringSecurityDescriptor),
              c.account != Account::Standard && c.volume != Volume::Remote && created ? 1 : 0);
    EXPECT_EQ(ReadFile("other.txt"), c.lines == Lines::InOther ? Earlier + lines : Earlier);
    EXPECT_FALSE(FileExists("nothing.txt"));
    if (c.file != LogFile::Folder && !link) {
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
    // Locked for each line where the handle may read, else appended all the same.
    EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx),
              c.file == LogFile::ReadDataRefused && c.lines == Lines::InLog ? 0 : 2);
    LeaveCaseFolder();
  }
}

// Where each place for the run's lines fails in turn: the log at its path, a fresh file beside
// it, the default log, a fresh file beside that.
enum class Refused {
  Nothing,
  Log,
  LogAndFolder,
  LogsFolderMissing,
  DefaultLogToo,
  BothLogsOplocked,
  Everything
};

TEST_F(LogFileTest, LinesGoToTheFirstPlaceThatCanBeUsedWhoeverRuns) {
  const Refused cases[] = {Refused::Nothing,           Refused::Log,
                           Refused::LogAndFolder,      Refused::LogsFolderMissing,
                           Refused::DefaultLogToo,     Refused::BothLogsOplocked,
                           Refused::Everything};
  const std::string logRefused = "The run log logs/Quillmore.log is not used: ";
  int number = 0;
  for (const Account account : {Account::Standard, Account::System}) {
    for (const Refused refused : cases) {
      const std::string folder = "case" + std::to_string(++number);
      SCOPED_TRACE(folder);
      EnterCaseFolder(folder);
      RunAs(account);
      ASSERT_EQ(mkdir("logs", 0777), 0);
      LogFilePath = L"logs/Quillmore.log";
      std::string lines = "logs/Quillmore.log";  // where they go; empty: nowhere, exit code 1
      std::vector<std::string> notices;         // what that file begins with
      switch (refused) {
        case Refused::Nothing: break;
        case Refused::Log:
          // Held by another process that allows no sharing.
          WriteFile("logs/Quillmore.log", Earlier);
          standin::FailCalls(standin::Call::NtCreateFile, 1, 1, SharingViolation);
          lines = "logs/" + FreshName();
          notices = {logRefused + "it cannot be opened (error 32)."};
          break;
        case Refused::LogAndFolder:
          // A folder at its name, and no right to make a file beside it.
          ASSERT_EQ(mkdir("logs/Quillmore.log", 0777), 0);
          standin::RefuseAccess("logs", FILE_ADD_FILE);
          lines = "temp\\Quillmore.log";
          notices = {logRefused + "it is a folder."};
          break;
        case Refused::LogsFolderMissing:
          LogFilePath = L"missing/Quillmore.log";
          lines = "temp\\Quillmore.log";
          notices = {"The run log missing/Quillmore.log is not used: it cannot be opened (error 3)."};
          break;
        case Refused::DefaultLogToo:
          ASSERT_EQ(mkdir("logs/Quillmore.log", 0777), 0);
          standin::RefuseAccess("logs", FILE_ADD_FILE);
          ASSERT_EQ(mkdir("temp\\Quillmore.log", 0777), 0);
          lines = "temp\\" + FreshName();
          notices = {logRefused + "it is a folder.",
                     "The run log temp\\Quillmore.log is not used: it is a folder."};
          break;
        case Refused::BothLogsOplocked:
          WriteFile("logs/Quillmore.log", Earlier);
          standin::HoldOplock("logs/Quillmore.log");
          standin::RefuseAccess("logs", FILE_ADD_FILE);
          WriteFile("temp\\Quillmore.log", Earlier);
          standin::HoldOplock("temp\\Quillmore.log");
          lines = "temp\\" + FreshName();
          notices = {logRefused + "it is held by another process.",
                     "The run log temp\\Quillmore.log is not used: it is held by another process."};
          break;
        case Refused::Everything:
          LogFilePath = L"missing/Quillmore.log";
          setenv("TEMP", "missing too/", 1);
          lines.clear();
          break;
      }
      if (lines.empty()) {
        EXPECT_EXIT(WriteLogLine(LogFilePath, "one"), ::testing::ExitedWithCode(1), "");
      } else {
        WriteLogLine(LogFilePath, "one");
        WriteLogLine(LogFilePath, "two");
        std::string expected;
        for (const std::string& notice : notices) expected += Stamp + notice + "\r\n";
        EXPECT_EQ(ReadFile(lines), expected + Stamp + "one\r\n" + Stamp + "two\r\n");
      }
      // No folder is made, and every place passed over is left as it was.
      EXPECT_FALSE(FileExists("missing"));
      EXPECT_FALSE(FileExists("missing too"));
      if (refused == Refused::Log) {
        EXPECT_EQ(ReadFile("logs/Quillmore.log"), Earlier);
      }
      if (refused == Refused::LogAndFolder || refused == Refused::DefaultLogToo) {
        EXPECT_TRUE(std::filesystem::is_empty("logs/Quillmore.log"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("logs"), {}), 1);
      }
      if (refused == Refused::BothLogsOplocked) {
        EXPECT_EQ(ReadFile("logs/Quillmore.log"), Earlier);
        EXPECT_EQ(ReadFile("temp\\Quillmore.log"), Earlier);
      }
      // A folder that takes no new file costs one create, not one for each fresh name.
      if (refused == Refused::LogAndFolder || refused == Refused::BothLogsOplocked) {
        EXPECT_EQ(standin::CallCount(standin::Call::RtlGenRandom), 0);
        EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), 2);
      }
      setenv("TEMP", "temp", 1);
      LeaveCaseFolder();
    }
  }
}

// Another account made the default log and holds an oplock on it that it never lets go of:
// an open that waited on its break would stop the run for good.
TEST_F(LogFileTest, OplockedLogSendsTheRunToAFreshFileAtOnce) {
  int number = 0;
  for (const Account account : {Account::Standard, Account::System}) {
    const std::string folder = "case" + std::to_string(++number);
    SCOPED_TRACE(folder);
    EnterCaseFolder(folder);
    RunAs(account);
    WriteFile("temp\\Quillmore.log", Earlier);
    standin::SetFileOwner("temp\\Quillmore.log", OtherSid);
    standin::HoldOplock("temp\\Quillmore.log");
    LogFilePath = DefaultLogFilePath();
    WriteLogLine(LogFilePath, "one");
    WriteLogLine(LogFilePath, "two");
    EXPECT_EQ(ReadFile("temp\\" + FreshName()),
              std::string(Stamp) +
                  "The run log temp\\Quillmore.log is not used: it is held by another process.\r\n" +
                  Stamp + "one\r\n" + Stamp + "two\r\n");
    EXPECT_EQ(ReadFile("temp\\Quillmore.log"), Earlier);
    // One open, nothing asked of the file, no pause.
    EXPECT_EQ(standin::CallCount(standin::Call::NtCreateFile), 1);
    EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), 1);
    EXPECT_EQ(standin::CallCount(standin::Call::GetFileAttributeTagInfo), 0);
    EXPECT_EQ(standin::SleepCount(), 0);
    LeaveCaseFolder();
  }
}

TEST_F(LogFileTest, RunEndsWithOneWhenTheAccountCannotBeTold) {
  standin::FailCalls(standin::Call::GetTokenInformation, 1, standin::Forever, 5);
  LogFilePath = L"Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("Quillmore.log"));
}

// The names a run as SYSTEM tries for its fresh file, with the random values it is given.
std::string FreshNameWith(const char* digits) {
  return "Quillmore.20150305-090704." + std::to_string(getpid()) + "." + digits + ".log";
}

// Everything in the working directory whose name begins with "Quillmore", sorted.
std::vector<std::string> QuillmoreEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind("Quillmore", 0) == 0)
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// DeletePending: a file deleted while another process has it open, which Windows keeps at its
// name and which refuses a create with access denied (the first name only).
enum class Taken { ByFile, ByFolder, ByLink, ByLinkToNothing, DeletePending };

void Take(const std::string& name, Taken how) {
  if (how == Taken::ByFile || how == Taken::DeletePending) WriteFile(name, Earlier);
  if (how == Taken::DeletePending) standin::FailCalls(standin::Call::CreateFileW, 1, 1, 5);
  if (how == Taken::ByFolder) {
    ASSERT_EQ(mkdir(name.c_str(), 0777), 0);
  }
  if (how == Taken::ByLink) {
    ASSERT_EQ(symlink("other.txt", name.c_str()), 0);
  }
  // Planted where the fresh file would be made through it.
  if (how == Taken::ByLinkToNothing) {
    ASSERT_EQ(symlink("planted.txt", name.c_str()), 0);
  }
}

TEST_F(LogFileTest, TakenFreshNamesAreLeftAloneAndTheRunGoesOnUnderARandomOne) {
  struct Case {
    const char* name;
    std::vector<Taken> taken;         // the first name, then the random names in turn
    std::vector<DWORD> randomValues;  // what the random source gives
    const char* used;                 // digits of the name used
    int randomDraws;
  };
  const std::vector<DWORD> values = {0x0F3A9C21, 0xDEADBEEF, 0x00000001, 0x7FFFFFFF};
  const Case cases[] = {
      {"first name a file", {Taken::ByFile}, values, "0F3A9C21", 1},
      {"first name a folder", {Taken::ByFolder}, values, "0F3A9C21", 1},
      {"first name a link", {Taken::ByLink}, values, "0F3A9C21", 1},
      {"first name a link to nothing", {Taken::ByLinkToNothing}, values, "0F3A9C21", 1},
      {"first name a file deleted while open", {Taken::DeletePending}, values, "0F3A9C21", 1},
      {"first names taken in every way",
       {Taken::ByFolder, Taken::ByFile, Taken::ByLink, Taken::ByFolder}, values, "7FFFFFFF", 4},
      // A value drawn again is drawn anew, not tried a second time.
      {"a value repeated", {Taken::ByFolder, Taken::ByFolder}, {0x0F3A9C21, 0x0F3A9C21, 0x00000001},
       "00000001", 3},
  };
  const char* digits[] = {"0F3A9C21", "DEADBEEF", "00000001", "7FFFFFFF"};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "case" + std::to_string(++number);
    EnterCaseFolder(folder);
    standin::SetRunningAccount(standin::SystemSid, false);
    WriteFile("other.txt", Earlier);
    ASSERT_EQ(mkdir("Quillmore.log", 0777), 0);
    std::vector<std::string> planted = {"Quillmore.log"};
    for (size_t at = 0; at < c.taken.size(); ++at) {
      planted.push_back(at == 0 ? FreshName() : FreshNameWith(digits[at - 1]));
      Take(planted.back(), c.taken[at]);
    }
    standin::SetRandomValues(c.randomValues);
    LogFilePath = L"Quillmore.log";
    WriteLogLine(LogFilePath, "one");
    WriteLogLine(LogFilePath, "two");
    EXPECT_EQ(ReadFile(FreshNameWith(c.used)),
              std::string(Stamp) + "The run log Quillmore.log is not used: it is a folder.\r\n" +
                  Stamp + "one\r\n" + Stamp + "two\r\n");
    EXPECT_EQ(standin::SecurityGivenTo(FreshNameWith(c.used)), "D:P(A;;FA;;;SY)(A;;FA;;;BA)");
    EXPECT_EQ(standin::CallCount(standin::Call::RtlGenRandom), c.randomDraws);
    // What was at the taken names is as it was, and no other entry is left.
    EXPECT_EQ(ReadFile("other.txt"), Earlier);
    EXPECT_FALSE(FileExists("planted.txt"));
    for (size_t at = 1; at < planted.size(); ++at) {
      if (c.taken[at - 1] == Taken::ByFile || c.taken[at - 1] == Taken::DeletePending) {
        EXPECT_EQ(ReadFile(planted[at]), Earlier);
      }
      if (c.taken[at - 1] == Taken::ByFolder) {
        EXPECT_TRUE(std::filesystem::is_empty(planted[at]));
      }
      if (c.taken[at - 1] == Taken::ByLink || c.taken[at - 1] == Taken::ByLinkToNothing) {
        EXPECT_TRUE(std::filesystem::is_symlink(planted[at]));
      }
    }
    planted.push_back(FreshNameWith(c.used));
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(QuillmoreEntries(), planted);
    LeaveCaseFolder();
  }
}

TEST_F(LogFileTest, RunEndsWithOneWhenNoFreshNameCanBeHad) {
  // Nor can the default log be had: the folder TEMP names is missing.
  setenv("TEMP", "missing/", 1);
  standin::SetRunningAccount(standin::SystemSid, false);
  ASSERT_EQ(mkdir("Quillmore.log", 0777), 0);
  ASSERT_EQ(mkdir(FreshName().c_str(), 0777), 0);
  LogFilePath = L"Quillmore.log";
  // The first name taken (in the death test's own process, whose ID differs), then the random
  // source fails.
  standin::FailCalls(standin::Call::CreateFileW, 1, 1, ERROR_FILE_EXISTS);
  standin::FailCalls(standin::Call::RtlGenRandom, 1, 1, 0);
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  // Every name taken: the first name and 100 more, then the default log's first fresh name, in
  // the missing folder.
  testing_support::ResetPlatform();
  standin::SetRunningAccount(standin::SystemSid, false);
  standin::FailCalls(standin::Call::CreateFileW, 1, 101, ERROR_FILE_EXISTS);
  EXPECT_EXIT(WriteLogLine(LogFilePath, "line"), ::testing::ExitedWithCode(1), "");
  // The same here, where the line is skipped as while the installer runs, to count the calls.
  SkipUnwritableLogLines();
  WriteLogLine(LogFilePath, "line");
  EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), 1 + 100 + 1);
  EXPECT_EQ(standin::CallCount(standin::Call::NtCreateFile), 2);
  EXPECT_EQ(standin::CallCount(standin::Call::RtlGenRandom), 100);
  EXPECT_EQ(QuillmoreEntries(), (std::vector<std::string>{FreshName(), "Quillmore.log"}));

  // A source that gives one value again and again: the name is tried once, and the run ends.
  testing_support::ResetPlatform();
  standin::SetRunningAccount(standin::SystemSid, false);
  standin::SetRandomValues(std::vector<DWORD>(1000, 0x0F3A9C21));
  standin::FailCalls(standin::Call::CreateFileW, 1, 2, ERROR_FILE_EXISTS);
  SkipUnwritableLogLines();
  WriteLogLine(LogFilePath, "line");
  EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), 1 + 1 + 1);
  EXPECT_EQ(standin::CallCount(standin::Call::RtlGenRandom), 200);
}

// Between two lines of a run, the path is turned to another file in each way there is.
enum class PathChange { LinkMade, Renamed, Replaced, Deleted };

TEST_F(LogFileTest, EveryLineGoesToTheFileOpenedAtTheFirstWhateverHappensToThePath) {
  const PathChange changes[] = {PathChange::LinkMade, PathChange::Renamed, PathChange::Replaced,
                                PathChange::Deleted};
  int number = 0;
  for (const Account account : {Account::Standard, Account::System}) {
    for (const PathChange change : changes) {
      const std::string folder = "case" + std::to_string(++number);
      SCOPED_TRACE(folder);
      EnterCaseFolder(folder);
      RunAs(account);
      WriteFile("Quillmore.log", Earlier);
      LogFilePath = L"Quillmore.log";
      WriteLogLine(LogFilePath, "one");
      const std::vector<int> calls = CheckCalls();
      if (change == PathChange::LinkMade) {
        ASSERT_EQ(link("Quillmore.log", "linked.txt"), 0);
      }
      if (change != PathChange::LinkMade) {
        ASSERT_EQ(std::rename("Quillmore.log", "linked.txt"), 0);
      }
      if (change == PathChange::Replaced) WriteFile("Quillmore.log", "another file\r\n");
      if (change == PathChange::Deleted) {
        ASSERT_EQ(std::remove("linked.txt"), 0);
      }
      WriteLogLine(LogFilePath, "two");
      WriteLogLine(LogFilePath, "three");
      EXPECT_EQ(CheckCalls(), calls);
      EXPECT_EQ(standin::CallCount(standin::Call::NtCreateFile), 1);
      EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), 0);
      const std::string lines =
          std::string(Stamp) + "one\r\n" + Stamp + "two\r\n" + Stamp + "three\r\n";
      if (change != PathChange::Deleted) {
        EXPECT_EQ(ReadFile("linked.txt"), Earlier + lines);
      }
      if (change == PathChange::LinkMade) {
        EXPECT_EQ(ReadFile("Quillmore.log"), Earlier + lines);
      }
      if (change == PathChange::Replaced) {
        EXPECT_EQ(ReadFile("Quillmore.log"), "another file\r\n");
      }
      if (change == PathChange::Renamed || change == PathChange::Deleted) {
        EXPECT_FALSE(FileExists("Quillmore.log"));
      }
      const bool fileAtThePath = change == PathChange::LinkMade || change == PathChange::Replaced;
      EXPECT_EQ(QuillmoreEntries().size(), fileAtThePath ? 1u : 0u);
      LeaveCaseFolder();
    }
  }
}

TEST_F(LogFileTest, RunAsSystemOpensItsOwnLogOnceAndAsksNothingItNeedsNot) {
  struct Case {
    const char* name;
    LogFile file;
    int creates;          // CreateFileW
    int ownerReads;       // GetSecurityInfo
    int volumeQuestions;  // GetDriveTypeW and GetVolumeInformationByHandleW
  };
  const Case cases[] = {
      {"own log", LogFile::Own, 0, 1, 0},
      // Made by the run: nothing to check but whether the descriptor applies.
      {"new log", LogFile::New, 1, 0, 1},
      // Only an owner not trusted asks whether the volume is remote and keeps access lists.
      {"planted log, then a fresh file", LogFile::Planted, 1, 1, 2},
      {"hard link, then a fresh file", LogFile::HardLink, 1, 0, 1},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "case" + std::to_string(++number);
    EnterCaseFolder(folder);
    Prepare(c.file, Volume::Local);
    RunAs(Account::System);
    LogFilePath = L"Quillmore.log";
    for (int line = 0; line < 12; ++line) WriteLogLine(LogFilePath, "line");
    EXPECT_EQ(standin::CallCount(standin::Call::NtCreateFile), 1);
    EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), c.creates);
    EXPECT_EQ(standin::CallCount(standin::Call::GetSecurityInfo), c.ownerReads);
    EXPECT_EQ(standin::CallCount(standin::Call::GetDriveTypeW) +
                  standin::CallCount(standin::Call::GetVolumeInformationByHandleW),
              c.volumeQuestions);
    // The kind and the links of the file found, nothing of one made; never which file it is.
    EXPECT_EQ(standin::CallCount(standin::Call::GetFileAttributeTagInfo),
              c.file == LogFile::New ? 0 : 1);
    EXPECT_EQ(standin::CallCount(standin::Call::GetFileStandardInfo),
              c.file == LogFile::New ? 0 : 1);
    EXPECT_EQ(standin::CallCount(standin::Call::GetFileInformationByHandle), 0);
    EXPECT_EQ(standin::CallCount(standin::Call::FileIdInfo), 0);
    EXPECT_EQ(standin::CallCount(standin::Call::GetTokenInformation), 2);
    // The lock, taken and let go for each line.
    EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), 12);
    EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx), 12);
    LeaveCaseFolder();
  }
}

TEST_F(LogFileTest, FileServedByAFilterIsWrittenOnlyWhenItIsTheOneChecked) {
  for (const bool windows7 : {false, true}) {
    SCOPED_TRACE(windows7 ? "Windows 7" : "Windows 8 and later");
    const std::string folder = windows7 ? "seven" : "eight";
    EnterCaseFolder(folder);
    standin::SetRunningAccount(standin::SystemSid, false);
    if (windows7) standin::FailCalls(standin::Call::FileIdInfo, 1, standin::Forever, 87);
    WriteFile("other.txt", Earlier);
    WriteFile("Quillmore.log", Earlier);
    standin::SetReparseTag("Quillmore.log", DedupTag);
    LogFilePath = L"Quillmore.log";
    // Between the check and the reopening through the filter, a link takes the file's place.
    standin::BeforeCall(standin::Call::NtCreateFile, 2, [] {
      ASSERT_EQ(std::rename("Quillmore.log", "moved.log"), 0);
      ASSERT_EQ(symlink("other.txt", "Quillmore.log"), 0);
    });
    WriteLogLine(LogFilePath, "one");
    WriteLogLine(LogFilePath, "two");
    EXPECT_EQ(ReadFile("other.txt"), Earlier);
    EXPECT_EQ(ReadFile("moved.log"), Earlier);
    EXPECT_EQ(ReadFile(FreshName()), std::string(Stamp) +
                                         "The run log Quillmore.log is not used: it is a link.\r\n" +
                                         Stamp + "one\r\n" + Stamp + "two\r\n");
    LeaveCaseFolder();
  }
}

}  // namespace
