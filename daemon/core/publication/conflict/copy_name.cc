/*
 * Builds the name of a conflict copy and keeps the tally of copies made. named cleans the label
 * once, then asks candidate for tries 1 to 999 and looks each up in the folder until one is free;
 * copy_name is the same search with the conflict marker. The search does not touch the tally:
 * counting the copy takes a separate call to minted.
 */
#include "daemon/core/publication/conflict/copy_name.h"

#include "daemon/core/index/paths.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::conflict {
namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxLabel = 64;
constexpr size_t kMaxExtension = 16;

// Length of the longest prefix of `s` within `limit` bytes that ends at a character boundary.
size_t cut_at_boundary(std::string_view s, size_t limit) {
  if (s.size() <= limit) return s.size();
  // s[n] is the first byte left out. While it continues a character, that character began before
  // the cut, so the cut moves back to its lead byte: 63 letters and "\xC3\xA9" with limit 64 give
  // 63.
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Length of the character that starts at s[i], or 0 when the byte there starts no well-formed
// UTF-8 sequence (a stray continuation, an overlong form, a surrogate, a cut-off sequence).
size_t char_length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Bytes C0 and C1 could only start overlong forms, and F5 upward lies past the last code point,
  // so they get length 0 here; is_valid_utf8 settles the remaining bad sequences.
  size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (len == 0 || i + len > s.size() || !platform::is_valid_utf8(s.substr(i, len))) return 0;
  return len;
}

char32_t code_point(std::string_view c) {
  auto low6 = [&](size_t k) { return static_cast<char32_t>(c[k] & 0x3F); };
  auto lead = static_cast<unsigned char>(c[0]);
  switch (c.size()) {
    case 1: return lead;
    case 2: return (char32_t{lead & 0x1Fu} << 6) | low6(1);
    case 3: return (char32_t{lead & 0x0Fu} << 12) | (low6(1) << 6) | low6(2);
    default: return (char32_t{lead & 0x07u} << 18) | (low6(1) << 12) | (low6(2) << 6) | low6(3);
  }
}

}  // namespace

std::string clean_label(std::string_view label) {
  // Labels come from other machines: a byte that is not well-formed UTF-8 can no more be part of a
  // name than a control character can, and is replaced the same way.
  std::string replaced;
  for (size_t i = 0; i < label.size();) {
    size_t len = char_length(label, i);
    char32_t cp = len == 0 ? 0 : code_point(label.substr(i, len));
    bool bad = len == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) ||
               std::u32string_view(U"\"*/:<>?\\|").find(cp) != std::u32string_view::npos;
    if (bad) {
      replaced += '-';
    } else {
      replaced.append(label.substr(i, len));
    }
    i += len == 0 ? 1 : len;
  }
  std::string_view t = platform::trim_white_space(replaced);
  t = t.substr(0, cut_at_boundary(t, kMaxLabel));
  // The cut can expose white space from inside the label: 63 letters and " tail" are cut to 64
  // bytes that end in a space.
  t = platform::trim_white_space(t);
  return t.empty() ? std::string("unknown Mac") : std::string(t);
}

std::string candidate(std::string_view name, std::string_view marker, std::string_view label, int n) {
  std::string_view stem = name, extension;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0 && name.size() - dot <= kMaxExtension) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  std::string suffix = std::string(marker) + std::string(label);
  if (n >= 2) suffix += ", " + std::to_string(n);
  suffix += ")";
  suffix += extension;
  // Sizes are unsigned, so the check keeps the subtraction from wrapping. With a cleaned label, a
  // marker of 17 bytes and n up to 999 the suffix is at most 17 + 64 + 5 + 1 + 16 = 103 bytes,
  // which leaves the stem at least 152.
  size_t room = suffix.size() >= kMaxName ? 0 : kMaxName - suffix.size();
  return std::string(stem.substr(0, cut_at_boundary(stem, room))) + suffix;
}

std::optional<std::string> named(std::string_view name, std::string_view marker, std::string_view label,
                                 sql::Conn& conn, int64_t folder) {
  std::string clean = clean_label(label);
  for (int n = 1; n <= 999; ++n) {
    std::string c = candidate(name, marker, clean, n);
    auto found = index::child(conn, folder, c);
    // found is false on a failed lookup; an empty value inside it means the folder has no such
    // child.
    if (found && !found->has_value()) return c;
  }
  return std::nullopt;
}

std::optional<std::string> copy_name(std::string_view name, std::string_view label, sql::Conn& conn, int64_t folder) {
  return named(name, kConflictMarker, label, conn, folder);
}

index::IndexResult<void> minted(sql::Conn& conn, std::string_view original, std::string_view copy) {
  // The fixed key only = 0 keeps the tally to one row: the first call inserts it with count 1,
  // later ones hit the conflict and add to it.
  PELK_TRY(conn.run("INSERT INTO conflict_copies (only, count, latest_original, latest_copy) VALUES (0, 1, ?1, ?2) "
                    "ON CONFLICT(only) DO UPDATE SET count = count + 1, latest_original = excluded.latest_original, "
                    "latest_copy = excluded.latest_copy",
                    original, copy));
  return {};
}

index::IndexResult<Stats> stats(sql::Conn& conn) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT count, latest_original, latest_copy FROM conflict_copies WHERE only = 0"));
  PELK_ASSIGN(bool row, s.step());
  if (!row) return Stats{};
  return Stats{static_cast<uint64_t>(s.int64(0)), s.text(1), s.text(2)};
}

}  // namespace pelk::conflict
