/*
 * Checks what the tool derives from a package: the commands that DeploymentText prints for it, and
 * whether PropertiesProblem finds its properties usable. The property test first passes a sound
 * set and inspects the values filled in, then breaks one property at a time and expects the
 * message to name it.
 */
#include "tool/package_check.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"

namespace {

using testing_support::Utf8;
using testing_support::Wide;

// Braced and in upper case, as the tool prints it; the sound package below holds the same code in
// lower case.
constexpr char ProductCode[] = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}";

// describe -o's commands name the package as the deployment starts them, in its folder.
TEST(PackageCheckTest, DeploymentCommandsNameThePackageByItsFileName) {
  struct Case {
    const char* package;
    const char* install;
  };
  // The name starts after the last backslash, slash or drive colon, so "D:product.msi" also
  // becomes product.msi. Quotes appear where the name holds a blank or a tab, which would
  // otherwise split it into two arguments.
  const Case cases[] = {
      {"product.msi", "Quillmore.exe /i product.msi /qn"},
      {"D:\\pkg\\product.msi", "Quillmore.exe /i product.msi /qn"},
      {"D:/pkg/product.msi", "Quillmore.exe /i product.msi /qn"},
      {"D:product.msi", "Quillmore.exe /i product.msi /qn"},
      {"C:\\My Packages\\My Product.msi", "Quillmore.exe /i \"My Product.msi\" /qn"},
      {"Größe\tneu.msi", "Quillmore.exe /i \"Größe\tneu.msi\" /qn"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8(DeploymentText(Wide(c.package), ProductCode)),
              std::string("Product code:  ") + ProductCode + "\r\nInstall:       " + c.install +
                  "\r\nUninstall:     Quillmore.exe /x " + ProductCode + " /qn\r\n")
        << c.package;
}

TEST(PackageCheckTest, PropertiesThatCannotServeQuillmore) {
  PackageProperties sound;
  sound.hasUpgradeCode = sound.hasProductVersion = sound.hasProductCode = true;
  // No braces and lower case on purpose: the value must be accepted and still come out in the
  // tool's form.
  sound.upgradeCode = L"6b1e3c2a-94d7-4f05-8a21-3c5d7e9f0b14";
  sound.productVersion = L"2.1.0";
  sound.productCode = L"{1d3f5a7c-9b2e-4c6d-8e0f-a1b2c3d4e210}";
  PackageValues values;
  // This call fills `values`, so it has to come before the comparisons below.
  EXPECT_EQ(PropertiesProblem(sound, values), L"");
  // GUIDs as the tool shows them.
  EXPECT_EQ(values.upgradeCode, "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}");
  EXPECT_EQ(values.productCode, ProductCode);
  EXPECT_EQ(values.version, "2.1.0");

  struct Case {
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*change)(PackageProperties&);
    const char* problem;
  };
  const Case cases[] = {
      {[](PackageProperties& p) { p.hasProductCode = false; }, "it has no ProductCode property"},
      {[](PackageProperties& p) { p.productCode = L"{1D3F5A7C}"; },
       "its ProductCode '{1D3F5A7C}' is no GUID: "},
      {[](PackageProperties& p) { p.hasProductVersion = false; },
       "it has no ProductVersion property"},
      {[](PackageProperties& p) { p.productVersion = L"2.1.0.0.1"; },
       "its ProductVersion '2.1.0.0.1' is not one to four dotted numbers: "},
      {[](PackageProperties& p) { p.upgradeCode = L"6B1E3C2A94D74F058A213C5D7E9F0B14"; },
       "its UpgradeCode '6B1E3C2A94D74F058A213C5D7E9F0B14' is no GUID: "},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row, so that one row's damage does not carry over to the next.
    PackageProperties properties = sound;
    c.change(properties);
    const std::string problem = Utf8(PropertiesProblem(properties, values));
    // Compares the start of the message; substr stops at the end of a shorter text, so that case
    // fails the comparison instead of throwing.
    EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << problem;
  }
}

}  // namespace
