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
    InstallerOperation operation;
    std::string decidedBy;  // the argument that decided
  };
  const std::string product = ProductCode;
  const Case cases[] = {
      // Removals of a patch or of the product, as Windows documents them.
      {Line("/package %s /uninstall %s"), Uninstall, "/uninstall"},
      {Line("/uninstall %s /package %s", PatchCode, ProductCode), Uninstall, "/uninstall"},
      {Line("/i %s MSIPATCHREMOVE=%s"), PatchRemoval, Line("MSIPATCHREMOVE=%s", PatchCode)},
      {Line("/i %s REMOVE=ALL"), ProductRemoval, "REMOVE=ALL"},
      {Line("/i x.msi MSIPATCHREMOVE=%s", PatchCode), PatchRemoval,
       Line("MSIPATCHREMOVE=%s", PatchCode)},
      {"/i x.msi REMOVE=ALL", ProductRemoval, "REMOVE=ALL"},
      {"/i x.msi \"REMOVE=all\"", ProductRemoval, "REMOVE=all"},
      {"/i x.msi remove=\"All\"", ProductRemoval, "remove=All"},
      {"-I x.msi msipatchremove=p.msp", PatchRemoval, "msipatchremove=p.msp"},
      {"/qn REMOVE=ALL", ProductRemoval, "REMOVE=ALL"},
      {"/i x.msi REMOVE=Docs REMOVE=ALL", ProductRemoval, "REMOVE=ALL"},
      {"/i x.msi /qn /X", Uninstall, "/X"},
      {"/i x.msi -Uninstall p.msp", Uninstall, "-Uninstall"},
      // A product code as the target: the installed product is reconfigured, features
      // removed from it or not.
      {Line("/I%s"), ProductCodeTarget, product},
      {Line("/i %s"), ProductCodeTarget, product},
      {Line("/package %s /qn"), ProductCodeTarget, product},
      {Line("-PACKAGE %s"), ProductCodeTarget, product},
      {Line("/qn /i %s ADDLOCAL=ALL"), ProductCodeTarget, product},
      {Line("/i %s REMOVE=Docs"), ProductCodeTarget, product},
      // Installations of a package; a list of features to leave out is part of one.
      {"/i x.msi", PackageInstallation, ""},
      {"/package x.msi", PackageInstallation, ""},
      {"/qn /i x.msi", PackageInstallation, ""},
      {"/i x.msi ADDLOCAL=ALL REMOVE=Docs /qn", PackageInstallation, ""},
      {"/i x.msi REMOVE=Docs,Help", PackageInstallation, ""},
      {"/i x.msi remove=docs", PackageInstallation, ""},
      {"/i x.msi \"REMOVE=Docs\"", PackageInstallation, ""},
      {"/i x.msi REMOVE=ALL,Docs REMOVE=ALLDOCS", PackageInstallation, ""},
      {"/i x.msi REMOVE=", PackageInstallation, ""},
      {"/i x.msi \"REMOVE=\"", PackageInstallation, ""},
      {"/i x.msi MSIPATCHREMOVE=", PackageInstallation, ""},
      {"/i x.msi REMOVEX=ALL MYREMOVE=ALL", PackageInstallation, ""},
      {"INSTALLDIR=C:\\App /qn /norestart", PackageInstallation, ""},
      {"", PackageInstallation, ""},
      {"/i", PackageInstallation, ""},
      {"/ix.msi", PackageInstallation, ""},
      // Not a product code: no braces, a digit short, a later argument.
      {"/i 1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300", PackageInstallation, ""},
      {"/i {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E30}", PackageInstallation, ""},
      {Line("/i x.msi %s"), PackageInstallation, ""},
      // The argument after a log switch is its file name, whatever it looks like.
      {"/l*v -xsetup.log /i x.msi", PackageInstallation, ""},
      {"/log /x.log /i x.msi", PackageInstallation, ""},
      {"/i x.msi /L*V REMOVE=ALL", PackageInstallation, ""},
      {"/i x.msi -l \"/uninstall\"", PackageInstallation, ""},
      {Line("/i /l*v x.log %s"), PackageInstallation, ""},
      {"/l*v /x", PackageInstallation, ""},
      // A log switch after a log switch is one itself: the file name comes after it.
      {"/l*v /L /x {CODE}", PackageInstallation, ""},
      {"/l*v C:\\x.log /x {CODE}", Uninstall, "/x"},
      {"/log", PackageInstallation, ""},
  };
  for (const Case& c : cases) {
    const OperationDecision decision = DecideOperation(Wide(c.arguments));
    EXPECT_EQ(decision.operation, c.operation) << c.arguments;
    EXPECT_EQ(decision.argument, Wide(c.decidedBy)) << c.arguments;
    EXPECT_EQ(RequestsInstallation(Wide(c.arguments)), c.operation == PackageInstallation);
  }
}

TEST(InstallerOperation, FirstOperationSwitchDecides) {
  struct Case {
    const char* arguments;
    InstallerOperation operation;
  };
  const Case cases[] = {
      {"", PackageInstallation},
      {"INSTALLDIR=C:\\App /qn /norestart", PackageInstallation},
      {"/i a.msi", PackageInstallation},
      {"-i a.msi", PackageInstallation},
      {"/integratedsomething", PackageInstallation},
      {"/PACKAGE a.msi", PackageInstallation},
      {"/forcerestart /i a.msi", PackageInstallation},
      {"/passive /promptrestart /quiet /qb! /i a.msi", PackageInstallation},
      {"/i a.msi /x", Uninstall},
      {"/x {CODE}", Uninstall},
      {"/X{CODE}", Uninstall},
      {"/qn \"/x\" {CODE}", Uninstall},
      {"\"/i a.msi\" /x", Uninstall},
      {"-x a.msi", Uninstall},
      {"/qn /x a.msi /i b.msi", Uninstall},
      {"/uninstall a.msi", Uninstall},
      {"/UNINSTALL a.msi", Uninstall},
      {"/f a.msi", Repair},
      {"/fa a.msi", Repair},
      {"/FvomUS a.msi", Repair},
      {"/pecdoamusv a.msi", PackageInstallation},  // /p takes no letters after it
      {"/fpecdoamusv a.msi", Repair},
      {"/fx a.msi", PackageInstallation},
      {"/a a.msi", AdministrativeInstallation},
      {"/p x.msp", PatchApplication},
      {"/update x.msp", PatchApplication},
      {"/updates x.msp", PackageInstallation},
      {"/y a.dll", ModuleRegistration},
      {"/Z a.dll", ModuleUnregistration},
      {"/?", HelpRequest},
      {"-h", HelpRequest},
      {"/Help", HelpRequest},
      {"/ju a.msi", Advertisement},
      {"/JM a.msi", Advertisement},
      {"/j a.msi", PackageInstallation},
      {"/jx a.msi", PackageInstallation},
      {"/ - x i", PackageInstallation},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideOperation(Wide(c.arguments)).operation, c.operation) << c.arguments;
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

// The package an installation names, for the tool to read: the target of the first
// operation switch, as msiexec takes it.
TEST(InstallerOperation, AnInstallationNamesItsPackage) {
  struct Case {
    const char* arguments;
    const char* package;
  };
  const Case cases[] = {
      {"/i product.msi /qn", "product.msi"},
      {"-PACKAGE \"C:\\My Packages\\product.msi\" /qn", "C:\\My Packages\\product.msi"},
      {"/Iproduct.msi", "product.msi"},
      {"/qn /l*v /i.log /i D:\\a.msi /i D:\\b.msi", "D:\\a.msi"},
      {"/i /qn a.msi", ""},  // a switch is no package
      {"/i", ""},
      {"/qn ADDLOCAL=ALL", ""},
      {"/x a.msi", ""},
      {"/i a.msi REMOVE=ALL", ""},
      {"/a a.msi", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InstallationPackage(Wide(c.arguments)), Wide(c.package)) << c.arguments;
}

}  // namespace
