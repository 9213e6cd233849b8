#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"
#include "app/installer_operation.h"

namespace {

using testing_support::Wide;

constexpr char ProductCode[] = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300}";
constexpr char PatchCode[] = "{8A6B5C4D-3E2F-4A0B-9C1D-2E3F4A5B6C7D}";

// The line with each %s replaced by the next code given.
std::string Line(const char* format, const char* first = ProductCode,
                 const char* second = PatchCode) {
  std::string line = format;
  for (const char* code : {first, second}) {
    const size_t at = line.find("%s");
    if (at == std::string::npos) break;
    line.replace(at, 2, code);
  }
  return line;
}

TEST(InstallerOperation, OnlyPackageInstallationsAreChecked) {
  struct Case {
    std::string arguments;
    bool installation;
  };
  const Case cases[] = {
      // Removals of a patch or of features, as Windows documents them.
      {Line("/package %s /uninstall %s"), false},
      {Line("/uninstall %s /package %s", PatchCode, ProductCode), false},
      {Line("/i %s MSIPATCHREMOVE=%s"), false},
      {Line("/i %s REMOVE=ALL"), false},
      {Line("/i x.msi MSIPATCHREMOVE=%s", PatchCode), false},
      {"/i x.msi REMOVE=ALL", false},
      {"/i x.msi \"REMOVE=ALL\"", false},
      {"/i x.msi \"remove=Feature\"", false},
      {"/i x.msi Remove=A", false},
      {"-I x.msi msipatchremove=p.msp", false},
      {"/qn REMOVE=ALL", false},
      {"/i x.msi /qn /X", false},
      {"/i x.msi -Uninstall p.msp", false},
      // A product code as the target: the installed product is reconfigured.
      {Line("/I%s"), false},
      {Line("/i %s"), false},
      {Line("/package %s /qn"), false},
      {Line("-PACKAGE %s"), false},
      {Line("/qn /i %s ADDLOCAL=ALL"), false},
      // Installations of a package.
      {"/i x.msi", true},
      {"/package x.msi", true},
      {"/qn /i x.msi", true},
      {"/i x.msi REMOVE=", true},
      {"/i x.msi \"REMOVE=\"", true},
      {"/i x.msi REMOVEX=ALL MYREMOVE=ALL", true},
      {"INSTALLDIR=C:\\App /qn /norestart", true},
      {"", true},
      {"/i", true},
      {"/ix.msi", true},
      // Not a product code: no braces, a digit short, a later argument.
      {"/i 1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300", true},
      {"/i {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E30}", true},
      {Line("/i x.msi %s"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestsInstallation(Wide(c.arguments)), c.installation) << c.arguments;
}

TEST(InstallerOperation, FirstOperationSwitchDecides) {
  struct Case {
    const char* arguments;
    bool installation;
  };
  const Case cases[] = {
      {"", true},
      {"INSTALLDIR=C:\\App /qn /norestart", true},
      {"/i a.msi", true},
      {"-i a.msi", true},
      {"/integratedsomething", true},
      {"/PACKAGE a.msi", true},
      {"/forcerestart /i a.msi", true},
      {"/passive /promptrestart /quiet /qb! /i a.msi", true},
      {"/i a.msi /x", false},
      {"/x {CODE}", false},
      {"/X{CODE}", false},
      {"/qn \"/x\" {CODE}", false},
      {"\"/i a.msi\" /x", false},
      {"-x a.msi", false},
      {"/qn /x a.msi /i b.msi", false},
      {"/uninstall a.msi", false},
      {"/UNINSTALL a.msi", false},
      {"/f a.msi", false},
      {"/fa a.msi", false},
      {"/FvomUS a.msi", false},
      {"/pecdoamusv a.msi", true},  // /p takes no letters after it
      {"/fpecdoamusv a.msi", false},
      {"/fx a.msi", true},
      {"/a a.msi", false},
      {"/p x.msp", false},
      {"/update x.msp", false},
      {"/updates x.msp", true},
      {"/y a.dll", false},
      {"/Z a.dll", false},
      {"/?", false},
      {"-h", false},
      {"/Help", false},
      {"/ju a.msi", false},
      {"/JM a.msi", false},
      {"/j a.msi", true},
      {"/jx a.msi", true},
      {"/ - x i", true},
      {"/l*v C:\\x.log /x {CODE}", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestsInstallation(Wide(c.arguments)), c.installation) << c.arguments;
}

// A reinstall or a patch applied through its package installs that package, and is checked
// like any installation; aimed at the installed product's code it is not.
TEST(InstallerOperation, ReinstallsAndPatchesThroughThePackageAreInstallations) {
  EXPECT_TRUE(RequestsInstallation(L"/i product.msi REINSTALL=ALL REINSTALLMODE=vomus /qn"));
  EXPECT_TRUE(RequestsInstallation(L"/i product.msi PATCH=D:\\pkg\\fix.msp /qn"));
  EXPECT_TRUE(RequestsInstallation(L"/package product.msi \"PATCH=a.msp;b.msp\""));
  EXPECT_FALSE(RequestsInstallation(Wide(Line("/i %s REINSTALL=ALL REINSTALLMODE=omus"))));
  EXPECT_FALSE(RequestsInstallation(Wide(Line("/i %s PATCH=D:\\pkg\\fix.msp"))));
  EXPECT_FALSE(RequestsInstallation(L"/p fix.msp REINSTALL=ALL"));
}

}  // namespace
