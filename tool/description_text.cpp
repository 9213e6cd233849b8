#include "description_text.h"

#include "../text/decimal.h"
#include "guid.h"

namespace {

// The largest field the program compares as a number: it refuses a version with a larger one.
constexpr unsigned long long LargestField = 2147483647;
// The most fields Quillmore.exe takes in a requested version.
constexpr size_t MostFields = 4;

}  // namespace

std::string VersionProblem(const std::string& version) {
  if (version.empty()) return "it is empty";
  size_t fieldStart = 0;
  size_t fields = 1;
  unsigned long long field = 0;
  // A field too large counts only once the version is otherwise sound, as for the program.
  std::string tooLarge;
  for (size_t at = 0; at <= version.size(); ++at) {
    const std::string where = " at character " + DecimalText(at + 1);
    if (at == version.size() || version[at] == '.') {
      if (at == fieldStart)
        return at == version.size() ? "it ends with a dot" : "it has a dot" + where +
                                                                 " with no number before it";
      field = 0;
      fieldStart = at + 1;
      fields += at == version.size() ? 0 : 1;
      continue;
    }
    if (version[at] < '0' || version[at] > '9')
      return "it has " + Shown(version[at]) + where +
             ", where only digits and dots belong (like 2.1.0)";
    if (field <= LargestField) field = field * 10 + static_cast<unsigned>(version[at] - '0');
    if (field > LargestField && tooLarge.empty())
      tooLarge = "its field from character " + DecimalText(fieldStart + 1) + " is above 2147483647";
  }
  if (fields > MostFields)
    return "it has " + DecimalText(fields) + " fields, where Quillmore.exe takes one to four";
  return tooLarge;
}

bool HasFourthField(const std::string& version) {
  size_t dots = 0;
  for (char c : version) dots += c == '.' ? 1 : 0;
  return dots >= 3;
}

std::string DescriptionFileText(const std::string& packedUpgradeCode, const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
         "<Package>\r\n"
         "  <UpgradeCode>" + packedUpgradeCode + "</UpgradeCode>\r\n"
         "  <DisplayVersion>" + version + "</DisplayVersion>\r\n"
         "</Package>\r\n";
}
