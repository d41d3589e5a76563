/*
 * Converts between URIs and the plain addresses used for items. A file URI becomes a bare local
 * path; an smb one keeps its scheme and host in front of the decoded path, and the way back tells
 * the two apart by that prefix.
 */
#include "extensions/finder/core/item_address.h"

#include <algorithm>

#include "platform/desktop/uri_text.h"

namespace pelk::finder {
namespace {

constexpr std::string_view kFile = "file://";
constexpr std::string_view kSmb = "smb://";

// The path decoded part by part, so an escaped "/" is caught rather than taken for a separator.
std::optional<std::string> decodedPath(std::string_view path) {
  std::string out;
  size_t at = 0;
  // The bound is inclusive so that a trailing slash yields one last empty part: "/a/" rebuilds as
  // "/a/", then is trimmed to "/a".
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    auto part = desktop::percentDecoded(path.substr(at, slash - at));
    if (!part || part->find('/') != std::string::npos) return std::nullopt;
    out += *part;
    if (slash == path.size()) break;
    out += '/';
    at = slash + 1;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

std::optional<std::string> addressOfUri(std::string_view uri) {
  std::string_view rest;
  std::string head;
  if (uri.starts_with(kFile)) {
    rest = uri.substr(kFile.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
  } else if (uri.starts_with(kSmb)) {
    rest = uri.substr(kSmb.size());
    const size_t slash = rest.find('/');
    // The host is copied undecoded, port included; only what follows it is decoded.
    head = std::string(kSmb) + std::string(rest.substr(0, slash == std::string_view::npos ? rest.size() : slash));
    if (slash == std::string_view::npos) return head;
    rest = rest.substr(slash);
  } else {
    return std::nullopt;
  }
  auto path = decodedPath(rest);
  if (!path) return std::nullopt;
  if (!head.empty() && *path == "/") return head;
  return head + *path;
}

std::string uriOfAddress(std::string_view address) {
  std::string head = "file://";
  std::string_view path = address;
  if (address.starts_with(kSmb)) {
    // Searching starts past the scheme, whose own slashes would otherwise match first.
    const size_t slash = address.find('/', kSmb.size());
    head = std::string(address.substr(0, slash == std::string_view::npos ? address.size() : slash));
    path = slash == std::string_view::npos ? std::string_view() : address.substr(slash);
  }
  return head + desktop::percentEncoded(path, "/");
}

}  // namespace pelk::finder
