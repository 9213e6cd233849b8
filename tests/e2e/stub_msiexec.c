/* A stand-in installer for the end-to-end tests. The tests copy it over the prefix's
   system msiexec.exe (and plant copies elsewhere to show those never run).

   Everything it does is steered by files in the directory named by the environment
   variable QUILLMORE_STUB_DIR, which the program under test passes on to its child:
     commands.txt   gets the command line it received appended, in the ANSI code page, then LF
     commands.utf16 gets the command line it received appended as the UTF-16LE units it is,
                    then the unit LF: nothing lost, unpaired surrogates included
     programs.utf16 gets its own module path appended the same way
     process_ids.txt gets its own process ID appended in decimal, then LF
     exit_code      the code to end with (decimal or 0x hex); 0 when missing
     snapshot_from  names a file that is copied to snapshot.txt at start: the run log as
                    it stands while the installer still runs
     move_away      names a folder that is renamed at start, ".moved" appended to its name:
                    the run log's folder gone while the installer still runs
     link_from      names a file that gets a second hard link, log_link.txt, at start: a run
                    log turned into a link while the installer runs
     rename_from    names a file that is renamed at start, ".renamed" appended to its name,
                    and replaced by a new file holding "another file" and CR LF
   Without QUILLMORE_STUB_DIR it ends with 0 and does nothing.

   Like the real msiexec it refuses, after recording, a command line with an argument that
   begins with a double quote followed by a property name and "=" ("NAME=value" quoted
   whole): it ends with 1639, invalid command line argument. Its arguments are split the way
   msiexec splits them: at blanks and tabs outside double quotes, a backslash being no
   escape. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static char StubDirectory[MAX_PATH];

static void PathIn(char* path, const char* name) {
  snprintf(path, MAX_PATH, "%s\\%s", StubDirectory, name);
}

static void AppendLine(const char* name, const char* text) {
  char path[MAX_PATH];
  PathIn(path, name);
  FILE* file = fopen(path, "ab");
  if (file == NULL) return;
  fwrite(text, 1, strlen(text), file);
  fputc('\n', file);
  fclose(file);
}

static void AppendWideLine(const char* name, const wchar_t* text) {
  char path[MAX_PATH];
  PathIn(path, name);
  FILE* file = fopen(path, "ab");
  if (file == NULL) return;
  fwrite(text, sizeof(wchar_t), wcslen(text), file);
  fwrite(L"\n", sizeof(wchar_t), 1, file);
  fclose(file);
}

/* The first line of a small file, without its line end; empty when there is none. */
static void ReadFirstLine(const char* name, char* text, size_t size) {
  char path[MAX_PATH];
  PathIn(path, name);
  text[0] = '\0';
  FILE* file = fopen(path, "rb");
  if (file == NULL) return;
  if (fgets(text, (int)size, file) == NULL) text[0] = '\0';
  fclose(file);
  text[strcspn(text, "\r\n")] = '\0';
}

static void CopySnapshot(void) {
  char source[MAX_PATH];
  ReadFirstLine("snapshot_from", source, sizeof source);
  if (source[0] == '\0') return;
  char target[MAX_PATH];
  PathIn(target, "snapshot.txt");
  CopyFileA(source, target, FALSE);
}

static void MoveAway(void) {
  char folder[MAX_PATH];
  ReadFirstLine("move_away", folder, sizeof folder);
  if (folder[0] == '\0') return;
  char moved[MAX_PATH + 8];
  snprintf(moved, sizeof moved, "%s.moved", folder);
  MoveFileA(folder, moved);
}

static void LinkLog(void) {
  char source[MAX_PATH];
  ReadFirstLine("link_from", source, sizeof source);
  if (source[0] == '\0') return;
  char target[MAX_PATH];
  PathIn(target, "log_link.txt");
  CreateHardLinkA(target, source, NULL);
}

static void RenameAndReplace(void) {
  char path[MAX_PATH];
  ReadFirstLine("rename_from", path, sizeof path);
  if (path[0] == '\0') return;
  char renamed[MAX_PATH + 8];
  snprintf(renamed, sizeof renamed, "%s.renamed", path);
  if (!MoveFileA(path, renamed)) return;
  FILE* file = fopen(path, "wb");
  if (file == NULL) return;
  fputs("another file\r\n", file);
  fclose(file);
}

static int IsNameStart(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}

static int IsNamePart(wchar_t c) {
  return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'.';
}

/* A double quote, a property name and "=" at the start of the argument at `at`. */
static int IsQuotedProperty(const wchar_t* at) {
  if (at[0] != L'"' || !IsNameStart(at[1])) return 0;
  const wchar_t* name = at + 2;
  while (IsNamePart(*name)) ++name;
  return *name == L'=';
}

static int HasQuotedProperty(const wchar_t* commandLine) {
  int inQuotes = 0;
  int atStart = 1;
  for (const wchar_t* at = commandLine; *at != L'\0'; ++at) {
    if (!inQuotes && (*at == L' ' || *at == L'\t')) {
      atStart = 1;
      continue;
    }
    if (atStart && IsQuotedProperty(at)) return 1;
    atStart = 0;
    if (*at == L'"') inQuotes = !inQuotes;
  }
  return 0;
}

int main(void) {
  DWORD length = GetEnvironmentVariableA("QUILLMORE_STUB_DIR", StubDirectory,
                                         sizeof StubDirectory);
  if (length == 0 || length >= sizeof StubDirectory) return 0;

  AppendLine("commands.txt", GetCommandLineA());
  AppendWideLine("commands.utf16", GetCommandLineW());
  static wchar_t module[32768];
  DWORD moduleLength = GetModuleFileNameW(NULL, module, sizeof module / sizeof *module);
  if (moduleLength == 0 || moduleLength >= sizeof module / sizeof *module) wcscpy(module, L"?");
  AppendWideLine("programs.utf16", module);
  char processId[16];
  snprintf(processId, sizeof processId, "%lu", GetCurrentProcessId());
  AppendLine("process_ids.txt", processId);
  CopySnapshot();
  MoveAway();
  LinkLog();
  RenameAndReplace();
  if (HasQuotedProperty(GetCommandLineW())) ExitProcess(ERROR_INVALID_COMMAND_LINE);

  char code[64];
  ReadFirstLine("exit_code", code, sizeof code);
  /* ExitProcess keeps all 32 bits, where returning from main might not. */
  ExitProcess((UINT)strtoul(code, NULL, 0));
}
