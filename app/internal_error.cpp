// Quillmore.exe's exit code when its C++ runtime cannot go on (out of memory, say): the one
// every deployment system reads as a failed installation. The run log tells it from msiexec's
// own 1603, which is logged as the installation's exit code.
extern const int InternalErrorExitCode = 1603;
