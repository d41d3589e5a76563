/*
 * Answers from a plain stat when the path exists as written, and otherwise walks it from the root,
 * replacing a part that is absent with the folder entry equal to it in NFC. The walk stats each
 * part as asked before it lists the folder, which is what gives the exact spelling priority. An
 * error other than ENOENT ends the search with no size.
 */
#include "extensions/finder/core/local_size.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/unicode.h"

namespace pelk::finder {
namespace {

std::optional<uint64_t> sizeAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// The entry of `folder` whose name is `name` once both are composed, if any.
std::optional<std::string> entryNamed(const std::string& folder, std::string_view name) {
  // An empty folder means the walk is still at the root, which opendir has to be given as "/".
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "/" : folder.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  const std::string wanted = platform::to_nfc(name);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view here = entry->d_name;
    if (here == "." || here == "..") continue;
    if (platform::to_nfc(here) == wanted) return std::string(here);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> localFileSize(const std::string& path) {
  if (auto size = sizeAt(path)) return size;
  if (errno != ENOENT || !path.starts_with('/')) return std::nullopt;
  std::string found;  // the part of the path followed so far, as the disk spells it
  for (size_t at = 1; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view name = std::string_view(path).substr(at, end - at);
    at = end + 1;
    // Doubled and trailing slashes produce empty parts, which name nothing.
    if (name.empty()) continue;
    struct stat st {};
    std::string next = found + "/" + std::string(name);
    if (::stat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return std::nullopt;
      // The listing uses the spelling found so far, so a composed request can continue below a
      // decomposed folder.
      auto entry = entryNamed(found, name);
      if (!entry) return std::nullopt;
      next = found + "/" + *entry;
    }
    found = std::move(next);
  }
  return sizeAt(found);
}

}  // namespace pelk::finder
