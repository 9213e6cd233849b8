/*
 * Turns the verdict of FindVersionFault into words and writes the description file's XML. Both
 * values go into the XML unescaped, so a caller checks them first; hexadecimal digits, digits and
 * dots need no escaping.
 */
#include "description_text.h"

#include "../description/description_check.h"
#include "../detection/version_compare.h"
#include "../text/decimal.h"
#include "guid.h"

std::string VersionProblem(const std::string& version) {
  // The verdict is the program's; only the words are the tool's.
  const VersionFault fault = FindVersionFault(version);
  // fault.at counts from zero, while messages count from one: in "2.x" the x is at 2 and is
  // reported as character 3.
  const std::string where = " at character " + DecimalText(fault.at + 1);
  switch (fault.kind) {
    case VersionSound:
      return "";
    case NotDigitOrDot:
      return "it has " + Shown(version[fault.at]) + where +
             ", where only digits and dots belong (like 2.1.0)";
    case DotWithoutNumber:
      return "it has a dot" + where + " with no number before it";
    case EndsWithoutNumber:
      return version.empty() ? "it is empty" : "it ends with a dot";
    case MoreThanFourFields:
      return "it has " + DecimalText(VersionComponentCount(version)) +
             " fields, where Quillmore.exe takes one to four";
    case FieldAboveLargest:
      return "its field from character " + DecimalText(fault.at + 1) + " is above 2147483647";
  }
  return "";
}

bool HasFourthField(const std::string& version) { return VersionComponentCount(version) >= 4; }

std::string DescriptionFileText(const std::string& packedUpgradeCode, const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
         "<Package>\r\n"
         "  <UpgradeCode>" + packedUpgradeCode + "</UpgradeCode>\r\n"
         "  <DisplayVersion>" + version + "</DisplayVersion>\r\n"
         "</Package>\r\n";
}
