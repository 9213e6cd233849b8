#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"
#include "app/installer_operation.h"

namespace {

using testing_support::Wide;

TEST(InstallerOperation, FirstOperationSwitchDecides) {
  struct Case {
    const char* arguments;
    bool installation;
  };
  const Case cases[] = {
      {"", true},
      {"INSTALLDIR=C:\\App /qn /norestart", true},
      {"/i a.msi", true},
      {"/I{CODE} REMOVE=ALL", true},
      {"-i a.msi", true},
      {"/integratedsomething", true},
      {"/PACKAGE a.msi", true},
      {"/forcerestart /i a.msi", true},
      {"/passive /promptrestart /quiet /qb! /i a.msi", true},
      {"/i a.msi /x", true},
      {"/x {CODE}", false},
      {"/X{CODE}", false},
      {"/qn \"/x\" {CODE}", false},
      {"\"/i a.msi\" /x", true},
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

}  // namespace
