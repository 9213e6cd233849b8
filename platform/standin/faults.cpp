#include "faults.h"

#include <map>

namespace standin {
namespace {

struct CallState {
  int calls = 0;
  int failFrom = 0;  // call number of the first failing call; 0 for none
  int failCount = 0;
  unsigned error = 0;
  std::map<int, std::function<void()>> hooks;
};

CallState states[static_cast<int>(Call::Count)];
unsigned lastError = 0;

CallState& StateOf(Call call) { return states[static_cast<int>(call)]; }

}  // namespace

void FailCalls(Call call, int nth, int count, unsigned error) {
  CallState& state = StateOf(call);
  // After 2 calls, nth 1 and count 2 make calls 3 and 4 fail.
  state.failFrom = state.calls + nth;
  state.failCount = count;
  state.error = error;
}

void BeforeCall(Call call, int nth, std::function<void()> action) {
  CallState& state = StateOf(call);
  state.hooks[state.calls + nth] = std::move(action);
}

int CallCount(Call call) { return StateOf(call).calls; }

bool CallFails(Call call, unsigned* error) {
  CallState& state = StateOf(call);
  const int number = ++state.calls;
  auto hook = state.hooks.find(number);
  if (hook != state.hooks.end()) {
    // Moved out and erased before it runs, so a hook may set another or make the same call.
    auto action = std::move(hook->second);
    state.hooks.erase(hook);
    action();
  }
  const bool fails = state.failFrom != 0 && number >= state.failFrom &&
                     (state.failCount == Forever || number < state.failFrom + state.failCount);
  if (fails) *error = state.error;
  return fails;
}

void SetLastError(unsigned error) { lastError = error; }

void ResetFaults() {
  for (CallState& state : states) state = CallState{};
  lastError = 0;
}

void Reset() {
  ResetFaults();
  ResetRegistry();
  ResetProcesses();
  ResetMisc();
  ResetFiles();
  ResetText();
  ResetSecurity();
  ResetRandom();
}

}  // namespace standin

DWORD GetLastError() { return standin::lastError; }
