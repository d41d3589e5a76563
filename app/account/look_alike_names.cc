/*
 * Trims a name before folding it and compares names only through that key, so lists keyed by it
 * agree with the pairwise test.
 */
#include "app/account/look_alike_names.h"

#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::app::account {

std::string lookAlikeKey(std::string_view name) { return platform::fold_key(platform::trim_white_space(name)); }

bool looksAlike(std::string_view a, std::string_view b) { return lookAlikeKey(a) == lookAlikeKey(b); }

}  // namespace pelk::app::account
