// Every faultable call of a whole run failed in turn: for each run below, each call fails at
// each of its occurrences in that run, once, with the error it most likely meets where the
// program is deployed. The run must end as documented: no crash or hang, nothing left open,
// no line that a failure before it denies, and once msiexec was started, its code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "app/driver.h"
#include "runs_apart.h"

namespace {

using standin::Call;
using testing_support::Fault;
using testing_support::Outcome;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// Each call's most likely failure.
struct LikelyFailure {
  const char* name;
  Call call;
  unsigned error;
};
constexpr LikelyFailure LikelyFailures[] = {
    {"RegOpenKeyExA", Call::RegOpenKeyExA, 2},  // the product uninstalled meanwhile
    {"RegEnumValueA", Call::RegEnumValueA, 1018},  // ERROR_KEY_DELETED: the same
    {"RegQueryValueExA", Call::RegQueryValueExA, 1018},
    {"CreateProcessW", Call::CreateProcessW, 5},  // refused by a scanner or a policy
    {"WaitForSingleObject", Call::WaitForSingleObject, 6},
    {"GetExitCodeProcess", Call::GetExitCodeProcess, 6},
    {"GetModuleFileNameW", Call::GetModuleFileNameW, 8},  // out of memory: nothing else fails it
    {"CreateFileW", Call::CreateFileW, 5},  // a file or folder closed to the account
    {"NtCreateFile", Call::NtCreateFile, 0xC0000043},  // STATUS_SHARING_VIOLATION: the log held
    {"GetFullPathNameW", Call::GetFullPathNameW, 8},
    {"GetTokenInformation", Call::GetTokenInformation, 8},
    {"GetSecurityInfo", Call::GetSecurityInfo, 5},
    {"FileIdInfo", Call::FileIdInfo, 87},  // Windows 7, or a file system without file ids
    {"GetFileInformationByHandle", Call::GetFileInformationByHandle, 1},  // not on that volume
    {"GetFileAttributeTagInfo", Call::GetFileAttributeTagInfo, 1},
    {"GetFileStandardInfo", Call::GetFileStandardInfo, 1},
    {"GetVolumeInformationByHandleW", Call::GetVolumeInformationByHandleW, 1},
    {"GetDriveTypeW", Call::GetDriveTypeW, 0},  // DRIVE_UNKNOWN
    {"ConvertStringSecurityDescriptor", Call::ConvertStringSecurityDescriptor, 8},
    {"WriteFile", Call::WriteFile, 112},  // the disk full
    {"LockFileEx", Call::LockFileEx, 33},  // another run holds the byte
    {"UnlockFileEx", Call::UnlockFileEx, 158},
    {"OpenDescriptionFile", Call::OpenDescriptionFile, 32},  // a scanner holds it
    {"RtlGenRandom", Call::RtlGenRandom, 8},
    {"GetFileAttributesW", Call::GetFileAttributesW, 5},  // a folder that lists to no one
    {"OpenProcessToken", Call::OpenProcessToken, 8},
    {"ConvertSidToStringSidW", Call::ConvertSidToStringSidW, 8},
    {"GetSystemDirectoryW", Call::GetSystemDirectoryW, 8},
    {"GetConsoleProcessList", Call::GetConsoleProcessList, 6},  // no console: started by a service
};
// One for each call, in the order of Call.
constexpr bool InCallOrder() {
  for (size_t at = 0; at < std::size(LikelyFailures); ++at)
    if (static_cast<size_t>(LikelyFailures[at].call) != at) return false;
  return std::size(LikelyFailures) == static_cast<size_t>(Call::Count);
}
static_assert(InCallOrder());

const LikelyFailure& FailureOf(Call call) { return LikelyFailures[static_cast<int>(call)]; }

constexpr char UpgradeCode[] = "A2C3E1B67D4950F4A812C3D5E7F9B041";

void WriteDescription() {
  WriteFile("C:\\pkg\\Quillmore.xml",
            std::string("<UpgradeCode>") + UpgradeCode +
                "</UpgradeCode>\n<DisplayVersion>2.1.0</DisplayVersion>\n");
}

void WriteInstaller() {
  testing_support::WriteScript(testing_support::SystemInstaller, "exit 0");
}

void Install(const char* productCode, const char* version) {
  testing_support::AddInstalledProduct(UpgradeCode, productCode, version);
}

// SYSTEM's first run, its log moved by the log option: the log is made, with a security
// descriptor of its own.
void FreshInstallOverAnOlderOne() {
  standin::SetCurrentDirectoryPath("C:\\work");
  WriteDescription();
  WriteInstaller();
  Install("P1", "2.0.5");
}

// A standard user's run, appending to an earlier run's log.
void NewerInstalled() {
  WriteDescription();
  WriteInstaller();
  WriteFile("temp\\Quillmore.log", "earlier\r\n");
  Install("P1", "2.0.5");
  Install("P3", "3.0.0");
}

// SYSTEM's later run, through the checks of its own log.
void RequestedFoundAndCancelled() {
  WriteDescription();
  WriteInstaller();
  WriteFile("temp\\Quillmore.log", "earlier\r\n");
  standin::SetFileOwner("temp\\Quillmore.log", standin::SystemSid);
  Install("P1", "2.0.5");
  Install("P2", "2.1.0");
}

// SYSTEM's run where another account made the default log and a folder stands at the first
// fresh name: the lines go to a fresh file under a random name.
void LogThatMustFallBack() {
  WriteDescription();
  WriteInstaller();
  setenv("TEMP", "temp/", 1);
  ASSERT_EQ(mkdir("temp", 0700), 0);
  WriteFile("temp/\\Quillmore.log", "");
  standin::SetFileOwner("temp/\\Quillmore.log", standin::StandardUserSid);
  const std::string firstFreshName =
      "temp/\\Quillmore.20150305-090704." + std::to_string(getpid()) + ".log";
  ASSERT_EQ(mkdir(firstFreshName.c_str(), 0700), 0);
  Install("P1", "2.0.5");
}

// Held by a scanner without read sharing, throughout the run.
void DescriptionFileHeld() {
  WriteDescription();
  standin::FailCalls(Call::OpenDescriptionFile, 1, standin::Forever, 32);
}

// A whole run: who runs it, what it finds, and how it ends unfaulted.
struct SweptRun {
  const char* name;
  const char* account;  // SID
  void (*prepare)();     // in the run's empty folder
  DWORD installersCode;  // what msiexec ends with once started
  int exitCode;
  Call held = Call::Count;  // a call that fails at every occurrence all along
  bool logOption = false;   // /l*v C:\logs\setup.log
};

const SweptRun SweptRuns[] = {
    {"fresh install, older installed", standin::SystemSid, FreshInstallOverAnOlderOne, 3010,
     3010, Call::Count, true},
    {"newer installed", standin::StandardUserSid, NewerInstalled, 3010, 0},
    {"requested found, cancelled", standin::SystemSid, RequestedFoundAndCancelled, 1602, 0},
    {"log that must fall back", standin::SystemSid, LogThatMustFallBack, 3010, 3010},
    {"description file held", standin::StandardUserSid, DescriptionFileHeld, 3010, 1,
     Call::OpenDescriptionFile},
};

int RunQuillmoreAs(const SweptRun& run) {
  standin::SetRunningAccount(run.account, false);
  run.prepare();
  if (::testing::Test::HasFatalFailure()) _exit(4);
  standin::ReportExitCodes({run.installersCode});
  using testing_support::CommandLineOf;
  return RunQuillmore(run.logOption ? CommandLineOf({"setup.exe", "/i", "D:\\pkg\\product.msi",
                                                     "/l*v", "C:\\logs\\setup.log"})
                                    : CommandLineOf({"setup.exe", "/i", "D:\\pkg\\product.msi"}));
}

bool StartsWith(const std::string& line, const std::string& start) {
  return line.compare(0, start.size(), start) == 0;
}

// Where the first line from `from` on starts so; the number of lines when none does.
size_t Find(const Lines& lines, const std::string& start, size_t from = 0) {
  while (from < lines.size() && !StartsWith(lines[from], start)) ++from;
  return from;
}

bool Has(const Lines& lines, const std::string& start) {
  return Find(lines, start) < lines.size();
}

constexpr char RequestedFound[] = "Requested version found on this computer.";
constexpr char NewerFound[] = "Newer version found on this computer.";
constexpr char XmlUnreadable[] = "The xml-file cannot be opened";
constexpr char XmlMissing[] = "No XML-file found";
constexpr char NotStarted[] = "Installation process could not be started";
constexpr char NoSystemDirectory[] = "The system directory could not be found";
constexpr char ExitCodeUnread[] = "The exit code of the installation process could not be read";
constexpr char ExitCodeLine[] = "Exit code of installation: ";

// Whether the run ended as documented: its code, and what the process left.
Lines EndProblems(const SweptRun& run, const Outcome& outcome, Call call) {
  if (outcome.signal == SIGALRM) return {"hung"};
  if (outcome.signal != 0) return {"killed by signal " + std::to_string(outcome.signal)};
  Lines problems;
  for (const std::string& object : outcome.leftOpen) problems.push_back("left open: " + object);
  if (outcome.descriptorsLeft != 0)
    problems.push_back(std::to_string(outcome.descriptorsLeft) + " host descriptors left open");
  const Lines& lines = outcome.lines;
  const std::string code = std::to_string(outcome.exitCode);
  const bool notStarted = Has(lines, NotStarted) || Has(lines, NoSystemDirectory);
  if (!outcome.returned) {
    // As documented only before msiexec starts, where no log can be had or a line written.
    if (outcome.exitCode != 1) problems.push_back("the process ended with " + code);
    if (outcome.installerStarted)
      problems.push_back("ended from within a line after msiexec started");
    if (call != Call::WriteFile && Has(lines, testing_support::OpeningBanner))
      problems.push_back("ended from within a line, its log open and writable");
    return problems;
  }
  if (outcome.installerStarted) {
    // Its code as the 1602 rule leaves it; 1603, as documented, where it cannot be read.
    int expected = static_cast<int>(run.installersCode);
    if (expected == 1602 && Has(lines, RequestedFound)) expected = 0;
    if (Has(lines, ExitCodeUnread)) expected = 1603;
    if (outcome.exitCode != expected)
      problems.push_back("msiexec was started, yet the run ended with " + code);
  } else {
    const std::string last = lines.empty() ? "" : lines.back();
    const bool told = (outcome.exitCode == 0 && Has(lines, NewerFound)) ||
                      (outcome.exitCode == 1603 && notStarted) ||
                      (outcome.exitCode == 1 && StartsWith(last, XmlUnreadable)) ||
                      (outcome.exitCode == 2 && StartsWith(last, XmlMissing));
    if (!told) problems.push_back("ended with " + code + ", which its log does not tell");
  }
  const size_t exitLine = Find(lines, ExitCodeLine);
  if (exitLine < lines.size() && lines[exitLine] != ExitCodeLine + code)
    problems.push_back("\"" + lines[exitLine] + "\", yet ended with " + code);
  // A run past the lookup ends its log with the closing banner, unless a line went missing.
  const bool pastLookup = outcome.exitCode == 0 || outcome.installerStarted || notStarted;
  if (pastLookup && call != Call::WriteFile &&
      (lines.size() < 3 || lines[lines.size() - 3] != testing_support::ClosingBanner))
    problems.push_back("no closing banner");
  return problems;
}

// A failure line and a line that it denies: one that must not follow it, or (`next`) not as
// the very next line.
struct Denial {
  const char* failure;
  const char* denied;  // empty: any line
  bool next = false;
};
const Denial Denials[] = {
    {XmlUnreadable, ""},
    {XmlMissing, ""},
    {"Registry path not found: ", "Registry path found: "},
    {"Registry path not found: ", "Following value found: "},
    {"Reading the values of the registry path failed", "Following value found: "},
    {"No version found in registry.", "Found Registry - DisplayVersion: ", true},
    {NotStarted, "Installation process was started"},
    {NoSystemDirectory, "Installation process was started"},
    {NotStarted, "The installation returned 1602"},
    {ExitCodeUnread, "The installation returned 1602"},
};

// A line that concludes something, and the line that must show it before.
struct Conclusion {
  const char* line;
  const char* shownBy;
};
const Conclusion Conclusions[] = {
    {RequestedFound, "Found Registry - DisplayVersion: 2.1.0"},
    {NewerFound, "Found Registry - DisplayVersion: 3.0.0"},
    {"The installation returned 1602", RequestedFound},
    {"Installation process was started", "Installation will be started"},
    {ExitCodeLine, "Installation will be started"},
};

// Whether a line claims what a failure before it denied, or what nothing before it showed.
Lines LineProblems(const Lines& lines) {
  Lines problems;
  for (const Denial& denial : Denials) {
    const size_t failure = Find(lines, denial.failure);
    if (failure == lines.size()) continue;
    const size_t denied = Find(lines, denial.denied, failure + 1);
    if (denied < lines.size() && (!denial.next || denied == failure + 1))
      problems.push_back("\"" + lines[denied] + "\" after \"" + lines[failure] + "\"");
  }
  for (const Conclusion& conclusion : Conclusions) {
    const size_t concluded = Find(lines, conclusion.line);
    if (concluded < lines.size() && Find(lines, conclusion.shownBy) > concluded)
      problems.push_back("\"" + lines[concluded] + "\" without \"" + conclusion.shownBy + '"');
  }
  return problems;
}

Lines ProblemsOf(const SweptRun& run, const Outcome& outcome, Call call) {
  Lines problems = EndProblems(run, outcome, call);
  const Lines more = LineProblems(outcome.lines);
  problems.insert(problems.end(), more.begin(), more.end());
  return problems;
}

// How a run ended, for the tally.
std::string EndOf(const Outcome& outcome) {
  if (outcome.signal != 0) return "killed by signal " + std::to_string(outcome.signal);
  return "exit code " + std::to_string(outcome.exitCode) +
         (outcome.returned ? "" : " from within a line") +
         (outcome.installerStarted ? ", msiexec started" : "");
}

std::string Shown(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n    " + line;
  return text;
}

using FaultSweepTest = testing_support::WholeRunTest;

TEST_F(FaultSweepTest, EveryCallOfAWholeRunFailedInTurn) {
  int injected = 0;
  std::map<std::string, int> ends;
  for (const SweptRun& run : SweptRuns) {
    SCOPED_TRACE(run.name);
    const std::function<int()> runIt = [&run] { return RunQuillmoreAs(run); };
    const std::vector<Outcome> unfaulted =
        testing_support::RunEachApart(runIt, {{Call::Count, 0, 0}});
    ASSERT_EQ(unfaulted.size(), 1u);
    const Outcome& normal = unfaulted.front();
    ASSERT_TRUE(normal.returned) << EndOf(normal);
    ASSERT_EQ(normal.exitCode, run.exitCode) << Shown(normal.lines);
    ASSERT_EQ(ProblemsOf(run, normal, Call::Count), Lines{}) << Shown(normal.lines);

    std::vector<Fault> faults;
    for (const LikelyFailure& failure : LikelyFailures) {
      if (failure.call == run.held) continue;
      for (int nth = 1; nth <= normal.counts[static_cast<int>(failure.call)]; ++nth)
        faults.push_back({failure.call, nth, failure.error});
    }
    const std::vector<Outcome> outcomes = testing_support::RunEachApart(runIt, faults);
    ASSERT_EQ(outcomes.size(), faults.size());
    for (size_t at = 0; at < faults.size(); ++at) {
      const LikelyFailure& failure = FailureOf(faults[at].call);
      ++ends[EndOf(outcomes[at])];
      EXPECT_EQ(ProblemsOf(run, outcomes[at], failure.call), Lines{})
          << failure.name << " failing with " << failure.error << " at its call "
          << faults[at].nth << " of " << normal.counts[static_cast<int>(failure.call)] << "; "
          << EndOf(outcomes[at]) << "; the log:" << Shown(outcomes[at].lines);
    }
    injected += static_cast<int>(faults.size());
  }
  std::printf("%d faults injected, each into a whole run of its own; the runs ended so:\n",
              injected);
  for (const auto& [end, count] : ends) std::printf("%6d  %s\n", count, end.c_str());
}

}  // namespace
