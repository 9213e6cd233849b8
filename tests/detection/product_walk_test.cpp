// The walk's reports, which the run log and the tool's check are both written from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "detection/product_walk.h"
#include "platform/installer.h"
#include "platform/standin/control.h"

namespace {

using testing_support::AddInstalledProduct;
using testing_support::InstallPropertiesKeyOf;
using testing_support::UpgradeCodeKeyOf;

// One report in a form that compares and prints whole.
std::string Text(const WalkReport& report) {
  static const char* const steps[] = {"UpgradeKeyMissing", "UpgradeKeyOpened", "ProductFound",
                                      "ProductKeyMissing", "ProductKeyOpened", "VersionRead",
                                      "VersionMissing",    "EnumerationFailed", "Concluded"};
  static const char* const orders[] = {"older", "equal", "newer"};
  std::string text = steps[static_cast<int>(report.step)];
  switch (report.step) {
    case WalkStep::UpgradeKeyMissing:
    case WalkStep::EnumerationFailed:
      return text + " " + report.keyPath + " error " + std::to_string(report.error);
    case WalkStep::UpgradeKeyOpened:
      return text + " " + report.keyPath;
    case WalkStep::ProductFound:
    case WalkStep::ProductKeyOpened:
      return text + " " + report.productCode + " " + report.keyPath;
    case WalkStep::ProductKeyMissing:
      return text + " " + report.productCode + " error " + std::to_string(report.error);
    case WalkStep::VersionRead:
      return text + " " + report.productCode + " " + report.version + " " + orders[report.order];
    case WalkStep::VersionMissing:
      return text + " " + report.productCode + " error " + std::to_string(report.error) + " " +
             orders[report.order];
    case WalkStep::Concluded:
      return text + " " + std::to_string(report.result);
  }
  return text;
}

struct Walk {
  DetectionResult result;
  std::vector<std::string> reports;
};

Walk WalkAbcd(const std::string& requested) {
  Walk walk{};
  walk.result = WalkInstalledProducts(
      UpgradeCodeKeyOf("ABCD"), requested,
      [](const WalkReport& report, void* reports) {
        static_cast<std::vector<std::string>*>(reports)->push_back(Text(report));
      },
      &walk.reports);
  return walk;
}

std::string Opened(const std::string& code) {
  return code + " " + InstallPropertiesKeyOf(code);
}

class ProductWalkTest : public testing_support::WorkDirectoryTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0) << "a registry key was left open";
    EXPECT_EQ(standin::RegistryOpensWithOtherAccess(), 0);
    WorkDirectoryTest::TearDown();
  }
};

TEST_F(ProductWalkTest, UpgradeKeyMissing) {
  const Walk walk = WalkAbcd("2.1.0");
  EXPECT_EQ(walk.result, NoneOrOlder);
  EXPECT_EQ(walk.reports,
            std::vector<std::string>{"UpgradeKeyMissing " + UpgradeCodeKeyOf("ABCD") + " error 2"});
}

TEST_F(ProductWalkTest, EveryKindOfProductInOrder) {
  // Per machine with an older version; per user only (no key for the machine); no version;
  // the requested version; a newer one; one that is never looked at.
  AddInstalledProduct("ABCD", "P1", "2.0.5");
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P2", "");
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf("ABCD"), "P3", "");
  standin::AddRegistryKey(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf("P3"));
  AddInstalledProduct("ABCD", "P4", "2.1.0");
  AddInstalledProduct("ABCD", "P5", "2.1.10");
  AddInstalledProduct("ABCD", "P6", "1.0");

  const Walk walk = WalkAbcd("2.1.9");
  EXPECT_EQ(walk.result, NewerFound);
  EXPECT_EQ(walk.reports, (std::vector<std::string>{
                              "UpgradeKeyOpened " + UpgradeCodeKeyOf("ABCD"),
                              "ProductFound " + Opened("P1"),
                              "ProductKeyOpened " + Opened("P1"),
                              "VersionRead P1 2.0.5 older",
                              "ProductFound " + Opened("P2"),
                              "ProductKeyMissing P2 error 2",
                              "ProductFound " + Opened("P3"),
                              "ProductKeyOpened " + Opened("P3"),
                              "VersionMissing P3 error 2 older",
                              "ProductFound " + Opened("P4"),
                              "ProductKeyOpened " + Opened("P4"),
                              "VersionRead P4 2.1.0 older",
                              "ProductFound " + Opened("P5"),
                              "ProductKeyOpened " + Opened("P5"),
                              "VersionRead P5 2.1.10 newer",
                              "Concluded 2",
                          }));
  // The upgrade code's key, then each product's key once.
  EXPECT_EQ(standin::CallCount(standin::Call::RegOpenKeyExA), 6);
}

TEST_F(ProductWalkTest, ResultFromEqualAndOlderVersionsInAnyOrder) {
  AddInstalledProduct("ABCD", "P1", "2.0.5");
  AddInstalledProduct("ABCD", "P2", "2.1.0");
  AddInstalledProduct("ABCD", "P3", "1.9");
  const Walk equal = WalkAbcd("2.1.0");
  EXPECT_EQ(equal.result, RequestedFound);
  EXPECT_EQ(equal.reports.back(), "Concluded 1");
  EXPECT_EQ(equal.reports[9], "VersionRead P3 1.9 older");

  const Walk older = WalkAbcd("2.2.0");
  EXPECT_EQ(older.result, NoneOrOlder);
  EXPECT_EQ(older.reports.back(), "Concluded 0");
}

TEST_F(ProductWalkTest, VersionReadFromTheKeyThatWasOpened) {
  // The product's key goes between its open and the version's read: the read fails on the
  // open key, it does not find another.
  AddInstalledProduct("ABCD", "P1", "3.0.0");
  standin::BeforeCall(standin::Call::RegQueryValueExA, 1, [] {
    standin::DeleteRegistryKey(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf("P1"));
  });
  const Walk walk = WalkAbcd("2.1.0");
  EXPECT_EQ(walk.result, NoneOrOlder);
  EXPECT_EQ(walk.reports[3], "VersionMissing P1 error 1018 older");
}

TEST_F(ProductWalkTest, EnumerationFailureEndsTheWalkWithWhatItFound) {
  AddInstalledProduct("ABCD", "P1", "2.1.0");
  AddInstalledProduct("ABCD", "P2", "9.9.9");
  standin::FailCalls(standin::Call::RegEnumValueA, 2, standin::Forever, 5);
  const Walk walk = WalkAbcd("2.1.0");
  EXPECT_EQ(walk.result, RequestedFound);
  EXPECT_EQ(std::vector<std::string>(walk.reports.end() - 2, walk.reports.end()),
            (std::vector<std::string>{"EnumerationFailed " + UpgradeCodeKeyOf("ABCD") + " error 5",
                                      "Concluded 1"}));
}

}  // namespace
