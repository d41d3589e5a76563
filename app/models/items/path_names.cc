/*
 * Splits names at their extension, tidies absolute paths without following links and compares
 * paths as NFC text. pathExtension and nameWithoutExtension share one rule for the dot, so they
 * agree on what an extension is. isWithin does not standardize its arguments, so paths that may
 * hold ".." or doubled slashes have to go through standardizedPath first.
 */
#include "app/models/items/path_names.h"

#include <vector>

#include "platform/files.h"
#include "platform/unicode.h"

namespace pelk::app::views {
namespace {

// Where the extension's dot is in the last component, or npos.
size_t extensionDot(std::string_view name) {
  // The last dot counts, so "a.tar.gz" has the extension "gz".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string pathExtension(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now, so "/a/b.mov/" still gives "mov".
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string nameWithoutExtension(std::string_view path) {
  const std::string name = platform::last_component(path);
  const size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string standardizedPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      // With nothing left to drop, ".." is ignored: "/a/../../b" becomes "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string pathKey(std::string_view path) { return platform::to_nfc(path); }

bool isWithin(std::string_view path, std::string_view folder) {
  const std::string p = pathKey(path), f = pathKey(folder);
  if (p == f) return true;
  // The closing slash keeps "/a/bc" out of "/a/b". The root already ends with one, and a second
  // would match no path below it.
  const std::string prefix = f.ends_with('/') ? f : f + "/";
  return p.starts_with(prefix);
}

}  // namespace pelk::app::views
