// LinkPerson: someone a share link is for, known by their e-mail address.
//
// Thread-safety: plain values.
#pragma once

#include <optional>
#include <string>

namespace pelk::app::views {

struct LinkPerson {
  std::string email;                // the person's identity in lists
  std::optional<std::string> name;  // none: shown by their address
  bool teammate = false;
  bool operator==(const LinkPerson&) const = default;
};

}  // namespace pelk::app::views
