/*
 * Gives the board's rows their order and decides which keys are the same row. Kept paths are cut
 * into components and compared piece by piece, so spellings that differ only in slashes meet as
 * one key. BoardKeyOrder cuts paths only when share and file both tie.
 */
#include "smb/adapter/board/board_key.h"

#include <vector>

namespace pelk::smb::adapter {
namespace {

// One component of a path; the kinds sort before any named component, in this order.
struct Component {
  enum Kind : uint8_t { Root, Current, Parent, Named };
  Kind kind;
  std::string_view name;  // for Named

  bool operator==(const Component& other) const { return kind == other.kind && name == other.name; }
  std::strong_ordering operator<=>(const Component& other) const {
    if (kind != other.kind) return kind <=> other.kind;
    // Byte order: string_view compares its chars as unsigned.
    const int c = name.compare(other.name);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
};

// The names are views into `path`, so the result must not outlive the text it was cut from.
std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  size_t at = 0;
  if (!path.empty() && path.front() == '/') out.push_back({Component::Root, {}});
  // With a trailing slash `at` equals the size once; that last pass finds an empty part and adds
  // nothing.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == ".") {
      // Only a "." that starts a relative path says anything.
      if (out.empty()) out.push_back({Component::Current, {}});
    } else if (part == "..") {
      // Kept, not resolved: "/a/../b" stays a different path from "/b".
      out.push_back({Component::Parent, {}});
    } else if (!part.empty()) {
      out.push_back({Component::Named, part});
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

std::strong_ordering compare_paths(std::string_view a, std::string_view b) {
  if (a == b) return std::strong_ordering::equal;
  const std::vector<Component> left = components(a), right = components(b);
  return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
}

bool BoardKeyOrder::operator()(const BoardKey& a, const BoardKey& b) const {
  if (const int c = a.share.compare(b.share); c != 0) return c < 0;
  if (a.file != b.file) return a.file < b.file;
  return compare_paths(a.kept_path, b.kept_path) < 0;
}

}  // namespace pelk::smb::adapter
