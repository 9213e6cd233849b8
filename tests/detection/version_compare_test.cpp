#include <gtest/gtest.h>

#include <string>

#include "detection/version_compare.h"

namespace {

VersionOrder Mirrored(VersionOrder order) {
  return order == Older ? Newer : order == Newer ? Older : Equal;
}

TEST(CompareVersions, OrdersByComponentCountThenSignedValues) {
  struct Case {
    std::string first, second;
    VersionOrder order;
  };
  const std::string manyOnes = [] {
    std::string text = "1";
    for (int i = 0; i < 299; ++i) text += ".1";
    return text;
  }();
  const Case cases[] = {
      {"1.2.3", "1.2.3", Equal},
      {"1.2.10", "1.2.9", Newer},
      {"1.02", "1.2", Equal},
      {"1.2", "1.2.0", Older},
      {"2.0", "1.0.0", Older},
      {"1.0.0.1", "9.9", Newer},
      {"", "0", Equal},
      {"", "1", Older},
      {"", "2.1.0", Older},
      {"1.x", "1.0", Equal},
      {"1.2b", "1.2", Equal},
      {"1..2", "1.0.2", Equal},
      {"1.", "1.0", Equal},
      {".5", "0", Equal},
      {".5", "0.5", Older},
      {"1.-1", "1.0", Older},
      {"1.+2", "1.2", Equal},
      {"1,2", "1", Equal},
      {" 1. \t2", "1.2", Equal},
      {"1.2\n", "1.2", Equal},
      {"1.99999999999", "1.2147483647", Equal},
      {"1.99999999999", "1.2147483646", Newer},
      {"1.-99999999999", "1.-2147483648", Equal},
      {"1.-99999999999", "1.-2147483647", Older},
      {"1.+-2", "1.0", Equal},
      {std::string("1.2\0.3", 6), "1.2", Equal},
      // Longer than 255 bytes: compared in full, never cut.
      {"2.1." + std::string(296, '0') + "1", "2.1.0", Newer},
      {manyOnes, manyOnes + ".1", Older},
      {manyOnes, manyOnes.substr(0, manyOnes.size() - 1) + "2", Older},
      {std::string(300, ' ') + "7", "7", Equal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.first, c.second), c.order)
        << '"' << c.first << "\" against \"" << c.second << '"';
    EXPECT_EQ(CompareVersions(c.second, c.first), Mirrored(c.order))
        << '"' << c.second << "\" against \"" << c.first << '"';
  }
}

}  // namespace
