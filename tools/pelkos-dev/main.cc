/*
 * Runs the command whose words match the start of the arguments and hands it only the arguments
 * after those words. Commands add themselves from static initialisers in their own files, so main
 * finds the list already filled.
 */
#include <cstdio>
#include <string>

#include "platform/heap.h"
#include "tools/pelkos-dev/command.h"

namespace pelk::dev {

// A local static is built on first use, so a registration works whichever file's initialisers run
// first.
std::vector<Command>& registry() {
  static std::vector<Command> all;
  return all;
}

bool register_command(Command c) {
  registry().push_back(std::move(c));
  return true;
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace pelk::dev

int main(int argc, char** argv) {
  using namespace pelk::dev;
  pelk::platform::keep_freed_memory_for_reuse();
  Args args(argv + 1, argv + argc);
  const Command* best = nullptr;
  for (const Command& c : commands()) {
    if (c.words.size() > args.size()) continue;
    bool match = true;
    for (size_t i = 0; i < c.words.size(); ++i) match = match && args[i] == c.words[i];
    // The longest match wins, and between equals the one registered first.
    if (match && (best == nullptr || c.words.size() > best->words.size())) best = &c;
  }
  if (best == nullptr) {
    std::fprintf(stderr, "usage:\n");
    for (const Command& c : commands()) {
      std::string words;
      for (const auto& w : c.words) words += " " + w;
      std::fprintf(stderr, "  pelkos-dev%s %s\n", words.c_str(), c.usage.c_str());
    }
    return 2;
  }
  return best->run(Args(args.begin() + static_cast<long>(best->words.size()), args.end()));
}
