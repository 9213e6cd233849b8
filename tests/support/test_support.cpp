#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/run_log.h"
#include "platform/installer.h"
#include "platform/standin/control.h"

namespace testing_support {

void WorkDirectoryTest::SetUp() {
  char current[PATH_MAX];
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  previousDirectory = current;
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and afterwards
  // pattern holds the name of the directory it made.
  std::string pattern = (std::filesystem::temp_directory_path() / "quillmore-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  directory = pattern;
  ASSERT_EQ(chdir(directory.c_str()), 0);

  // The text is copied into previousTemp because the setenv below may invalidate the pointer from
  // getenv. hadTemp tells an unset TEMP from an empty one, so TearDown can restore either.
  const char* temp = std::getenv("TEMP");
  hadTemp = temp != nullptr;
  if (hadTemp) previousTemp = temp;
  // The default run log is then the file "temp\Quillmore.log" of the working directory.
  setenv("TEMP", "temp", 1);

  ResetPlatform();
  // Must follow the reset, and must agree with Stamp, which LogLines strips.
  standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
  LogFilePath.clear();
}

void WorkDirectoryTest::TearDown() {
  ResetPlatform();
  LogFilePath.clear();
  if (hadTemp)
    setenv("TEMP", previousTemp.c_str(), 1);
  else
    unsetenv("TEMP");
  EXPECT_EQ(chdir(previousDirectory.c_str()), 0);
  // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

void WholeRunTest::SetUp() {
  // The base SetUp resets the platform, so the two paths below can only be set after it.
  WorkDirectoryTest::SetUp();
  standin::SetModuleFileName("C:\\pkg\\Quillmore.exe");
  standin::SetSystemDirectory("system");
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // For an empty or unreadable file this insertion sets a fail bit on content, and str() still
  // gives the empty text.
  content << file.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

int OpenDescriptorCount() {
  int count = 0;
  // The iterator holds a descriptor of its own while it counts, so compare two counts rather than
  // read one as an exact number.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

std::vector<std::string> LogLines(const std::string& path) {
  const std::string content = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = content.find('\n'); at != std::string::npos; at = content.find('\n', start)) {
    // Testing for 0 first keeps the look at the preceding byte inside the text. For "a\r\nb\r\n"
    // the first line feed is at 2, giving substr(0, 1), "a"; start becomes 3, and the next at 5
    // gives "b".
    if (at == 0 || content[at - 1] != '\r') {
      ADD_FAILURE() << "line feed without carriage return at byte " << at << " of " << path;
      lines.push_back(content.substr(start, at - start));
    } else {
      lines.push_back(content.substr(start, at - 1 - start));
    }
    start = at + 1;
  }
  if (start < content.size()) {
    ADD_FAILURE() << "last line of " << path << " has no line end";
    lines.push_back(content.substr(start));
  }
  const std::string stamp = Stamp;
  for (std::string& line : lines)
    if (line.rfind(stamp, 0) == 0) line.erase(0, stamp.size());
  return lines;
}

std::string UpgradeCodeKeyOf(const std::string& upgradeCode) {
  return UpgradeCodesKeyPrefix + upgradeCode;
}

std::string InstallPropertiesKeyOf(const std::string& productCode) {
  return ProductsKeyPath + productCode + InstallPropertiesKeyName;
}

void AddInstalledProduct(const std::string& upgradeCode, const std::string& productCode,
                         const std::string& version) {
  // The product code is the name of a value under the upgrade code's key, and the value's data is
  // empty.
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf(upgradeCode), productCode, "");
  standin::SetRegistryText(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf(productCode),
                           DisplayVersionValueName, version);
}

void ResetPlatform() {
  CloseRunLog();
  standin::Reset();
}

std::wstring Wide(const std::string& utf8) { return standin::Utf16Of(utf8); }

std::string Utf8(const std::wstring& utf16) { return standin::Utf8Of(utf16); }

std::wstring CommandLineOf(std::initializer_list<std::string> arguments) {
  std::wstring commandLine;
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument.find_first_of(" \t\"") != std::string::npos)
      ADD_FAILURE() << "argument " << argument << " needs its command line given";
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += Wide(argument);
  }
  return commandLine;
}

}  // namespace testing_support
