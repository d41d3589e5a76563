#pragma once
// What a role mark shows for a role's wire name: the symbol ("key" for owner, "shield" for admin,
// "eye" for guest, "person" for member and any other role, matched ignoring case) and the title
// beside it ("Owner", "Admin", "Member", "Guest", else the role capitalised word by word).
//
// Thread-safety: pure functions.

#include <string>
#include <string_view>

namespace pelk::design {

std::string_view roleSymbolName(std::string_view role_utf8);
std::string roleTitle(std::string_view role_utf8);

}  // namespace pelk::design
