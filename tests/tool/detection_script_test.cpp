#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tool/detection_script.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(DetectionScriptText, FilledInAsciiCrLfAndWellUnderConfigurationManagersLimit) {
  const std::string script =
      DetectionScriptText("1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0", "2.1.0.7");
  EXPECT_NE(script.find("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}"), std::string::npos);
  EXPECT_NE(script.find("$UpgradeCode = '1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0'\r\n"),
            std::string::npos);
  EXPECT_NE(script.find("$RequestedVersion = '2.1.0.7'\r\n"), std::string::npos);
  EXPECT_NE(script.find(", written by QuillmoreTool "), std::string::npos);
  for (const char* placeholder : {"@PACKED@", "@GUID@", "@VERSION@", "@TOOL@"})
    EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
  for (char c : script) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(Count(script, "\n"), Count(script, "\r\n"));
  EXPECT_EQ(Count(script, "\r"), Count(script, "\r\n"));
  EXPECT_EQ(Count(script, "\r\n#region registry\r\n"), 1u);
  EXPECT_EQ(Count(script, "\r\n#endregion registry\r\n"), 1u);
  // It speaks to the administrator: nothing of how the project's own tests run it.
  for (const char* word : {"test", "Linux"}) EXPECT_EQ(script.find(word), std::string::npos);
  // Configuration Manager takes scripts of up to 32 KB, its signature block included.
  EXPECT_LT(script.size(), 20u * 1024);
}

// How the registry is read is the registry region's alone, so that the tests can replace it.
TEST(DetectionScriptText, NothingOutsideTheRegistryRegionNamesHowTheRegistryIsRead) {
  std::string script = DetectionScriptText("1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0", "2.1.0");
  const size_t begin = script.find("\r\n#region registry\r\n");
  const size_t end = script.find("\r\n#endregion registry\r\n");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string outside = script.substr(0, begin) + script.substr(end);
  for (char& c : outside) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"registrykey", "regkey", "hklm:", "get-itemproperty", "get-childitem"})
    EXPECT_EQ(outside.find(name), std::string::npos) << name;
}

}  // namespace
