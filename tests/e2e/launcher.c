/* Starts a program exactly as a case file describes and prints its exit code in all
   32 bits: a Unix exit status would keep only the low 8.

   Usage: launcher.exe CASE-FILE

   Case file lines (a CR before the LF is dropped). The file is text in the ANSI code page,
   turned into UTF-16 as CreateProcessA would turn it, unless it starts with the byte order
   mark FF FE: then it is UTF-16LE, for text the code page cannot hold, taken unit by unit
   (a surrogate without its partner included).
     program=PATH        lpApplicationName; absent or empty gives NULL
     cmdline=TEXT        lpCommandLine, exact; "cmdline=" alone gives an empty text
     cwd=DIR             lpCurrentDirectory; absent gives NULL
     env=NAME=VALUE      set in the child's environment
     unset=NAME          removed from the child's environment
     copies=N            starts N copies (1 to 64) at once: all created suspended, then
                         resumed together, so that their runs overlap as far as they can
     each=NAME=VALUE     set for some copies only: copy i gets the (i mod n)th of the n
                         `each` lines, so copies can differ in one variable
     plant=DIR           before the one copy runs (started suspended to learn its process
                         ID), a folder in DIR at each name its fresh run log could get first,
                         Quillmore.<YYYYMMDD-HHMMSS>.<pid>.log, for this second and the next 30
     hold=PATH           the file held open without any sharing from before the copies start,
                         as a virus scanner or a download holds one, until hold-ms have passed
                         or every copy has ended
     hold-ms=N           how long, in milliseconds

   Output: "exit=0x%08lX" for each copy once all have ended, then with hold=
   "elapsed-ms=N", the time from the start of the first copy to the end of the last; or
   "start-error=N" (or "resume-error=N", "hold-error=N") when one could not be started (exit
   status 3). */
#include <windows.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef struct {
  char* bytes;
  size_t length;
  size_t capacity;
} Buffer;

static int Append(Buffer* buffer, const void* bytes, size_t count) {
  if (buffer->length + count > buffer->capacity) {
    size_t capacity = buffer->capacity ? buffer->capacity : 256;
    while (buffer->length + count > capacity) capacity *= 2;
    char* grown = realloc(buffer->bytes, capacity);
    if (grown == NULL) return 0;
    buffer->bytes = grown;
    buffer->capacity = capacity;
  }
  memcpy(buffer->bytes + buffer->length, bytes, count);
  buffer->length += count;
  return 1;
}

static int AppendWide(Buffer* buffer, const wchar_t* text, size_t count) {
  return Append(buffer, text, count * sizeof(wchar_t));
}

static int ReadWholeFile(const char* path, Buffer* content) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  char chunk[4096];
  size_t count;
  int ok = 1;
  while (ok && (count = fread(chunk, 1, sizeof chunk, file)) > 0)
    ok = Append(content, chunk, count);
  fclose(file);
  return ok;
}

/* The case file as zero-terminated UTF-16, or NULL. */
static wchar_t* CaseText(const Buffer* file) {
  const char* bytes = file->bytes;
  size_t count;
  int wide = file->length >= 2 && memcmp(bytes, "\xFF\xFE", 2) == 0;
  if (wide) {
    if (file->length % 2 != 0) return NULL;
    count = file->length / 2 - 1;
  } else {
    if (file->length > INT_MAX) return NULL;
    count = file->length ? (size_t)MultiByteToWideChar(CP_ACP, 0, bytes, (int)file->length,
                                                       NULL, 0) : 0;
    if (file->length && count == 0) return NULL;
  }
  wchar_t* text = malloc((count + 1) * sizeof(wchar_t));
  if (text == NULL) return NULL;
  if (wide)
    memcpy(text, bytes + 2, count * sizeof(wchar_t));
  else if (count)
    MultiByteToWideChar(CP_ACP, 0, bytes, (int)file->length, text, (int)count);
  text[count] = L'\0';
  return text;
}

static size_t NameLength(const wchar_t* entry) {
  /* Entries such as "=C:=C:\dir" keep their leading '=' in the name. */
  const wchar_t* equals = wcschr(entry + 1, L'=');
  return equals ? (size_t)(equals - entry) : wcslen(entry);
}

static int SameName(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
  return aLength == bLength && _wcsnicmp(a, b, aLength) == 0;
}

#define MaxChanges 64
#define MaxCopies 64

typedef struct {
  const wchar_t* program;
  const wchar_t* commandLine;
  const wchar_t* directory;
  const wchar_t* set[MaxChanges];
  int setCount;
  const wchar_t* unset[MaxChanges];
  int unsetCount;
  const wchar_t* each[MaxChanges];
  int eachCount;
  int copies;
  const wchar_t* plant;
  const wchar_t* hold;
  DWORD holdMilliseconds;
} Case;

static const wchar_t* After(const wchar_t* line, const wchar_t* key) {
  size_t length = wcslen(key);
  return wcsncmp(line, key, length) == 0 ? line + length : NULL;
}

static int ParseCase(wchar_t* text, Case* parsed) {
  memset(parsed, 0, sizeof *parsed);
  parsed->copies = 1;
  wchar_t* line = text;
  while (line != NULL && *line != L'\0') {
    wchar_t* next = wcschr(line, L'\n');
    if (next != NULL) *next++ = L'\0';
    size_t length = wcslen(line);
    if (length > 0 && line[length - 1] == L'\r') line[length - 1] = L'\0';
    const wchar_t* value;
    if ((value = After(line, L"program=")) != NULL) {
      parsed->program = value;
    } else if ((value = After(line, L"cmdline=")) != NULL) {
      parsed->commandLine = value;
    } else if ((value = After(line, L"cwd=")) != NULL) {
      parsed->directory = value;
    } else if ((value = After(line, L"env=")) != NULL) {
      if (parsed->setCount == MaxChanges) return 0;
      parsed->set[parsed->setCount++] = value;
    } else if ((value = After(line, L"unset=")) != NULL) {
      if (parsed->unsetCount == MaxChanges) return 0;
      parsed->unset[parsed->unsetCount++] = value;
    } else if ((value = After(line, L"each=")) != NULL) {
      if (parsed->eachCount == MaxChanges) return 0;
      parsed->each[parsed->eachCount++] = value;
    } else if ((value = After(line, L"plant=")) != NULL) {
      parsed->plant = value;
    } else if ((value = After(line, L"hold=")) != NULL) {
      parsed->hold = value;
    } else if ((value = After(line, L"hold-ms=")) != NULL) {
      parsed->holdMilliseconds = (DWORD)_wtoi(value);
    } else if ((value = After(line, L"copies=")) != NULL) {
      parsed->copies = _wtoi(value);
      if (parsed->copies < 1 || parsed->copies > MaxCopies) return 0;
    } else if (*line != L'\0') {
      fwprintf(stderr, L"launcher: unknown case line: %ls\n", line);
      return 0;
    }
    line = next;
  }
  return 1;
}

/* Folders at the first fresh names of the process `processId` for the coming seconds. */
static int PlantFreshNames(const wchar_t* directory, DWORD processId) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER start = {{now.dwLowDateTime, now.dwHighDateTime}};
  for (int second = 0; second <= 30; ++second) {
    ULARGE_INTEGER at = start;
    at.QuadPart += (ULONGLONG)second * 10000000;
    FILETIME utc = {at.LowPart, at.HighPart};
    FILETIME local;
    SYSTEMTIME time;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return 0;
    wchar_t path[MAX_PATH];
    _snwprintf(path, MAX_PATH, L"%ls\\Quillmore.%04u%02u%02u-%02u%02u%02u.%lu.log", directory,
               time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
               processId);
    path[MAX_PATH - 1] = L'\0';
    if (!CreateDirectoryW(path, NULL) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  }
  return 1;
}

/* This process's environment, minus every name the case sets or unsets, plus the case's
   settings and `extra` (NULL: none); double-zero terminated. */
static int BuildEnvironment(const Case* parsed, const wchar_t* extra, Buffer* block) {
  wchar_t* own = GetEnvironmentStringsW();
  if (own == NULL) return 0;
  int ok = 1;
  for (const wchar_t* entry = own; ok && *entry != L'\0'; entry += wcslen(entry) + 1) {
    size_t nameLength = NameLength(entry);
    int dropped = 0;
    for (int i = 0; i < parsed->setCount && !dropped; ++i)
      dropped = SameName(entry, nameLength, parsed->set[i], NameLength(parsed->set[i]));
    for (int i = 0; i < parsed->unsetCount && !dropped; ++i)
      dropped = SameName(entry, nameLength, parsed->unset[i], wcslen(parsed->unset[i]));
    if (extra != NULL && !dropped) dropped = SameName(entry, nameLength, extra, NameLength(extra));
    if (!dropped) ok = AppendWide(block, entry, wcslen(entry) + 1);
  }
  FreeEnvironmentStringsW(own);
  for (int i = 0; ok && i < parsed->setCount; ++i)
    ok = AppendWide(block, parsed->set[i], wcslen(parsed->set[i]) + 1);
  if (ok && extra != NULL) ok = AppendWide(block, extra, wcslen(extra) + 1);
  return ok && AppendWide(block, L"", 1);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: launcher CASE-FILE\n");
    return 2;
  }
  Buffer file = {0};
  if (!ReadWholeFile(argv[1], &file)) {
    fprintf(stderr, "launcher: cannot read %s\n", argv[1]);
    free(file.bytes);
    return 2;
  }
  wchar_t* text = CaseText(&file);
  free(file.bytes);
  if (text == NULL) {
    fprintf(stderr, "launcher: %s is not text in its encoding\n", argv[1]);
    return 2;
  }
  Case parsed;
  Buffer environment = {0};
  wchar_t* commandLine = NULL;
  PROCESS_INFORMATION processes[MaxCopies];
  int started = 0;
  int running = 0;
  int status = 2;
  HANDLE held = INVALID_HANDLE_VALUE;
  ULONGLONG since = 0;
  if (!ParseCase(text, &parsed)) goto done;
  if (parsed.hold != NULL) {
    held = CreateFileW(parsed.hold, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       NULL);
    if (held == INVALID_HANDLE_VALUE) {
      printf("hold-error=%lu\n", GetLastError());
      status = 3;
      goto done;
    }
  }
  since = GetTickCount64();

  const wchar_t* program = parsed.program && *parsed.program ? parsed.program : NULL;
  for (; started < parsed.copies; ++started) {
    if (parsed.commandLine != NULL) {
      /* CreateProcessW may write into the command line: each copy gets a fresh one. */
      free(commandLine);
      commandLine = _wcsdup(parsed.commandLine);
      if (commandLine == NULL) goto done;
    }
    environment.length = 0;
    if (!BuildEnvironment(&parsed, parsed.eachCount ? parsed.each[started % parsed.eachCount]
                                                    : NULL, &environment))
      goto done;
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    const int suspended = parsed.copies > 1 || parsed.plant != NULL;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | (suspended ? CREATE_SUSPENDED : 0);
    if (!CreateProcessW(program, commandLine, NULL, NULL, FALSE, flags, environment.bytes,
                        parsed.directory, &startup, &processes[started])) {
      printf("start-error=%lu\n", GetLastError());
      status = 3;
      goto done;
    }
  }
  if (parsed.plant != NULL && !PlantFreshNames(parsed.plant, processes[0].dwProcessId)) {
    printf("plant-error=%lu\n", GetLastError());
    status = 3;
    goto done;
  }
  for (int i = 0; (parsed.copies > 1 || parsed.plant != NULL) && i < started; ++i) {
    if (ResumeThread(processes[i].hThread) == (DWORD)-1) {
      printf("resume-error=%lu\n", GetLastError());
      status = 3;
      goto done;
    }
  }
  running = 1;
  status = 0;
  if (held != INVALID_HANDLE_VALUE) {
    /* Let go once the time is up, or earlier when the runs end before it. */
    ULONGLONG passed = GetTickCount64() - since;
    DWORD left = passed < parsed.holdMilliseconds ? (DWORD)(parsed.holdMilliseconds - passed) : 0;
    for (int i = 0; i < started; ++i) {
      ULONGLONG before = GetTickCount64();
      if (WaitForSingleObject(processes[i].hProcess, left) == WAIT_TIMEOUT) break;
      ULONGLONG waited = GetTickCount64() - before;
      left = waited < left ? (DWORD)(left - waited) : 0;
    }
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  }
  for (int i = 0; i < started; ++i) {
    WaitForSingleObject(processes[i].hProcess, INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(processes[i].hProcess, &exitCode)) {
      printf("exit=0x%08lX\n", exitCode);
    } else {
      printf("exit-code-error=%lu\n", GetLastError());
      status = 3;
    }
  }
  if (parsed.hold != NULL) printf("elapsed-ms=%llu\n", GetTickCount64() - since);

done:
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  for (int i = 0; i < started; ++i) {
    /* Copies left suspended by a failed start are ended, not left behind. */
    if (!running) TerminateProcess(processes[i].hProcess, 1);
    CloseHandle(processes[i].hThread);
    CloseHandle(processes[i].hProcess);
  }
  fflush(stdout);
  free(commandLine);
  free(environment.bytes);
  free(text);
  return status;
}
