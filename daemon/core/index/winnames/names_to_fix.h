// One live name that Windows clients cannot carry, as the application's list of names to fix shows
// it. The problem itself is not kept: a reader recomputes it with winname::problem.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::winnames {

struct NameToFix {
  std::string name;
  std::string path;  // the node's drive path; empty when it cannot be built
  int64_t id = 0;
  int64_t parent = 0;
  bool dir = false;
};

}  // namespace pelk::winnames
