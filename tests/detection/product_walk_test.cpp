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

// The order is used as an index, so it has to be 0 for older, 1 for equal and 2 for newer; a
// further value would read beyond the array.
std::string OrderText(VersionOrder order) {
  static const char* const orders[] = {"older", "equal", "newer"};
  return orders[order];
}

// One report in a form that compares and prints whole.
struct ReportText {
  std::string operator()(const walk::UpgradeKeyMissing& step) const {
    return "UpgradeKeyMissing " + step.keyPath + " error " + std::to_string(step.error);
  }
  std::string operator()(const walk::UpgradeKeyOpened& step) const {
    return "UpgradeKeyOpened " + step.keyPath;
  }
  std::string operator()(const walk::ProductFound& step) const {
    return "ProductFound " + step.productCode + " " + step.keyPath;
  }
  std::string operator()(const walk::ProductKeyMissing& step) const {
    return "ProductKeyMissing " + step.productCode + " error " + std::to_string(step.error);
  }
  std::string operator()(const walk::ProductKeyOpened& step) const {
    return "ProductKeyOpened " + step.productCode + " " + step.keyPath;
  }
  std::string operator()(const walk::VersionRead& step) const {
    return "VersionRead " + step.productCode + " " + step.version + " " + OrderText(step.order);
  }
  // A product without a readable version has an order too, and the tests expect "older": it can
  // never make the result RequestedFound or NewerFound.
  std::string operator()(const walk::VersionMissing& step) const {
    return "VersionMissing " + step.productCode + " error " + std::to_string(step.error) + " " +
           OrderText(step.order);
  }
  std::string operator()(const walk::EnumerationFailed& step) const {
    return "EnumerationFailed " + step.keyPath + " error " + std::to_string(step.error);
  }
  // The result is printed as its number: 0 for NoneOrOlder, 1 for RequestedFound and 2 for
  // NewerFound.
  std::string operator()(const walk::Concluded& step) const {
    return "Concluded " + std::to_string(step.result);
  }
};

// std::visit needs an overload for each kind of report, so a new kind that no overload accepts
// stops the compilation here instead of being left out of the comparisons.
std::string Text(const WalkReport& report) { return std::visit(ReportText{}, report); }

// What a walk returned, with its reports as texts in the order in which they came.
struct Walk {
  DetectionResult result;
  std::vector<std::string> reports;
};

// The callback captures nothing, so that it can be passed as a plain function, and gets the list
// through the untyped pointer. The pointer and the cast back have to name the same type, as the
// compiler cannot check it. Each report is turned into text while the callback runs, so nothing
// here depends on how long the report itself lives.
Walk WalkOf(const std::string& upgradeCode, const std::string& requested) {
  Walk walk{};
  walk.result = WalkInstalledProducts(
      UpgradeCodeKeyOf(upgradeCode), requested,
      [](const WalkReport& report, void* reports) {
        static_cast<std::vector<std::string>*>(reports)->push_back(Text(report));
      },
      &walk.reports);
  return walk;
}

Walk WalkAbcd(const std::string& requested) { return WalkOf("ABCD", requested); }

// The shared end of two reports, ProductFound and ProductKeyOpened: the product code and the path
// of its key.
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
  // This is the only report: a walk that never gets a key ends without "Concluded".
  EXPECT_EQ(walk.reports,
            std::vector<std::string>{"UpgradeKeyMissing " + UpgradeCodeKeyOf("ABCD") + " error 2"});
}

TEST_F(ProductWalkTest, EmptyUpgradeCodeIsLookedUpNowhere) {
  // The parent of every upgrade code's key exists and has keys of its own.
  AddInstalledProduct("ABCD", "P1", "9.9.9");
  // Gives the parent key a value that names P1. If the empty code were looked up, the parent would
  // open, P1's 9.9.9 would be found and the result would be NewerFound.
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf(""), "P1", "");
  const Walk walk = WalkOf("", "2.1.0");
  EXPECT_EQ(walk.result, NoneOrOlder);
  EXPECT_EQ(walk.reports,
            std::vector<std::string>{"UpgradeKeyMissing " + UpgradeCodeKeyOf("") + " error 2"});
  // Error 2 is reported as for a missing key, but without any attempt to open one.
  EXPECT_EQ(standin::CallCount(standin::Call::RegOpenKeyExA), 0);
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

  // Measured against 2.1.9, P4's 2.1.0 is older and P5's 2.1.10 is newer, because components are
  // compared as numbers: 10 is more than 9, while as text "10" would come before "9". No product
  // is equal in this walk.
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
  // Index 0 is the upgrade code's key, and each product whose version is read adds three reports,
  // so P3 has 7 to 9. A version of two components is compared like any other.
  EXPECT_EQ(equal.reports[9], "VersionRead P3 1.9 older");

  // The same registry again with a higher request: 2.1.0 is now older as well, and nothing is left
  // over from the first walk.
  const Walk older = WalkAbcd("2.2.0");
  EXPECT_EQ(older.result, NoneOrOlder);
  EXPECT_EQ(older.reports.back(), "Concluded 0");
}

TEST_F(ProductWalkTest, VersionReadFromTheKeyThatWasOpened) {
  // The product's key goes between its open and the version's read: the read fails on the
  // open key, it does not find another.
  AddInstalledProduct("ABCD", "P1", "3.0.0");
  // Had the read gone through, 3.0.0 would have given NewerFound. Error 1018 tells that the key
  // was deleted while open, whereas looking the path up afresh would give error 2.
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
  // From the second call on every enumeration fails, so trying again would not help and P2's 9.9.9
  // stays unseen.
  standin::FailCalls(standin::Call::RegEnumValueA, 2, standin::Forever, 5);
  const Walk walk = WalkAbcd("2.1.0");
  EXPECT_EQ(walk.result, RequestedFound);
  // Unlike a missing upgrade code's key, a failure in the middle is still followed by a
  // conclusion, drawn here from P1 alone.
  EXPECT_EQ(std::vector<std::string>(walk.reports.end() - 2, walk.reports.end()),
            (std::vector<std::string>{"EnumerationFailed " + UpgradeCodeKeyOf("ABCD") + " error 5",
                                      "Concluded 1"}));
}

}  // namespace
