// Input: up to three versions separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "detection/version_compare.h"
#include "fuzz_check.h"

namespace {

VersionOrder Reversed(VersionOrder order) {
  return order == Older ? Newer : order == Newer ? Older : Equal;
}

// Separators count from the second character on; a leading "." belongs to the first component.
size_t ComponentCount(const std::string& version) {
  size_t count = 1;
  for (size_t at = 1; at < version.size(); ++at) count += version[at] == '.';
  return count;
}

bool NotAfter(VersionOrder order) { return order != Newer; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string versions[3];
  size_t index = 0;
  for (size_t at = 0; at < size; ++at) {
    if (data[at] == 0 && index < 2)
      ++index;
    else if (data[at] != 0)
      versions[index] += static_cast<char>(data[at]);
  }
  const std::string& a = versions[0];
  const std::string& b = versions[1];
  const std::string& c = versions[2];

  const VersionOrder ab = CompareVersions(a, b);
  FUZZ_REQUIRE(ab == Older || ab == Equal || ab == Newer);
  FUZZ_REQUIRE(CompareVersions(b, a) == Reversed(ab));
  FUZZ_REQUIRE(CompareVersions(a, a) == Equal);

  // The number of components decides before any value is read.
  const size_t aCount = ComponentCount(a), bCount = ComponentCount(b);
  if (aCount != bCount) FUZZ_REQUIRE(ab == (aCount < bCount ? Older : Newer));

  // The order is a total preorder: "not after" is transitive.
  const VersionOrder bc = CompareVersions(b, c);
  if (NotAfter(ab) && NotAfter(bc)) FUZZ_REQUIRE(NotAfter(CompareVersions(a, c)));
  if (ab == Equal && bc == Equal) FUZZ_REQUIRE(CompareVersions(a, c) == Equal);
  return 0;
}
