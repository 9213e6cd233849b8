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

  // Versions of different lengths are never equal; a version ordered against itself with one
  // more component is older, whatever that component says.
  if (ComponentCount(a) != ComponentCount(b)) FUZZ_REQUIRE(ab != Equal);
  if (!a.empty()) FUZZ_REQUIRE(CompareVersions(a, a + "." + b) == Older);

  // Antisymmetric and transitive over the triple: a total preorder.
  const VersionOrder bc = CompareVersions(b, c);
  const VersionOrder ac = CompareVersions(a, c);
  FUZZ_REQUIRE(CompareVersions(c, a) == Reversed(ac));
  if (NotAfter(ab) && NotAfter(bc)) FUZZ_REQUIRE(NotAfter(ac));
  if (ab == Older && NotAfter(bc)) FUZZ_REQUIRE(ac == Older);
  if (NotAfter(ab) && bc == Older) FUZZ_REQUIRE(ac == Older);
  if (ab == Equal && bc == Equal) FUZZ_REQUIRE(ac == Equal);
  return 0;
}
