// The floor a run of the program is measured against: a Windows program that does nothing,
// built by the same compiler with the same flags, so it loads the same C runtime.
int main() { return 0; }
