#include "daemon/service/read/tree/check_name.h"

#include "platform/text.h"

namespace pelk::tree {

Result<void, std::string> check_name(std::string_view name) {
  bool fits = !name.empty() && name.size() <= kMaxNameBytes;
  if (!fits || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return Err("bad name " + platform::quoted(name));
  }
  return {};
}

}  // namespace pelk::tree
