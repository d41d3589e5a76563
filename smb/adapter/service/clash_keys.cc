/*
 * Turns a share name into two lookup keys and tests or records them in a set the caller owns.
 * clash_keys builds the pair, clashes looks for either key and take adds both; clashes records
 * nothing, so a name counts as given only once take has run.
 */
#include "smb/adapter/service/clash_keys.h"

#include <unicode/ustring.h>

#include "platform/unicode.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb::adapter {
namespace {

// Full (not simple) lower-casing, locale-independent: a character may become several.
std::string to_lower(std::string_view utf8) {
  const std::u16string in = platform::utf8_to_utf16(utf8);
  // Lower-casing can lengthen the text: U+0130 becomes two units, so nine of them need 18 where
  // this buffer holds 17, and the loop runs again with the length ICU reported.
  std::u16string out(in.size() + 8, u'\0');
  for (;;) {
    UErrorCode ec = U_ZERO_ERROR;
    const int32_t n = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                   reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), "", &ec);
    if (ec == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n), u'\0');
      continue;
    }
    if (U_FAILURE(ec)) return std::string(utf8);
    out.resize(static_cast<size_t>(n));
    return platform::utf16_to_utf8(out);
  }
}

}  // namespace

ClashKeys clash_keys(std::string_view name) {
  return ClashKeys{share_key(name), std::string(1, '\0') + to_lower(name)};
}

bool clashes(const TakenNames& taken, const ClashKeys& keys) {
  return taken.contains(keys.share) || taken.contains(keys.fold);
}

void take(TakenNames& taken, const ClashKeys& keys) {
  taken.insert(keys.share);
  taken.insert(keys.fold);
}

}  // namespace pelk::smb::adapter
