/* Times whole runs of Windows programs from inside Windows, as a deployment system sees them:
   one CreateProcess and the wait for the process's end. The runs of a plan are interleaved,
   so load from elsewhere on the machine falls on every case alike.

   Usage: runner.exe PLAN-FILE ROUNDS

   Plan file lines (a CR before the LF is dropped); each case starts with its name:
     case=NAME           a name without blanks
     program=PATH        lpApplicationName
     cmdline=TEXT        lpCommandLine, exact
     env=NAME=VALUE      set in this process's environment before each start of the case;
                         the child inherits it (and so does every later case)

   Every round runs every case once; each round starts one case further on, so no case
   always runs right after the same other one.

   Output, one line per run: "NAME ROUND MICROSECONDS 0xEXITCODE". A case that cannot be
   started prints "start-error NAME N" and ends the runner with status 3. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MaxCases 32
#define MaxSettings 8

typedef struct {
  const char* name;
  const char* program;
  const char* commandLine;
  char* settings[MaxSettings];
  int settingCount;
} Case;

static char* ReadWholeFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  char* text = NULL;
  long size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (size >= 0 && fseek(file, 0, SEEK_SET) == 0) text = malloc((size_t)size + 1);
  if (text != NULL && fread(text, 1, (size_t)size, file) != (size_t)size) {
    free(text);
    text = NULL;
  }
  if (text != NULL) text[size] = '\0';
  fclose(file);
  return text;
}

static int ParsePlan(char* text, Case* cases, int* count) {
  *count = 0;
  Case* current = NULL;
  for (char* line = text; line != NULL && *line != '\0';) {
    char* next = strchr(line, '\n');
    if (next != NULL) *next++ = '\0';
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    if (strncmp(line, "case=", 5) == 0) {
      if (*count == MaxCases) return 0;
      current = &cases[(*count)++];
      memset(current, 0, sizeof *current);
      current->name = line + 5;
    } else if (current == NULL && *line != '\0') {
      fprintf(stderr, "runner: a plan starts with case=\n");
      return 0;
    } else if (strncmp(line, "program=", 8) == 0) {
      current->program = line + 8;
    } else if (strncmp(line, "cmdline=", 8) == 0) {
      current->commandLine = line + 8;
    } else if (strncmp(line, "env=", 4) == 0 && strchr(line + 4, '=') != NULL) {
      if (current->settingCount == MaxSettings) return 0;
      current->settings[current->settingCount++] = line + 4;
    } else if (*line != '\0') {
      fprintf(stderr, "runner: unknown plan line: %s\n", line);
      return 0;
    }
    line = next;
  }
  for (int i = 0; i < *count; ++i) {
    if (cases[i].program == NULL || cases[i].commandLine == NULL) {
      fprintf(stderr, "runner: case %s lacks program= or cmdline=\n", cases[i].name);
      return 0;
    }
  }
  return *count > 0;
}

static int ApplySettings(const Case* run) {
  for (int i = 0; i < run->settingCount; ++i) {
    char* equals = strchr(run->settings[i], '=');
    *equals = '\0';
    BOOL set = SetEnvironmentVariableA(run->settings[i], equals + 1);
    *equals = '=';
    if (!set) return 0;
  }
  return 1;
}

/* One start and wait; the time in microseconds, or -1 with the error in *error. */
static double TimeOneRun(const Case* run, DWORD* exitCode, DWORD* error) {
  /* CreateProcessA may write into the command line. */
  char* commandLine = _strdup(run->commandLine);
  if (commandLine == NULL) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return -1;
  }
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(run->program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                      &process)) {
    *error = GetLastError();
    free(commandLine);
    return -1;
  }
  double elapsed = -1;
  *error = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0) {
    *error = GetLastError();
  } else {
    QueryPerformanceCounter(&end);
    elapsed = (double)(end.QuadPart - start.QuadPart) * 1e6 / (double)frequency.QuadPart;
    if (!GetExitCodeProcess(process.hProcess, exitCode)) {
      *error = GetLastError();
      elapsed = -1;
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  free(commandLine);
  return elapsed;
}

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[2]) < 1) {
    fprintf(stderr, "usage: runner PLAN-FILE ROUNDS\n");
    return 2;
  }
  char* text = ReadWholeFile(argv[1]);
  if (text == NULL) {
    fprintf(stderr, "runner: cannot read %s\n", argv[1]);
    return 2;
  }
  static Case cases[MaxCases];
  int count = 0;
  int status = 2;
  if (!ParsePlan(text, cases, &count)) goto done;
  const int rounds = atoi(argv[2]);
  status = 0;
  for (int round = 0; round < rounds && status == 0; ++round) {
    for (int step = 0; step < count && status == 0; ++step) {
      const Case* run = &cases[(round + step) % count];
      DWORD exitCode = 0, error = 0;
      double elapsed = -1;
      if (ApplySettings(run)) {
        elapsed = TimeOneRun(run, &exitCode, &error);
      } else {
        error = GetLastError();
      }
      if (elapsed < 0) {
        printf("start-error %s %lu\n", run->name, error);
        status = 3;
      } else {
        printf("%s %d %.0f 0x%08lX\n", run->name, round, elapsed, exitCode);
      }
      fflush(stdout);
    }
  }

done:
  free(text);
  return status;
}
