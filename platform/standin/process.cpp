// Processes started for real with the host's process calls.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <cwchar>
#include <string>

#include "../process.h"
#include "faults.h"
#include "handles.h"

// Runs child programs for real and presents them through the Windows process calls. CreateProcessW
// records the call, spawns the program and hands out a process and a thread handle for the one
// pid; waiting and exit code queries then find the process object by its handle and collect its
// end through Reap. The result is kept in that object, because the host reports it only once.
// Tests can inject failures, queue exit codes, set paths and replace real sleeping, and
// ResetProcesses undoes the settings held here.
extern char** environ;

using standin::HandleKind;
using standin::KernelObject;

namespace {

std::vector<standin::CreateProcessRecord> createCalls;
std::deque<DWORD> reportedExitCodes;
std::wstring moduleFileName;
std::wstring systemDirectory = L"C:\\Windows\\system32";
int sleeps = 0;
bool sleepsOnTheTickCount = false;

// A normal exit keeps its code, so 3 stays 3, while a death by signal 9 becomes 0xC0000009. Host
// exit codes end at 255, so none can be mistaken for STILL_ACTIVE (259).
void NoteEnd(KernelObject* process, int status) {
  process->ended = true;
  process->exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                        : 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));
}

bool Reap(KernelObject* process, bool block) {
  // waitpid hands over a child's status once, and the pid may be reused afterwards, so a process
  // known to have ended is not asked about again.
  if (process->ended) return true;
  int status = 0;
  pid_t done;
  // A signal arriving in the parent can interrupt the wait, which says nothing about the child, so
  // the call is repeated.
  do {
    done = waitpid(process->pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == process->pid) NoteEnd(process, status);
  // False means the child is still running or, after a blocking wait, that waitpid failed.
  return process->ended;
}

// As GetModuleFileNameW does from Windows Vista on: a path cut short ends in a zero, the
// whole size is returned and the error says so.
DWORD CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  // The terminating zero needs room as well: five characters in a buffer of 5 are cut to four and
  // return 5 with the error set, while a buffer of 6 takes them whole.
  if (text.size() >= size) {
    std::wmemcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = L'\0';
    standin::SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
    return size;
  }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

namespace standin {

void CloseProcessObject(KernelObject& process) {
  // Blocks until the child ends, so that closing its handle leaves no zombie process behind.
  if (!process.ended) Reap(&process, true);
}

void ResetProcesses() {
  // Empties the whole handle table, files and tokens included, and waits for children that are
  // still running.
  ResetHandles();
  createCalls.clear();
  reportedExitCodes.clear();
  moduleFileName.clear();
  systemDirectory = L"C:\\Windows\\system32";
  sleeps = 0;
  sleepsOnTheTickCount = false;
}

void SetModuleFileName(const std::string& path) { moduleFileName = Utf16Of(path); }
void SetSystemDirectory(const std::string& path) { systemDirectory = Utf16Of(path); }
const std::vector<CreateProcessRecord>& CreateProcessCalls() { return createCalls; }
void ReportExitCodes(const std::vector<DWORD>& codes) {
  // Replaces any codes still queued. GetExitCodeProcess takes one per successful call, in order,
  // whichever process is asked about.
  reportedExitCodes.assign(codes.begin(), codes.end());
}
int SleepCount() { return sleeps; }
void SleepOnTheTickCount() { sleepsOnTheTickCount = true; }

}  // namespace standin

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
  if (applicationName == nullptr || commandLine == nullptr || startupInfo == nullptr ||
      processInformation == nullptr) {
    std::fprintf(stderr, "stand-in CreateProcessW: needs an application name and a command line\n");
    std::abort();
  }
  // Recorded before any failure is decided, so CreateProcessCalls also holds the calls that
  // failed. Of the attributes, environment and directory, only whether each was null is kept.
  createCalls.push_back({applicationName, commandLine, processAttributes == nullptr,
                         threadAttributes == nullptr, environment == nullptr,
                         currentDirectory == nullptr, inheritHandles, creationFlags,
                         *startupInfo});
  unsigned error = 0;
  if (standin::CallFails(standin::Call::CreateProcessW, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  const std::string program = standin::Utf8Of(applicationName);
  std::string text = standin::Utf8Of(commandLine);
  // Checked before the spawn: an exec failure reaches the parent only through memory shared
  // with the child, which Valgrind's plain fork does not share.
  if (access(program.c_str(), X_OK) != 0) {
    // A missing program gives 2 (file not found); any other reason gives 5 (access denied).
    standin::SetLastError(errno == ENOENT ? 2u : 5u);
    return FALSE;
  }
  std::string programArgument = program;
  // The child gets the whole command line unsplit as its one argument after the program name.
  // posix_spawn wants writable strings, hence the local copies.
  char* arguments[] = {programArgument.data(), text.data(), nullptr};
  pid_t pid = 0;
  // The child runs with this process's own environment and current directory; the ones passed in
  // are not applied.
  const int spawned = posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ);
  if (spawned != 0) {
    standin::SetLastError(spawned == ENOENT ? 2u : 5u);
    return FALSE;
  }
  KernelObject process{HandleKind::Process};
  process.pid = pid;
  // Both objects carry the same pid, but only closing the process handle reaps the child. The
  // caller has two handles to close.
  KernelObject thread{HandleKind::Thread};
  thread.pid = pid;
  *processInformation = {standin::OpenHandle(process), standin::OpenHandle(thread),
                         static_cast<DWORD>(pid), static_cast<DWORD>(pid)};
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::WaitForSingleObject, &error)) {
    standin::SetLastError(error);
    return WAIT_FAILED;
  }
  KernelObject* process = standin::ObjectOf(handle, HandleKind::Process);
  if (process == nullptr) {
    standin::SetLastError(6);
    return WAIT_FAILED;
  }
  if (milliseconds == INFINITE) return Reap(process, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
  // Polls every 10 ms and looks before it checks the time, so a wait of 0 still notices an ended
  // process. A wait of 25 looks at 0, 10, 20 and 30 and then times out.
  for (DWORD waited = 0;; waited += 10) {
    if (Reap(process, false)) return WAIT_OBJECT_0;
    if (waited >= milliseconds) return WAIT_TIMEOUT;
    usleep(10000);
  }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetExitCodeProcess, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  KernelObject* known = standin::ObjectOf(process, HandleKind::Process);
  if (known == nullptr || exitCode == nullptr) {
    standin::SetLastError(6);
    return FALSE;
  }
  // Queued codes win over the real one, and the process is not looked at, so it may still be
  // running.
  if (!reportedExitCodes.empty()) {
    *exitCode = reportedExitCodes.front();
    reportedExitCodes.pop_front();
    return TRUE;
  }
  *exitCode = Reap(known, false) ? known->exitCode : STILL_ACTIVE;
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  ++sleeps;
  // In this mode no real time passes; the tick count moves on instead, so loops that measure time
  // with GetTickCount64 still reach their deadline.
  if (sleepsOnTheTickCount)
    standin::AdvanceTickCount(milliseconds);
  else
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  // A short buffer is left untouched and the size needed, zero included, is returned. The default
  // folder has 19 characters: a size of 19 returns 20, and a size of 20 returns 19.
  if (systemDirectory.size() >= size) return static_cast<UINT>(systemDirectory.size() + 1);
  std::wmemcpy(buffer, systemDirectory.c_str(), systemDirectory.size() + 1);
  return static_cast<UINT>(systemDirectory.size());
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetModuleFileNameW, &error)) {
    standin::SetLastError(error);
    return 0;
  }
  if (module != nullptr) {
    std::fprintf(stderr, "stand-in GetModuleFileNameW: only the program's own module\n");
    std::abort();
  }
  // A name set by a test comes first; otherwise the host's link to the running executable gives
  // the path.
  if (!moduleFileName.empty()) return CopyOut(moduleFileName, buffer, size);
  char own[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
  if (length < 0) return 0;
  return CopyOut(standin::Utf16Of(std::string(own, static_cast<size_t>(length))), buffer, size);
}

LPWSTR GetCommandLineW() {
  // Stops the run loudly, so a test cannot pick up the test program's own command line unnoticed.
  std::fprintf(stderr, "stand-in GetCommandLineW: tests give RunQuillmore its command line\n");
  std::abort();
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
