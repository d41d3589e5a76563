/*
 * Converts UTF-8 to UTF-16, lets ICU fold, normalise or upper-case it, and converts the result
 * back. The transforming functions go through grow, which owns the output buffer and its retry.
 * Ill-formed input is replaced during conversion, except in utf16_to_utf8_strict, which answers
 * none. An ICU failure inside grow or normalizer ends the process, so no caller receives a wrong
 * key.
 */
#include "platform/unicode.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pelk::platform {
namespace {

// Runs an ICU "preflight then fill" string function.
template <class F>
std::u16string grow(const std::u16string& in, F&& f) {
  // The first size is a guess that usually avoids a second call: the 6 units of "straße" get 22,
  // and its upper case needs 7. The added 4 keeps the buffer non-empty for empty input.
  std::u16string out(in.size() * 3 + 4, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode ec = U_ZERO_ERROR;
    int32_t n = f(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                  reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), &ec);
    if (ec == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU answers the full length needed, so the second attempt fits, with one unit
      // for the terminator.
      out.assign(static_cast<size_t>(n) + 1, u'\0');
      continue;
    }
    if (U_FAILURE(ec)) {
      std::fprintf(stderr, "pelkos-core: ICU failed on a name (%s)\n", u_errorName(ec));
      std::abort();
    }
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // Reached only when the second attempt overflows as well.
  std::abort();
}

// ICU owns the shared instance it answers; it must not be closed.
const UNormalizer2* normalizer(bool compose) {
  UErrorCode ec = U_ZERO_ERROR;
  const UNormalizer2* n = compose ? unorm2_getNFCInstance(&ec) : unorm2_getNFDInstance(&ec);
  if (U_FAILURE(ec)) {
    std::fprintf(stderr, "pelkos-core: ICU normalisation data is missing (%s)\n", u_errorName(ec));
    std::abort();
  }
  return n;
}

std::u16string normalize(const std::u16string& in, bool compose) {
  const UNormalizer2* n = normalizer(compose);
  // unorm2_normalize takes the source before the destination, so the lambda reorders the arguments
  // into the shape grow calls.
  return grow(in, [n](UChar* dst, int32_t cap, const UChar* src, int32_t len, UErrorCode* ec) {
    return unorm2_normalize(n, src, len, dst, cap, ec);
  });
}

std::u16string fold(const std::u16string& in) {
  return grow(in, [](UChar* dst, int32_t cap, const UChar* src, int32_t len, UErrorCode* ec) {
    return u_strFoldCase(dst, cap, src, len, U_FOLD_CASE_DEFAULT, ec);
  });
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view s) {
  // UTF-16 never needs more units than UTF-8 has bytes: one byte gives at most one unit, and a
  // four-byte sequence gives two. One more unit leaves room for the terminator.
  std::u16string out(s.size() + 1, u'\0');
  int32_t len = 0;
  UErrorCode ec = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len, s.data(),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &ec);
  out.resize(static_cast<size_t>(len));
  return out;
}

// The first byte carries the sequence length and the top bits, and each later byte carries six
// bits. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf16_to_utf8(std::u16string_view s) {
  // Three bytes per unit is the worst case: a surrogate pair takes four bytes for two units, and a
  // replaced lone surrogate takes three.
  std::string out(s.size() * 3 + 1, '\0');
  int32_t len = 0;
  UErrorCode ec = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(s.data()),
                     static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &ec);
  out.resize(static_cast<size_t>(len));
  return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view s) {
  std::string out(s.size() * 3 + 1, '\0');
  int32_t len = 0;
  UErrorCode ec = U_ZERO_ERROR;
  // Without a substitution character ICU reports an unpaired surrogate as an error, which becomes
  // none below.
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(s.data()),
              static_cast<int32_t>(s.size()), &ec);
  if (U_FAILURE(ec)) return std::nullopt;
  out.resize(static_cast<size_t>(len));
  return out;
}

// Decomposition comes last because folding can yield composed letters. "CAFÉ" folds to "café" and
// then becomes "cafe" followed by U+0301, the same key as a name typed with the separate accent.
std::string fold_key(std::string_view utf8) { return utf16_to_utf8(normalize(fold(utf8_to_utf16(utf8)), false)); }
std::string to_nfc(std::string_view utf8) { return utf16_to_utf8(normalize(utf8_to_utf16(utf8), true)); }
std::string to_nfd(std::string_view utf8) { return utf16_to_utf8(normalize(utf8_to_utf16(utf8), false)); }

// The result can be longer than the input, as ß becomes two letters; grow allows for that.
std::string to_upper(std::string_view utf8) {
  return utf16_to_utf8(
      grow(utf8_to_utf16(utf8), [](UChar* dst, int32_t cap, const UChar* src, int32_t len, UErrorCode* ec) {
        return u_strToUpper(dst, cap, src, len, "", ec);
      }));
}

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0; }
bool is_lowercase(char32_t cp) { return u_isULowercase(static_cast<UChar32>(cp)) != 0; }

bool is_valid_utf8(std::string_view s) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  while (i < len) {
    UChar32 c;
    // U8_NEXT moves i past what it read, so the loop always ends, and sets c negative for an
    // ill-formed sequence. Empty input is valid.
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, len, c);
    if (c < 0) return false;
  }
  return true;
}

std::string unicode_version() {
  UVersionInfo v;
  u_getUnicodeVersion(v);
  char buf[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(v, buf);
  return buf;
}

std::string lossy_utf8(std::string_view bytes) {
  // Well-formed text skips the round trip. Otherwise the conversion to UTF-16 puts U+FFFD where
  // the bad bytes were, so "a\xFFb" keeps its a and b.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return utf16_to_utf8(utf8_to_utf16(bytes));
}

}  // namespace pelk::platform
