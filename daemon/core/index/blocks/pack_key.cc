#include "daemon/core/index/blocks/pack_key.h"

#include <vector>

namespace pelk::outbox {

std::optional<PackParts> pack_parts(std::string_view key) {
  // Up to four cuts from the end: name, "p", segment, kind; whatever is left is the prefix.
  std::vector<std::string_view> tail;
  std::string_view rest = key;
  std::optional<std::string_view> prefix;
  while (tail.size() < 4) {
    size_t slash = rest.rfind('/');
    if (slash == std::string_view::npos) {
      tail.push_back(rest);
      rest = {};
      break;
    }
    tail.push_back(rest.substr(slash + 1));
    rest = rest.substr(0, slash);
    if (tail.size() == 4) prefix = rest;
  }
  if (tail.size() < 4) return std::nullopt;
  std::string_view name = tail[0], p = tail[1], segment = tail[2], kind = tail[3];
  if (name.size() != 64) return std::nullopt;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  if (p != "p" || segment.empty()) return std::nullopt;
  PackParts parts;
  if (prefix) parts.prefix = std::string(*prefix);
  parts.kind = std::string(kind);
  parts.segment = std::string(segment);
  parts.name = std::string(name);
  return parts;
}

namespace {

// The key with its kind swapped from `from` to `to`; an empty or absent prefix gives a key that
// starts with the kind.
std::optional<std::string> with_kind(std::string_view key, std::string_view from, std::string_view to) {
  auto parts = pack_parts(key);
  if (!parts || parts->kind != from) return std::nullopt;
  std::string out;
  if (parts->prefix && !parts->prefix->empty()) out = *parts->prefix + "/";
  return out + std::string(to) + "/" + parts->segment + "/p/" + parts->name;
}

}  // namespace

std::optional<std::string> committed_pack_key(std::string_view key) { return with_kind(key, "w", "c"); }

std::optional<std::string> workspace_pack_key(std::string_view key) { return with_kind(key, "c", "w"); }

}  // namespace pelk::outbox
