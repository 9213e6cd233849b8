// Fails in the C++ runtime as only an internal fault of a shipped program would: "range" reads
// past the end of a text, "memory" asks for more memory than there is. Built with the runtime
// and internal error code of each shipped program: it ends as that program would.
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "range") == 0) {
    const std::string text = argv[1];
    return text.at(text.size() + 1);
  }
  if (argc == 2 && std::strcmp(argv[1], "memory") == 0) {
    std::vector<char> memory;
    memory.reserve(memory.max_size());
    memory.push_back(argv[1][0]);
    return memory.back();
  }
  return 0;
}
