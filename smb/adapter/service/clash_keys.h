// When two share names are one name: the server matches shares by their share key (full
// upper-casing, then NFC), and names that differ only in case are told apart by nobody who mounts
// them, so the fold key (U+0000, then the name lower-cased by full Unicode case mapping) is kept
// beside it. Two names clash when either key is equal; both kinds live in one set, the fold key's
// leading NUL keeping it apart from every share key.
//
// Thread-safety: no state.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace pelk::smb::adapter {

struct ClashKeys {
  std::string share;  // share_key of the name
  std::string fold;   // "\0" + the name lower-cased
};

ClashKeys clash_keys(std::string_view name);

// The clash keys of names already given.
using TakenNames = std::set<std::string>;

bool clashes(const TakenNames& taken, const ClashKeys& keys);
void take(TakenNames& taken, const ClashKeys& keys);

}  // namespace pelk::smb::adapter
