/*
 * Classifies drive paths by their bytes alone, working on views into the caller's string.
 * autosave_rotation looks at the last two components, picks a parser by folder and extension, and
 * joins what the parser returns into an owned key; is_rotation only asks whether that key exists.
 * is_autosave_path and is_app_cache_path instead split the whole path and test the components
 * before the last. No state is shared between calls.
 */
#include "daemon/core/index/retain/autosave.h"

#include <array>
#include <cstddef>
#include <vector>

namespace pelk::retain {
namespace {

constexpr std::string_view kPremiereFolder = "Adobe Premiere Pro Auto-Save";
constexpr std::string_view kAfterEffectsFolder = "Adobe After Effects Auto-Save";
constexpr std::string_view kBundleSuffix = ".fcpbundle";
constexpr std::string_view kPremiereExtension = ".prproj";
constexpr std::string_view kAfterEffectsExtension = ".aep";
constexpr std::string_view kAfterEffectsCounter = " auto-save ";
constexpr std::string_view kCachePrefix = "Disk Cache - ";
constexpr std::string_view kCacheSuffix = ".noindex";
// Documents people keep in a cache folder by mistake still count as work.
constexpr std::array<std::string_view, 10> kProjectExtensions = {"prproj", "fcpxml", "aepx", "aep", "aet",
                                                                 "drp",    "drt",    "avp",  "ptx", "psd"};

// An empty path gives one empty part, so the result is never empty and callers may use back() and
// size() - 1. A leading "/" gives an empty first part: "/a/b" splits into "", "a", "b". The parts
// are views and last only as long as the text behind `path`.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 1 to 9 ASCII digits and nothing else.
bool is_counter(std::string_view s) {
  // The cap is on length; the digits are never turned into a number, so leading zeros pass and
  // nothing can overflow.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// "-YYYY-MM-DD_hh-mm-ss" at the start of `s`.
bool is_time_stamp(std::string_view s) {
  // Each 'd' stands for any digit and the other characters for themselves. Ranges are not checked,
  // so "-2024-99-99_99-99-99" passes too.
  constexpr std::string_view kShape = "-dddd-dd-dd_dd-dd-dd";
  if (s.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? !is_digit(s[i]) : s[i] != kShape[i]) return false;
  }
  return true;
}

// Folds only A to Z; other bytes, UTF-8 sequences included, must be equal as they stand.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct PrefixAndTail {
  std::string_view prefix;
  std::string_view tail;
};

// A Premiere autosave stem: "<project>-YYYY-MM-DD_hh-mm-ss[-<tail>]", or "<project>-<counter>".
std::optional<PrefixAndTail> premiere_parts(std::string_view stem) {
  // Must stay equal to the length of kShape in is_time_stamp, since the text after a stamp is cut
  // at this offset.
  constexpr size_t kStamp = 20;
  if (stem.size() >= kStamp) {
    // Scans from the rightmost place a stamp fits down to 0; the test comes before the decrement,
    // so the unsigned index does not wrap inside the loop. "Film-2024-05-01_10-00-00-2" has 26
    // characters, so p starts at 6 and matches at 4, giving prefix "Film" and tail "2".
    for (size_t p = stem.size() - kStamp + 1; p-- > 0;) {
      if (!is_time_stamp(stem.substr(p))) continue;
      std::string_view after = stem.substr(p + kStamp);
      // Only the end of the stem or "-" and at least one character may follow a stamp; otherwise
      // the scan goes on to the left.
      if (!after.empty() && (after.size() < 2 || after[0] != '-')) continue;
      // The rightmost stamp decides; a stamp with no project in front names no rotation.
      if (p == 0) return std::nullopt;
      return PrefixAndTail{stem.substr(0, p), after.empty() ? after : after.substr(1)};
    }
  }
  // Reached only when no stamp was accepted. "Film-12" gives "Film"; "-12" gives an empty prefix,
  // which autosave_rotation turns down.
  size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || !is_counter(stem.substr(dash + 1))) return std::nullopt;
  return PrefixAndTail{stem.substr(0, dash), {}};
}

// An After Effects autosave: "<project> auto-save <counter>".
std::optional<PrefixAndTail> after_effects_parts(std::string_view base) {
  // The last counter decides, so "Comp auto-save 2 auto-save 17" belongs to the project "Comp
  // auto-save 2".
  size_t at = base.rfind(kAfterEffectsCounter);
  if (at == std::string_view::npos || !is_counter(base.substr(at + kAfterEffectsCounter.size()))) {
    return std::nullopt;
  }
  return PrefixAndTail{base.substr(0, at), {}};
}

}  // namespace

bool is_autosave_path(std::string_view path) {
  std::vector<std::string_view> parts = split(path);
  // Stops before the last part, because the item itself does not count as a folder on its own
  // path.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string_view c = parts[i];
    if (c == kAfterEffectsFolder || c == kPremiereFolder) return true;
    if (c.size() > kBundleSuffix.size() && c.ends_with(kBundleSuffix)) return true;
  }
  return false;
}

std::optional<std::string> autosave_rotation(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view file = path.substr(slash + 1);
  std::string_view folder_path = path.substr(0, slash);
  size_t cut = folder_path.rfind('/');
  std::string_view folder = cut == std::string_view::npos ? folder_path : folder_path.substr(cut + 1);
  std::optional<PrefixAndTail> parts;
  if (folder == kPremiereFolder && file.size() > 6 && file.ends_with(kPremiereExtension)) {
    parts = premiere_parts(file.substr(0, file.size() - kPremiereExtension.size()));
  } else if (folder == kAfterEffectsFolder && file.ends_with(kAfterEffectsExtension)) {
    parts = after_effects_parts(file.substr(0, file.size() - kAfterEffectsExtension.size()));
  }
  if (!parts || parts->prefix.empty()) return std::nullopt;
  std::string key;
  key.reserve(folder_path.size() + folder.size() + parts->prefix.size() + parts->tail.size() + 3);
  // The NULs keep the parts from running together: a name in a drive path cannot hold one, so two
  // different splits cannot give the same key.
  key.append(folder_path).push_back('\0');
  key.append(folder).push_back('\0');
  key.append(parts->prefix).push_back('\0');
  key.append(parts->tail);
  return key;
}

bool is_rotation(std::string_view path) { return autosave_rotation(path).has_value(); }

bool is_app_cache_path(std::string_view path) {
  std::vector<std::string_view> parts = split(path);
  if (parts.size() < 2) return false;
  std::string_view name = parts.back();
  // Tested before the folders, so a project document is kept out of the cache at any depth. Only
  // the text after the last dot counts: "cut.psd" is a document, "cut.psd.tmp" is not.
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot + 1);
    for (std::string_view project : kProjectExtensions) {
      if (equal_ignoring_ascii_case(extension, project)) return false;
    }
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string_view c = parts[i];
    // Strictly longer than both together, so at least one character stands between them and "Disk
    // Cache - .noindex" does not match.
    if (c.size() > kCachePrefix.size() + kCacheSuffix.size() && c.starts_with(kCachePrefix) &&
        c.ends_with(kCacheSuffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace pelk::retain
