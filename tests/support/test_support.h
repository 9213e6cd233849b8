#pragma once
// Shared fixture and helpers: every test runs in a fresh working directory of its own,
// with the stand-in platform reset and the clock fixed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// The time stamp of every log line while the clock is fixed by the fixture.
inline constexpr char Stamp[] = "[05.03.2015 at 9:07:04] ";

inline constexpr char OpeningBanner[] =
    "=========== Logging started - Application Quillmore ===========";
inline constexpr char ClosingBanner[] =
    "=========== Logging finished - Application Quillmore ===========";
// Where a whole run finds the installer: the stand-in system directory is "system".
inline constexpr char SystemInstaller[] = "system\\msiexec.exe";

class WorkDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string directory;  // absolute path of this test's working directory

 private:
  std::string previousDirectory;
  std::string previousTemp;
  bool hadTemp = false;
};

// A whole run of the program, which lies in C:\\pkg.
class WholeRunTest : public WorkDirectoryTest {
 protected:
  void SetUp() override;
};

void WriteFile(const std::string& path, const std::string& content);
// The whole file, or the empty text when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// File descriptors this process has open: a file left open shows as one more.
int OpenDescriptorCount();
// Writes an executable shell script; the body follows the "#!/bin/sh" line.
void WriteScript(const std::string& path, const std::string& body);

// A product installed for the machine under the upgrade code, with its "DisplayVersion".
void AddInstalledProduct(const std::string& upgradeCode, const std::string& productCode,
                         const std::string& version);
std::string UpgradeCodeKeyOf(const std::string& upgradeCode);
std::string InstallPropertiesKeyOf(const std::string& productCode);

// The run log's lines, split at CR LF, with the fixed time stamp taken off where a line
// starts with it. A line feed without its carriage return fails the calling test.
std::vector<std::string> LogLines(const std::string& path);

// The stand-in platform back to its first state, the run log's state forgotten first: the
// program keeps that handle from line to line, and the stand-in forgets every handle.
void ResetPlatform();

// UTF-16 of UTF-8 text, one code unit in each wchar_t, as the program's wide texts hold it.
std::wstring Wide(const std::string& utf8);
// UTF-8 of UTF-16 text, to compare what the tool shows with UTF-8 literals.
std::string Utf8(const std::wstring& utf16);

// The arguments joined by single blanks, the program first: a command line as typed. An
// argument that would not stand alone in it (empty, or with a blank, tab or double quote)
// fails the calling test; such a case writes its command line itself.
std::wstring CommandLineOf(std::initializer_list<std::string> arguments);

}  // namespace testing_support
