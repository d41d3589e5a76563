#include "daemon/core/publication/conflict/copy_name.h"

#include "daemon/core/index/paths.h"
#include "platform/text.h"

namespace pelk::conflict {
namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxLabel = 64;
constexpr size_t kMaxExtension = 16;

// Length of the longest prefix of `s` within `limit` bytes that ends at a character boundary.
size_t cut_at_boundary(std::string_view s, size_t limit) {
  if (s.size() <= limit) return s.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Decodes one UTF-8 character at s[i]; answers its code point and length (a stray byte is itself).
char32_t decode(std::string_view s, size_t i, size_t& len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c < 0xE0 && cont(1)) {
    len = 2;
    return ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
  }
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
    len = 3;
    return ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
  }
  if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
    len = 4;
    return ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
  }
  len = 1;
  return c;
}

}  // namespace

std::string clean_label(std::string_view label) {
  std::string replaced;
  for (size_t i = 0; i < label.size();) {
    size_t len = 1;
    char32_t cp = decode(label, i, len);
    bool bad = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || std::u32string_view(U"\"*/:<>?\\|").find(cp) !=
                                                             std::u32string_view::npos;
    if (bad) {
      replaced += '-';
    } else {
      replaced.append(label.substr(i, len));
    }
    i += len;
  }
  std::string_view t = platform::trim_white_space(replaced);
  t = t.substr(0, cut_at_boundary(t, kMaxLabel));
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
  size_t room = suffix.size() >= kMaxName ? 0 : kMaxName - suffix.size();
  return std::string(stem.substr(0, cut_at_boundary(stem, room))) + suffix;
}

std::optional<std::string> named(std::string_view name, std::string_view marker, std::string_view label,
                                 sql::Conn& conn, int64_t folder) {
  std::string clean = clean_label(label);
  for (int n = 1; n <= 999; ++n) {
    std::string c = candidate(name, marker, clean, n);
    auto found = index::child(conn, folder, c);
    if (found && !found->has_value()) return c;
  }
  return std::nullopt;
}

std::optional<std::string> copy_name(std::string_view name, std::string_view label, sql::Conn& conn, int64_t folder) {
  return named(name, kConflictMarker, label, conn, folder);
}

index::IndexResult<void> minted(sql::Conn& conn, std::string_view original, std::string_view copy) {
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
