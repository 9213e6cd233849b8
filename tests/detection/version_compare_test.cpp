/*
 * Checks version comparison from two sides: a table of cases read from a data file, and short
 * lists written out here for the helpers that show a version's numbers and component count. Each
 * table line is split at tabs, its two versions are unescaped, and the pair is compared in both
 * directions. The second result must mirror the first, so one line also tests the reverse order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "detection/version_compare.h"

namespace {

VersionOrder Mirrored(VersionOrder order) {
  return order == Older ? Newer : order == Newer ? Older : Equal;
}

// A field of the table with its escapes resolved.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (size_t at = 0; at < field.size(); ++at) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (field[at] != '\\' || at + 1 == field.size()) {
      text += field[at];
      continue;
    }
    const char escaped = field[++at];
    const std::string from = "tnvfr0\\";
    const char to[] = {'\t', '\n', '\v', '\f', '\r', '\0', '\\'};
    const size_t which = from.find(escaped);
    EXPECT_NE(which, std::string::npos) << "unknown escape in " << field;
    text += which == std::string::npos ? escaped : to[which];
  }
  return text;
}

std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Empty fields are kept, so a line starting with a tab gives an empty first version.
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The table is shared with other tests of the same order: one case a line.
TEST(CompareVersions, OrdersByNumbersThenByComponentCount) {
  std::ifstream table(QUILLMORE_TEST_DATA_DIR "/detection/version_order_cases.tsv",
                      std::ios::binary);
  ASSERT_TRUE(table.is_open());
  int cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = FieldsOf(line);
    ASSERT_EQ(fields.size(), 3u) << line;
    const std::string first = Unescaped(fields[0]);
    const std::string second = Unescaped(fields[1]);
    const VersionOrder order = fields[2] == "Older"   ? Older
                               : fields[2] == "Equal" ? Equal
                                                      : Newer;
    // Any unknown word has become Newer above, so a misspelt order must stop the test here; so
    // does a CR left before the LF by the binary read.
    ASSERT_TRUE(fields[2] == "Older" || fields[2] == "Equal" || fields[2] == "Newer") << line;
    EXPECT_EQ(CompareVersions(first, second), order) << line;
    EXPECT_EQ(CompareVersions(second, first), Mirrored(order)) << line;
    ++cases;
  }
  // Keeps an empty or cut-off table from passing unnoticed.
  EXPECT_GT(cases, 30);
}

TEST(CompareVersions, VersionAsComparedShowsEachComponentsNumber) {
  // Numbers outside the 32-bit signed range are expected at its nearest limit. The explicit length
  // 3 carries the zero byte into the string.
  const std::pair<std::string, std::string> cases[] = {
      {"2.1.0", "2.1.0"},          {"02.010", "2.10"},     {"v3.0.0", "0.0.0"},
      {"2.1-beta", "2.1"},         {"1..2", "1.0.2"},      {".5", "0"},
      {"", "0"},                   {" 7.+4", "7.4"},       {"-2147483649.99999999999", "-2147483648.2147483647"},
      {std::string("1\0.2", 3), "1"},
  };
  for (const auto& [version, compared] : cases)
    EXPECT_EQ(VersionAsCompared(version), compared) << version;
}

TEST(CompareVersions, OrderedByComponentCountOnlyWhereTheSharedComponentsAreEqual) {
  EXPECT_TRUE(OrderedByComponentCount("1.2", "1.2.0"));
  EXPECT_TRUE(OrderedByComponentCount("2.1.0.5", "2.1.0"));
  // 3 against 2 already decides, so the differing counts do not matter.
  EXPECT_FALSE(OrderedByComponentCount("3.0.0", "2.1.0.5"));
  EXPECT_FALSE(OrderedByComponentCount("2.1.0", "2.1.0"));
  EXPECT_EQ(VersionComponentCount("2.1.0.5"), 4u);
}

}  // namespace
