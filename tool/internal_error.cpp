// QuillmoreTool.exe's exit code when its C++ runtime cannot go on (out of memory, say).
#include "exit_codes.h"

extern const int InternalErrorExitCode = ToolInternalError;
