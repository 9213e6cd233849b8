#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "detection/installed_product.h"
#include "log/run_log.h"
#include "platform/installer.h"
#include "platform/standin/control.h"

namespace {

using testing_support::AddInstalledProduct;
using testing_support::InstallPropertiesKeyOf;
using testing_support::LogLines;
using testing_support::UpgradeCodeKeyOf;
using Lines = std::vector<std::string>;

constexpr char Log[] = "Quillmore.log";
// These texts are compared with whole log lines, so a change of a single letter in the program's
// messages has to be made here too.
constexpr char UpgradeKeyFound[] =
    "Registry path found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\ABCD";
constexpr char OnlyElder[] = "Only elder versions found on this computer.";
constexpr char RequestedLine[] = "Requested version found on this computer.";
constexpr char NewerLine[] = "Newer version found on this computer. Installation ist not required.";
constexpr char NoVersion[] = "No version found in registry.";

class InstalledProductTest : public testing_support::WorkDirectoryTest {
 protected:
  void SetUp() override {
    WorkDirectoryTest::SetUp();
    // The name is the one LogLines reads in the tests; with another one they would look at a log
    // that the search never wrote.
    LogFilePath = testing_support::Wide(Log);
  }
  void TearDown() override {
    // Checked after every test, so a walk that ends early, by a newer version or an error, has to
    // close its keys just like one that reaches the end.
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0) << "a registry key was left open";
    EXPECT_EQ(standin::RegistryOpensWithOtherAccess(), 0) << "a key was opened outside the 64-bit view";
    WorkDirectoryTest::TearDown();
  }

  static DetectionResult Find(const std::string& requested = "2.1.0") {
    return FindInstalledVersion(UpgradeCodeKeyOf("ABCD"), requested);
  }

  // The lines of a product whose key opens, up to the version line.
  static Lines ProductLines(const std::string& code, const std::string& versionLine) {
    // The first two lines belong to every product found, the other two only to one whose key
    // opens. Tests of a key that cannot be opened therefore use elements 0 and 1 and leave the
    // version line empty.
    const std::string path = InstallPropertiesKeyOf(code);
    return {"Following value found: " + code, "Try to open Path: HKLM\\" + path,
            "Registry path opened: HKLM\\" + path, versionLine};
  }
  static std::string VersionLine(const std::string& version) {
    return "Found Registry - DisplayVersion: " + version;
  }
};

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(InstalledProductTest, UpgradeCodeKeyMissing) {
  EXPECT_EQ(Find(), NoneOrOlder);
  EXPECT_EQ(LogLines(Log),
            (Lines{"Registry path not found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\ABCD",
                   "I.e. no versions found on this computer."}));
  // Without the key nothing is enumerated, and both lines reach the log in a single write.
  EXPECT_EQ(standin::CallCount(standin::Call::RegEnumValueA), 0);
  EXPECT_EQ(standin::CallCount(standin::Call::WriteFile), 1);
}

// A key without values gives the same result as no key at all, but the log tells them apart: this
// one ends with the line about elder versions, even though no product was named.
TEST_F(InstalledProductTest, UpgradeCodeKeyWithoutValues) {
  standin::AddRegistryKey(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"));
  EXPECT_EQ(Find(), NoneOrOlder);
  EXPECT_EQ(LogLines(Log), (Lines{UpgradeKeyFound, OnlyElder}));
}

TEST_F(InstalledProductTest, OneProductWithTheRequestedVersion) {
  AddInstalledProduct("ABCD", "P1", "2.1.0");
  EXPECT_EQ(Find(), RequestedFound);
  EXPECT_EQ(LogLines(Log),
            Join({{UpgradeKeyFound}, ProductLines("P1", VersionLine("2.1.0")), {RequestedLine}}));
  // The key whose opening is logged is the one the version is read from.
  EXPECT_EQ(standin::CallCount(standin::Call::RegOpenKeyExA), 2);
  // Six lines: the product found and the key it names go in one write; the product's three
  // writes under one lock.
  EXPECT_EQ(standin::CallCount(standin::Call::WriteFile), 5);
  // One lock each for the line about the upgrade code's key, for the product as a whole and for
  // the conclusion. The five writes are split 1, 3 and 1 among them.
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), 3);
  EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx), 3);
}

// An equal version does not end the walk, because a newer one may follow, as P2 does here. A newer
// one settles the result, so P3 is neither enumerated nor logged: two calls instead of the four
// that three products and the end of the list would take.
TEST_F(InstalledProductTest, NewerProductEndsTheWalkAtOnce) {
  AddInstalledProduct("ABCD", "P1", "2.1.0");
  AddInstalledProduct("ABCD", "P2", "2.2.0");
  AddInstalledProduct("ABCD", "P3", "2.0.5");
  EXPECT_EQ(Find(), NewerFound);
  EXPECT_EQ(LogLines(Log), Join({{UpgradeKeyFound}, ProductLines("P1", VersionLine("2.1.0")),
                                 ProductLines("P2", VersionLine("2.2.0")), {NewerLine}}));
  EXPECT_EQ(standin::CallCount(standin::Call::RegEnumValueA), 2);
}

// A run that hangs in the registry has the line of the step before in the log; while it is
// within a product, other runs wait for their lines.
TEST_F(InstalledProductTest, EachLineIsInTheLogBeforeTheRegistryCallAfterIt) {
  AddInstalledProduct("ABCD", "P1", "2.0.5");
  // P2's installation data is kept for another account.
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P2", "");
  AddInstalledProduct("ABCD", "P3", "2.0");
  struct Case {
    standin::Call call;
    int nth;
    std::string lastLine;
    bool lockHeld;
  };
  const std::string p1 = InstallPropertiesKeyOf("P1");
  const std::string p2 = InstallPropertiesKeyOf("P2");
  // In the order in which the walk makes these calls, since the lines seen are compared as one
  // list. P2's key does not open, so its last line is still the attempt when the third enumeration
  // starts, but the lock has been released by then. The fourth enumeration is the one that finds
  // no more values.
  const Case cases[] = {
      {standin::Call::RegEnumValueA, 1, UpgradeKeyFound, false},
      {standin::Call::RegOpenKeyExA, 2, "Try to open Path: HKLM\\" + p1, true},
      {standin::Call::RegQueryValueExA, 1, "Registry path opened: HKLM\\" + p1, true},
      {standin::Call::RegEnumValueA, 2, VersionLine("2.0.5"), false},
      {standin::Call::RegOpenKeyExA, 3, "Try to open Path: HKLM\\" + p2, true},
      {standin::Call::RegEnumValueA, 3, "Try to open Path: HKLM\\" + p2, false},
      {standin::Call::RegEnumValueA, 4, VersionLine("2.0"), false},
  };
  HANDLE other = INVALID_HANDLE_VALUE;
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    standin::BeforeCall(c.call, c.nth, [&other, &seen] {
      // Opened at the first stop, when the log already has its first line; before the walk there
      // is no file for OPEN_EXISTING to find. A handle of its own is needed because a lock keeps
      // out other handles, even those of the same process.
      if (other == INVALID_HANDLE_VALUE)
        other = CreateFileW(L"Quillmore.log", FILE_APPEND_DATA | FILE_READ_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      OVERLAPPED byte{};
      // One byte at offset 0x7FFFFFFFFFFFFFFE, far behind the log's text, so a lock on it does not
      // hinder reading the lines. It has to be the byte that the run log locks: on another one the
      // attempt would succeed even within a product.
      byte.Offset = 0xFFFFFFFE;
      byte.OffsetHigh = 0x7FFFFFFF;
      // Must not wait: the walk that holds the lock is stopped in this very callback and could
      // never release it.
      const bool taken =
          LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte);
      // Given back at once, or the walk would wait for this handle when it next locks the log.
      if (taken) UnlockFileEx(other, 0, 1, 0, &byte);
      const Lines lines = LogLines(Log);
      seen.push_back((lines.empty() ? "" : lines.back()) + (taken ? "" : " (locked)"));
    });
  }
  EXPECT_EQ(Find(), NoneOrOlder);
  Lines expected;
  for (const Case& c : cases) expected.push_back(c.lastLine + (c.lockHeld ? " (locked)" : ""));
  EXPECT_EQ(seen, expected);
  CloseHandle(other);
}

// An older version after the requested one does not take the result back: the walk keeps the best
// it has seen, not the last.
TEST_F(InstalledProductTest, RequestedVersionBetweenOlderOnes) {
  AddInstalledProduct("ABCD", "P1", "2.0.5");
  AddInstalledProduct("ABCD", "P2", "2.1.0");
  AddInstalledProduct("ABCD", "P3", "1.9.9");
  EXPECT_EQ(Find(), RequestedFound);
  EXPECT_EQ(LogLines(Log), Join({{UpgradeKeyFound}, ProductLines("P1", VersionLine("2.0.5")),
                                 ProductLines("P2", VersionLine("2.1.0")),
                                 ProductLines("P3", VersionLine("1.9.9")), {RequestedLine}}));
}

TEST_F(InstalledProductTest, ProductKeyOrVersionMissing) {
  // P1's installation data is kept for another account; P2 has no version.
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P1", "");
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P2", "");
  standin::AddRegistryKey(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf("P2"));
  EXPECT_EQ(Find(), NoneOrOlder);
  // P1's key is missing, so only its first two lines are expected. Neither product ends the walk,
  // and neither counts as a version found.
  const Lines p1 = ProductLines("P1", "");
  EXPECT_EQ(LogLines(Log), Join({{UpgradeKeyFound, p1[0], p1[1]}, ProductLines("P2", NoVersion),
                                 {OnlyElder}}));
}

TEST_F(InstalledProductTest, LongValueDataOrNameDoesNotEndTheWalk) {
  // The product code is the value's name, and its data plays no part; 300 bytes of data must not
  // make P1 look unreadable.
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P1",
                            std::string(300, 'd'));
  standin::SetRegistryText(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf("P1"),
                           DisplayVersionValueName, "2.1.0");
  const std::string longName(300, 'N');
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), longName, "");
  AddInstalledProduct("ABCD", "P3", "2.0");

  EXPECT_EQ(Find(), RequestedFound);
  // Of the 300 characters, the first 259 are used as the product code. No key exists under that
  // name, so only the first two lines are logged and the walk goes on to P3.
  const std::string cut = longName.substr(0, 259);
  const Lines nameLines = ProductLines(cut, "");
  EXPECT_EQ(LogLines(Log),
            Join({{UpgradeKeyFound}, ProductLines("P1", VersionLine("2.1.0")),
                  {nameLines[0], nameLines[1]}, ProductLines("P3", VersionLine("2.0")),
                  {RequestedLine}}));
}

TEST_F(InstalledProductTest, LongVersionsAreReadAndComparedWhole) {
  struct Case {
    const char* name;
    std::string data;  // stored byte for byte
    DetectionResult result;
    std::string versionLine;
  };
  // Three components whose last one is 1 only when read to its end.
  const std::string long300 = "2.1." + std::string(295, '0') + "1";
  const std::string long2000 = "2.1." + std::string(1995, '0') + "1";
  const std::string long2001 = "2.1." + std::string(1996, '0') + "1";
  const Case cases[] = {
      {"300 bytes", long300 + '\0', NewerFound, VersionLine(long300)},
      {"2000 bytes without a zero byte", long2000, NewerFound, VersionLine(long2000)},
      // The rest of the buffer holds no zero byte: only the returned bytes are the version.
      {"5 bytes without a zero byte", "2.1.0", RequestedFound, VersionLine("2.1.0")},
      {"a zero byte inside", std::string("2.1.0\0" "9.9", 9), RequestedFound, VersionLine("2.1.0")},
      {"2001 bytes", long2001, NoneOrOlder, NoVersion},
  };
  for (const Case& c : cases) {
    testing_support::ResetPlatform();
    standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
    // The version line is looked up by its position from the start of the log, so each case needs
    // a log of its own.
    std::remove(Log);
    standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P1", "");
    standin::SetRegistryValue(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf("P1"),
                              DisplayVersionValueName, c.data);
    EXPECT_EQ(Find(), c.result) << c.name;
    const Lines lines = LogLines(Log);
    // The upgrade code's line and three lines of the product come before the version, which puts
    // it at index 4. The check stops the test before an index beyond the end is used.
    ASSERT_GE(lines.size(), 5u) << c.name;
    EXPECT_EQ(lines[4], c.versionLine) << c.name;
  }
}

TEST_F(InstalledProductTest, KeyDeletedDuringTheWalk) {
  AddInstalledProduct("ABCD", "P1", "2.1.0");
  AddInstalledProduct("ABCD", "P2", "9.9.9");
  // The deletion comes before P2 is enumerated, so its 9.9.9 is never seen. The failed call ends
  // the walk without another try, and what P1 gave still stands as the result.
  standin::BeforeCall(standin::Call::RegEnumValueA, 2, [] {
    standin::DeleteRegistryKey(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"));
  });
  EXPECT_EQ(Find(), RequestedFound);
  EXPECT_EQ(LogLines(Log),
            Join({{UpgradeKeyFound}, ProductLines("P1", VersionLine("2.1.0")),
                  {"Reading the values of the registry path failed with error 1018, no further "
                   "versions are looked for.",
                   RequestedLine}}));
  EXPECT_EQ(standin::CallCount(standin::Call::RegEnumValueA), 2);
}

}  // namespace
