#include "run_log.h"

#include <cstdio>
#include <cstdlib>

std::string LogFilePath;

std::string TimeStampOf(const SYSTEMTIME& time) {
  char text[64];
  std::snprintf(text, sizeof text, "[%.2u.%.2u.%u at %u:%.2u:%.2u] ", unsigned{time.wDay},
                unsigned{time.wMonth}, unsigned{time.wYear}, unsigned{time.wHour},
                unsigned{time.wMinute}, unsigned{time.wSecond});
  return text;
}

void WriteLogLine(std::string path, std::string message) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string line = TimeStampOf(now) + message + "\n";
  // Line ends are written as CR LF by the program itself, so every build writes the same bytes.
  std::string record;
  record.reserve(line.size() + 8);
  for (char c : line) {
    if (c == '\n') record += '\r';
    record += c;
  }
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  if (file == nullptr) std::exit(1);
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
}
