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
#include <set>

#include "faults.h"

extern char** environ;

namespace {

struct StandInHandle {
  bool isProcess;
  pid_t pid;
  bool ended;
  DWORD exitCode;
};

std::set<StandInHandle*> openHandles;
std::vector<standin::CreateProcessRecord> createCalls;
std::deque<DWORD> reportedExitCodes;
std::string moduleFileName;
std::string systemDirectory = "C:\\Windows\\system32";
int sleeps = 0;

StandInHandle* ProcessOf(HANDLE handle) {
  auto* process = static_cast<StandInHandle*>(handle);
  if (openHandles.count(process) == 0 || !process->isProcess) return nullptr;
  return process;
}

void NoteEnd(StandInHandle* process, int status) {
  process->ended = true;
  process->exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                        : 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));
}

bool Reap(StandInHandle* process, bool block) {
  if (process->ended) return true;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(process->pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == process->pid) NoteEnd(process, status);
  return process->ended;
}

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (size == 0) return 0;
  if (text.size() >= size) {
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

namespace standin {

void ResetProcesses() {
  for (StandInHandle* handle : openHandles) {
    if (handle->isProcess) Reap(handle, true);
    delete handle;
  }
  openHandles.clear();
  createCalls.clear();
  reportedExitCodes.clear();
  moduleFileName.clear();
  systemDirectory = "C:\\Windows\\system32";
  sleeps = 0;
}

void SetModuleFileName(const std::string& path) { moduleFileName = path; }
void SetSystemDirectory(const std::string& path) { systemDirectory = path; }
const std::vector<CreateProcessRecord>& CreateProcessCalls() { return createCalls; }
void ReportExitCodes(const std::vector<DWORD>& codes) {
  reportedExitCodes.assign(codes.begin(), codes.end());
}
int OpenHandleCount() { return static_cast<int>(openHandles.size()); }
int SleepCount() { return sleeps; }

}  // namespace standin

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
  if (applicationName == nullptr || commandLine == nullptr || startupInfo == nullptr ||
      processInformation == nullptr) {
    std::fprintf(stderr, "stand-in CreateProcessA: needs an application name and a command line\n");
    std::abort();
  }
  createCalls.push_back({applicationName, commandLine, processAttributes == nullptr,
                         threadAttributes == nullptr, environment == nullptr,
                         currentDirectory == nullptr, inheritHandles, creationFlags,
                         *startupInfo});
  unsigned error = 0;
  if (standin::CallFails(standin::Call::CreateProcessA, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  // Checked before the spawn: an exec failure reaches the parent only through memory shared
  // with the child, which Valgrind's plain fork does not share.
  if (access(applicationName, X_OK) != 0) {
    standin::SetLastError(errno == ENOENT ? 2u : 5u);
    return FALSE;
  }
  char* arguments[] = {const_cast<char*>(applicationName), commandLine, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, applicationName, nullptr, nullptr, arguments, environ);
  if (spawned != 0) {
    standin::SetLastError(spawned == ENOENT ? 2u : 5u);
    return FALSE;
  }
  auto* process = new StandInHandle{true, pid, false, 0};
  auto* thread = new StandInHandle{false, pid, false, 0};
  openHandles.insert(process);
  openHandles.insert(thread);
  *processInformation = {process, thread, static_cast<DWORD>(pid), static_cast<DWORD>(pid)};
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::WaitForSingleObject, &error)) {
    standin::SetLastError(error);
    return WAIT_FAILED;
  }
  StandInHandle* process = ProcessOf(handle);
  if (process == nullptr) {
    standin::SetLastError(6);
    return WAIT_FAILED;
  }
  if (milliseconds == INFINITE) return Reap(process, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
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
  StandInHandle* known = ProcessOf(process);
  if (known == nullptr || exitCode == nullptr) {
    standin::SetLastError(6);
    return FALSE;
  }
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
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

BOOL CloseHandle(HANDLE handle) {
  auto* known = static_cast<StandInHandle*>(handle);
  if (openHandles.erase(known) == 0) {
    standin::SetLastError(6);
    return FALSE;
  }
  // A process handle closed before its end leaves no zombie behind.
  if (known->isProcess && !known->ended) Reap(known, true);
  delete known;
  return TRUE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  if (systemDirectory.size() >= size) return static_cast<UINT>(systemDirectory.size() + 1);
  std::memcpy(buffer, systemDirectory.c_str(), systemDirectory.size() + 1);
  return static_cast<UINT>(systemDirectory.size());
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetModuleFileNameA, &error)) {
    standin::SetLastError(error);
    return 0;
  }
  if (module != nullptr) {
    std::fprintf(stderr, "stand-in GetModuleFileNameA: only the program's own module\n");
    std::abort();
  }
  if (!moduleFileName.empty()) return CopyOut(moduleFileName, buffer, size);
  char own[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
  if (length < 0) return 0;
  return CopyOut(std::string(own, static_cast<size_t>(length)), buffer, size);
}
