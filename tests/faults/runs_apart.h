#pragma once
// Whole runs, each with one call failing, in child processes: the program may end the process
// from within a line, and a run that crashes or hangs must not take the test with it.
#include <functional>
#include <string>
#include <vector>

#include "platform/standin/control.h"

namespace testing_support {

// A call failing once, at its nth occurrence in the run (counted from the run's start), with
// `error`; Call::Count for a run without a fault.
struct Fault {
  standin::Call call;
  int nth;
  unsigned error;
};

// How a run ended, and what it left.
struct Outcome {
  bool returned = false;  // the run returned; else the process ended within it
  int exitCode = 0;       // what the run returned, or the process's exit status
  int signal = 0;         // the process was killed: a crash, or SIGALRM for a hang
  bool installerStarted = false;
  int descriptorsLeft = 0;           // host file descriptors more than before the run
  std::vector<std::string> leftOpen;  // handles and registry keys (standin::OpenObjects)
  int counts[static_cast<int>(standin::Call::Count)] = {};  // calls made, by kind
  std::vector<std::string> lines;  // of the log file with the run's opening banner (LogLines)
};

// A run not ended by then hangs: whole runs take milliseconds, under Valgrind too.
inline constexpr unsigned HangSeconds = 20;

// `run` once for each fault, in an empty folder of its own made the working directory, with
// the platform as WholeRunTest leaves it: `run` prepares what it needs and returns the exit
// code of RunQuillmore. Runs that return share a child process, so that only a run that ends
// its process costs one. The outcomes in the order of the faults.
std::vector<Outcome> RunEachApart(const std::function<int()>& run,
                                  const std::vector<Fault>& faults);

}  // namespace testing_support
