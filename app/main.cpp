#include "driver.h"

int main(int argc, char** argv) { return RunQuillmore(argc, argv); }
