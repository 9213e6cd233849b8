#include "runs_apart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "../support/test_support.h"
#include "log/run_log.h"

namespace testing_support {
namespace {

using standin::Call;

int reportPipe = -1;

// What a child tells its parent: a record for each run, ended by "end".
void Report(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t written = write(reportPipe, text.data() + at, text.size() - at);
    if (written <= 0) return;
    at += static_cast<size_t>(written);
  }
}

// On the way out from within a line, all that can be told; the parent reads the exit status.
void ReportExitFromWithin() {
  Report("exited " + std::to_string(standin::StartedProcessCount()) + "\nend\n");
}

std::string FolderOf(size_t fault) { return "fault" + std::to_string(fault); }

// The platform as WholeRunTest leaves it.
void StartAfresh() {
  ResetPlatform();
  standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
  standin::SetModuleFileName("C:\\pkg\\Quillmore.exe");
  standin::SetSystemDirectory("system");
  setenv("TEMP", "temp", 1);
  LogFilePath.clear();
}

// In the child: the faults from `first` on, one run after the other, until one ends the
// process.
[[noreturn]] void RunInChild(const std::function<int()>& run, const std::vector<Fault>& faults,
                             size_t first) {
  std::atexit(ReportExitFromWithin);
  for (size_t at = first; at < faults.size(); ++at) {
    alarm(HangSeconds);
    StartAfresh();
    const std::string folder = FolderOf(at);
    if (mkdir(folder.c_str(), 0700) != 0 || chdir(folder.c_str()) != 0) _exit(3);
    const int descriptors = OpenDescriptorCount();
    if (faults[at].call != Call::Count)
      standin::FailCalls(faults[at].call, faults[at].nth, 1, faults[at].error);
    const int exitCode = run();
    std::ostringstream report;
    report << "returned " << exitCode << ' ' << standin::StartedProcessCount() << ' '
           << OpenDescriptorCount() - descriptors;
    for (int call = 0; call < static_cast<int>(Call::Count); ++call)
      report << ' ' << standin::CallCount(static_cast<Call>(call));
    report << '\n';
    for (const std::string& object : standin::OpenObjects()) report << object << '\n';
    Report(report.str() + "end\n");
    if (chdir("..") != 0) _exit(3);
  }
  _exit(0);
}

// One run's record, up to its "end".
Outcome OutcomeOf(std::istream& report) {
  Outcome outcome;
  std::string kind;
  int started = 0;
  report >> kind;
  if (kind == "returned") {
    outcome.returned = true;
    report >> outcome.exitCode >> started >> outcome.descriptorsLeft;
    for (int& count : outcome.counts) report >> count;
  } else {
    report >> started;
  }
  outcome.installerStarted = started != 0;
  std::string object;
  std::getline(report, object);
  while (std::getline(report, object) && object != "end") outcome.leftOpen.push_back(object);
  return outcome;
}

// Runs faults from `first` on in a child; appends their outcomes, the last one's end told by
// the child's status.
void RunFrom(const std::function<int()>& run, const std::vector<Fault>& faults,
             std::vector<Outcome>& outcomes) {
  int ends[2];
  if (pipe(ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    reportPipe = ends[1];
    RunInChild(run, faults, outcomes.size());
  }
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "no child process";
    return;
  }
  std::istringstream report(text);
  while (report >> std::ws && !report.eof()) outcomes.push_back(OutcomeOf(report));
  if (WIFSIGNALED(status)) {
    outcomes.emplace_back();
    outcomes.back().signal = WTERMSIG(status);
  } else if (!outcomes.empty() && !outcomes.back().returned) {
    outcomes.back().exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}

// The lines of the log file that holds the run's opening banner; none where the run ended
// before it.
std::vector<std::string> RunLogLinesIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
    std::vector<std::string> lines = LogLines(entry.path().string());
    if (std::find(lines.begin(), lines.end(), OpeningBanner) != lines.end()) return lines;
  }
  return {};
}

}  // namespace

std::vector<Outcome> RunEachApart(const std::function<int()>& run,
                                  const std::vector<Fault>& faults) {
  std::vector<Outcome> outcomes;
  while (outcomes.size() < faults.size()) {
    const size_t before = outcomes.size();
    RunFrom(run, faults, outcomes);
    // A child that told nothing of its first run would be started again for ever.
    if (outcomes.size() == before) {
      ADD_FAILURE() << "the child of run " << before << " told nothing";
      break;
    }
  }
  for (size_t at = 0; at < outcomes.size(); ++at) {
    outcomes[at].lines = RunLogLinesIn(FolderOf(at));
    std::filesystem::remove_all(FolderOf(at));
  }
  return outcomes;
}

}  // namespace testing_support
