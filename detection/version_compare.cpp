#include "version_compare.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value the standard decimal conversion gives, clamped to the 32-bit range.
std::int32_t ComponentValue(std::string_view component) {
  size_t at = 0;
  while (at < component.size() && IsWhiteSpace(component[at])) ++at;
  bool negative = false;
  if (at < component.size() && (component[at] == '+' || component[at] == '-')) {
    negative = component[at] == '-';
    ++at;
  }
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  std::int64_t magnitude = 0;
  for (; at < component.size() && component[at] >= '0' && component[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (component[at] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::vector<std::string_view> ComponentsOf(std::string_view version) {
  std::vector<std::string_view> components;
  size_t start = 0;
  // A "." in the first position belongs to the first component.
  for (size_t at = 1; at < version.size(); ++at) {
    if (version[at] == '.') {
      components.push_back(version.substr(start, at - start));
      start = at + 1;
    }
  }
  components.push_back(version.substr(start < version.size() ? start : version.size()));
  return components;
}

// The order of the components both versions have, the first that differs deciding.
VersionOrder SharedComponentsOrder(const std::vector<std::string_view>& first,
                                   const std::vector<std::string_view>& second) {
  const size_t shared = std::min(first.size(), second.size());
  for (size_t i = 0; i < shared; ++i) {
    const std::int32_t firstValue = ComponentValue(first[i]);
    const std::int32_t secondValue = ComponentValue(second[i]);
    if (firstValue != secondValue) return firstValue < secondValue ? Older : Newer;
  }
  return Equal;
}

}  // namespace

VersionOrder CompareVersions(const std::string& first, const std::string& second) {
  // Versions are C texts: whatever follows a zero byte is not part of them.
  const auto firstComponents = ComponentsOf(first.c_str());
  const auto secondComponents = ComponentsOf(second.c_str());
  // The numbers first: 3.0.0 is newer than 2.1.0.5. Only when the shared components are all
  // equal does the count decide: 1.2 is older than 1.2.0.
  const VersionOrder shared = SharedComponentsOrder(firstComponents, secondComponents);
  if (shared != Equal || firstComponents.size() == secondComponents.size()) return shared;
  return firstComponents.size() < secondComponents.size() ? Older : Newer;
}

size_t VersionComponentCount(const std::string& version) {
  return ComponentsOf(version.c_str()).size();
}

bool OrderedByComponentCount(const std::string& first, const std::string& second) {
  const auto firstComponents = ComponentsOf(first.c_str());
  const auto secondComponents = ComponentsOf(second.c_str());
  return firstComponents.size() != secondComponents.size() &&
         SharedComponentsOrder(firstComponents, secondComponents) == Equal;
}
