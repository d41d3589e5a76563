#include "daemon/service/read/tree/check_name.h"

#include "platform/text.h"

namespace pelk::tree {

Result<void, std::string> check_name(std::string_view name) {
  bool fits = !name.empty() && name.size() <= kMaxNameBytes;
  if (!fits || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return Err("bad name " + platform::quoted(name));
  }
  // No mount can show an item by these names, and a path through them would not name it.
  if (name == "." || name == "..") return Err(platform::quoted(name) + ": not one path component");
  return {};
}

}  // namespace pelk::tree
