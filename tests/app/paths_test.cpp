#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"
#include "app/paths.h"
#include "platform/standin/control.h"

namespace {

using PathsTest = testing_support::WorkDirectoryTest;

// "C:\" and folders of 200 characters up to `length` characters in all, ending in "\a.exe".
std::string ModulePathOf(size_t length) {
  // Stopping at a remainder of 208 or less leaves at least 8 characters, so the last folder never
  // has an empty name. For 259, one round gives 203, then 49 letters and 7 other characters
  // complete it.
  std::string path = "C:";
  while (length - path.size() > 201 + 7) path += "\\" + std::string(200, 'd');
  path += "\\" + std::string(length - path.size() - 7, 'e') + "\\a.exe";
  return path;
}

TEST_F(PathsTest, OwnPathWholeUpToThePlatformsLongestPath) {
  for (size_t length : {259u, 260u, 16639u, 16640u, 16641u, 32766u, 32767u}) {
    const std::string path = ModulePathOf(length);
    ASSERT_EQ(path.size(), length);
    standin::SetModuleFileName(path);
    EXPECT_EQ(OwnExecutablePath(), testing_support::Wide(path)) << length << " characters";
  }
}

TEST_F(PathsTest, OwnPathLongerThanThePlatformAllowsOrNotToBeHadIsEmpty) {
  for (size_t length : {32768u, 40000u}) {
    standin::SetModuleFileName(ModulePathOf(length));
    EXPECT_EQ(OwnExecutablePath(), L"") << length << " characters";
  }
  // This path is short enough to be returned whole, so an empty result here comes from the failed
  // call, not from the length.
  standin::SetModuleFileName("C:\\pkg\\Quillmore.exe");
  standin::FailCalls(standin::Call::GetModuleFileNameW, 1, 1, 5);
  EXPECT_EQ(OwnExecutablePath(), L"");
}

}  // namespace
