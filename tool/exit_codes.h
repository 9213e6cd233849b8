#pragma once

// The tool's exit codes, as its help and the README list them.
inline constexpr int ToolSucceeded = 0;
// A file is missing, unreadable or no installer package, a value is malformed, the output
// file exists; `check --detect` cannot decide.
inline constexpr int ToolFailed = 1;
// An unknown command or option, an argument missing or one too many.
inline constexpr int ToolUsageError = 2;
// `check`: the description file's values make the program find nothing or order wrongly.
inline constexpr int DescriptionFileFaulty = 3;
// The tool could not go on (out of memory, say): no answer at all.
inline constexpr int ToolInternalError = 4;
