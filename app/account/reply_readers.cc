/*
 * Draws short texts out of reply bodies that may be JSON, plain text or broken bytes. reasonText
 * first asks jsonString for the "error" member; failing that it decodes the body to UTF-16, trims
 * it, cuts it at a character boundary and encodes it again. The work is done in UTF-16 because the
 * ICU break iterator is opened on that form. Nothing is kept between calls.
 */
#include "app/account/reply_readers.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace pelk::app::account {
namespace {

constexpr int32_t kReasonClusters = 200;

// The first call has no buffer and only measures, which leaves an overflow error in status. It
// must be reset, since ICU functions return at once when handed a failed status. An "é" of two
// bytes measures as one unit.
std::u16string decodeReplacing(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr,
                       &status);
  std::u16string out(static_cast<size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), length, &length, bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr,
                       &status);
  return U_SUCCESS(status) ? out : std::u16string();
}

// Measures and then fills, with the same reset of status in between as in decodeReplacing.
std::string encode(const char16_t* text, int32_t length) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t bytes = 0;
  u_strToUTF8(nullptr, 0, &bytes, text, length, &status);
  std::string out(static_cast<size_t>(bytes), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), bytes, &bytes, text, length, &status);
  return U_SUCCESS(status) ? out : std::string();
}

// [start, end) of the text without white space or line ends at either end, in UTF-16 units.
std::pair<int32_t, int32_t> trimmed(const std::u16string& text) {
  int32_t start = 0, end = static_cast<int32_t>(text.size());
  while (start < end) {
    UChar32 c;
    int32_t next = start;
    // Steps over a whole code point, surrogate pairs included, in next; start follows only once
    // the character proves to be white space.
    U16_NEXT(text.data(), next, end, c);
    if (!u_isUWhiteSpace(c)) break;
    start = next;
  }
  while (end > start) {
    UChar32 c;
    int32_t before = end;
    U16_PREV(text.data(), start, before, c);
    if (!u_isUWhiteSpace(c)) break;
    end = before;
  }
  return {start, end};
}

}  // namespace

std::string reasonText(std::string_view body) {
  if (auto error = jsonString("error", body)) return *error;
  const std::u16string text = decodeReplacing(body);
  const auto [start, end] = trimmed(text);
  if (start >= end) return "no reason given";
  UErrorCode status = U_ZERO_ERROR;
  // The iterator reads the text in place, so text has to outlive it. Its positions count from
  // start, not from the beginning of text.
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> clusters(
      ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.data()) + start, end - start, &status),
      ubrk_close);
  // The whole text stays unless a boundary is found after 200 steps. With 250 plain letters at
  // reaches 200 and the cut falls there; with 3 it runs into UBRK_DONE and cut stays 3. A failed
  // open also keeps the whole text.
  int32_t cut = end - start;
  if (U_SUCCESS(status)) {
    int32_t at = ubrk_first(clusters.get());
    for (int32_t n = 0; n < kReasonClusters && at != UBRK_DONE; ++n) at = ubrk_next(clusters.get());
    if (at != UBRK_DONE) cut = at;
  }
  return encode(text.data() + start, cut);
}

std::optional<std::string> jsonString(std::string_view key, std::string_view body) {
  const auto j = nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto it = j.find(std::string(key));
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Takes a value that is already parsed, so several members can be read without parsing the body
// again for each, as jsonString does.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace pelk::app::account
