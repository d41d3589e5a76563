// When two device names read the same to a person: white space and line breaks at either end left
// out, letter case aside, and a name typed in composed form the same as one in decomposed form.
// The device lists and the waiting list use it to find the devices nothing but a name would tell
// apart.
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app::account {

// The key two device names compare equal by when they read the same.
std::string lookAlikeKey(std::string_view name);
bool looksAlike(std::string_view a, std::string_view b);

}  // namespace pelk::app::account
