// The floor a run of the program is measured against: a Windows program that does nothing,
// built by the same compiler with the same flags and entry point, so it loads the same C
// runtime the same way.
int wmain() { return 0; }
