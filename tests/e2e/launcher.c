/* Starts one program exactly as a case file describes and prints its exit code in all
   32 bits: a Unix exit status would keep only the low 8.

   Usage: launcher.exe CASE-FILE

   Case file lines (bytes taken as they stand, a CR before the LF is dropped):
     program=PATH        lpApplicationName; absent or empty gives NULL
     cmdline=TEXT        lpCommandLine, exact; "cmdline=" alone gives an empty text
     cwd=DIR             lpCurrentDirectory; absent gives NULL
     env=NAME=VALUE      set in the child's environment
     unset=NAME          removed from the child's environment

   Output: "exit=0x%08lX" once the child has ended, or "start-error=N" when it could not be
   started (exit status 3). */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  char* text;
  size_t length;
  size_t capacity;
} Buffer;

static int Append(Buffer* buffer, const char* bytes, size_t count) {
  if (buffer->length + count + 1 > buffer->capacity) {
    size_t capacity = buffer->capacity ? buffer->capacity : 256;
    while (buffer->length + count + 1 > capacity) capacity *= 2;
    char* grown = realloc(buffer->text, capacity);
    if (grown == NULL) return 0;
    buffer->text = grown;
    buffer->capacity = capacity;
  }
  memcpy(buffer->text + buffer->length, bytes, count);
  buffer->length += count;
  buffer->text[buffer->length] = '\0';
  return 1;
}

static char* ReadWholeFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  Buffer content = {0};
  char chunk[4096];
  size_t count;
  int ok = 1;
  while (ok && (count = fread(chunk, 1, sizeof chunk, file)) > 0)
    ok = Append(&content, chunk, count);
  fclose(file);
  if (ok && content.text == NULL) ok = Append(&content, "", 0);
  if (!ok) {
    free(content.text);
    return NULL;
  }
  return content.text;
}

static size_t NameLength(const char* entry) {
  /* Entries such as "=C:=C:\dir" keep their leading '=' in the name. */
  const char* equals = strchr(entry + 1, '=');
  return equals ? (size_t)(equals - entry) : strlen(entry);
}

static int SameName(const char* a, size_t aLength, const char* b, size_t bLength) {
  return aLength == bLength && _strnicmp(a, b, aLength) == 0;
}

#define MaxChanges 64

typedef struct {
  const char* program;
  const char* commandLine;
  const char* directory;
  const char* set[MaxChanges];
  int setCount;
  const char* unset[MaxChanges];
  int unsetCount;
} Case;

static int ParseCase(char* text, Case* parsed) {
  memset(parsed, 0, sizeof *parsed);
  char* line = text;
  while (line != NULL && *line != '\0') {
    char* next = strchr(line, '\n');
    if (next != NULL) *next++ = '\0';
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    if (strncmp(line, "program=", 8) == 0) {
      parsed->program = line + 8;
    } else if (strncmp(line, "cmdline=", 8) == 0) {
      parsed->commandLine = line + 8;
    } else if (strncmp(line, "cwd=", 4) == 0) {
      parsed->directory = line + 4;
    } else if (strncmp(line, "env=", 4) == 0) {
      if (parsed->setCount == MaxChanges) return 0;
      parsed->set[parsed->setCount++] = line + 4;
    } else if (strncmp(line, "unset=", 6) == 0) {
      if (parsed->unsetCount == MaxChanges) return 0;
      parsed->unset[parsed->unsetCount++] = line + 6;
    } else if (*line != '\0') {
      fprintf(stderr, "launcher: unknown case line: %s\n", line);
      return 0;
    }
    line = next;
  }
  return 1;
}

/* This process's environment, minus every name the case sets or unsets, plus the case's
   settings; double-zero terminated. */
static int BuildEnvironment(const Case* parsed, Buffer* block) {
  char* own = GetEnvironmentStringsA();
  if (own == NULL) return 0;
  int ok = 1;
  for (const char* entry = own; ok && *entry != '\0'; entry += strlen(entry) + 1) {
    size_t nameLength = NameLength(entry);
    int dropped = 0;
    for (int i = 0; i < parsed->setCount && !dropped; ++i)
      dropped = SameName(entry, nameLength, parsed->set[i], NameLength(parsed->set[i]));
    for (int i = 0; i < parsed->unsetCount && !dropped; ++i)
      dropped = SameName(entry, nameLength, parsed->unset[i], strlen(parsed->unset[i]));
    if (!dropped) ok = Append(block, entry, strlen(entry) + 1);
  }
  FreeEnvironmentStringsA(own);
  for (int i = 0; ok && i < parsed->setCount; ++i)
    ok = Append(block, parsed->set[i], strlen(parsed->set[i]) + 1);
  return ok && Append(block, "", 1);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: launcher CASE-FILE\n");
    return 2;
  }
  char* text = ReadWholeFile(argv[1]);
  if (text == NULL) {
    fprintf(stderr, "launcher: cannot read %s\n", argv[1]);
    return 2;
  }
  Case parsed;
  Buffer environment = {0};
  char* commandLine = NULL;
  int status = 2;
  if (!ParseCase(text, &parsed) || !BuildEnvironment(&parsed, &environment)) goto done;
  if (parsed.commandLine != NULL) {
    /* CreateProcessA may write into the command line. */
    commandLine = _strdup(parsed.commandLine);
    if (commandLine == NULL) goto done;
  }

  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  memset(&process, 0, sizeof process);
  const char* program = parsed.program && *parsed.program ? parsed.program : NULL;
  if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, environment.text,
                      parsed.directory, &startup, &process)) {
    printf("start-error=%lu\n", GetLastError());
    status = 3;
    goto done;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process.hProcess, &exitCode)) {
    printf("exit=0x%08lX\n", exitCode);
    status = 0;
  } else {
    printf("exit-code-error=%lu\n", GetLastError());
    status = 3;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

done:
  fflush(stdout);
  free(commandLine);
  free(environment.text);
  free(text);
  return status;
}
