#include "version_compare.h"

#include <cstdint>
#include <string_view>

#include "../text/decimal.h"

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

// The component that begins at `at`; moves `at` to where the next one begins, or to npos
// after the last. A "." in the first position belongs to the first component.
std::string_view NextComponent(std::string_view version, size_t& at) {
  const size_t end = version.find('.', at == 0 ? 1 : at);
  const std::string_view component =
      version.substr(at, end == std::string_view::npos ? end : end - at);
  at = end == std::string_view::npos ? end : end + 1;
  return component;
}

size_t ComponentCount(std::string_view version) {
  size_t count = 0;
  for (size_t at = 0; at != std::string_view::npos; NextComponent(version, at)) ++count;
  return count;
}

// The order of the components both versions have, the first that differs deciding.
VersionOrder SharedComponentsOrder(std::string_view first, std::string_view second) {
  size_t firstAt = 0;
  size_t secondAt = 0;
  while (firstAt != std::string_view::npos && secondAt != std::string_view::npos) {
    const std::int32_t firstValue = ComponentValue(NextComponent(first, firstAt));
    const std::int32_t secondValue = ComponentValue(NextComponent(second, secondAt));
    if (firstValue != secondValue) return firstValue < secondValue ? Older : Newer;
  }
  return Equal;
}

}  // namespace

VersionOrder CompareVersions(const std::string& first, const std::string& second) {
  // Versions are C texts: whatever follows a zero byte is not part of them.
  const std::string_view firstText = first.c_str();
  const std::string_view secondText = second.c_str();
  // The numbers first: 3.0.0 is newer than 2.1.0.5. Only when the shared components are all
  // equal does the count decide: 1.2 is older than 1.2.0.
  const VersionOrder shared = SharedComponentsOrder(firstText, secondText);
  const size_t firstCount = ComponentCount(firstText);
  const size_t secondCount = ComponentCount(secondText);
  if (shared != Equal || firstCount == secondCount) return shared;
  return firstCount < secondCount ? Older : Newer;
}

size_t VersionComponentCount(const std::string& version) { return ComponentCount(version.c_str()); }

bool OrderedByComponentCount(const std::string& first, const std::string& second) {
  return ComponentCount(first.c_str()) != ComponentCount(second.c_str()) &&
         SharedComponentsOrder(first.c_str(), second.c_str()) == Equal;
}

std::string VersionAsCompared(const std::string& version) {
  const std::string_view text = version.c_str();
  std::string compared;
  for (size_t at = 0; at != std::string_view::npos;) {
    const std::int64_t value = ComponentValue(NextComponent(text, at));
    if (value < 0) compared += '-';
    compared += DecimalText(static_cast<std::uint32_t>(value < 0 ? -value : value));
    if (at != std::string_view::npos) compared += '.';
  }
  return compared;
}
