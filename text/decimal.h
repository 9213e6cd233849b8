#pragma once
// Numbers in the texts of both programs: run log lines, the walk's reports, the tool's messages.
#include <cstdint>
#include <string>

// Process IDs and exit codes are unsigned 32-bit numbers: values from 2^31 up are rendered
// as themselves, not as negative numbers.
int CountDecimalDigits(std::uint32_t value);
// The lowest `digitCount` decimal digits of the value, with leading zeros where it has fewer.
std::string FormatDecimal(std::uint32_t value, int digitCount);
// The plain decimal text of the value, "0" for zero.
std::string DecimalText(std::uint32_t value);
