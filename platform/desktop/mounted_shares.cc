/*
 * Builds a list of mounted SMB shares from mountinfo lines and finds which share a path leads to.
 * Each line is sorted by its file system type: kernel mounts are parsed from their source and
 * options, while a FUSE mount is listed and each folder name parsed. An entry that does not parse
 * is skipped without affecting the others. shareBehindLinks works apart from this, on path text
 * and readlink alone, with share paths supplied by its caller.
 */
#include "platform/desktop/mounted_shares.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/desktop/uri_text.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::desktop {

namespace {

// An absolute path with "." and empty segments dropped and ".." taking its folder off, as text.
std::string lexicallyNormal(const std::string& path) {
  // The parts are views into path, so they are joined into a new string before returning.
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the top ".." has nothing to take off and is dropped: "/a/../../b" pushes a, pops it,
      // ignores the second "..", and gives "/b".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto part : parts) out.append("/").append(part);
  return out.empty() ? "/" : out;
}

std::optional<int> portOf(std::string_view text) {
  auto n = platform::parse_decimal_u64(text);
  // The range is checked on the wide number, before the cast to int could change it.
  if (!n || *n == 0 || *n > 65535) return std::nullopt;
  return static_cast<int>(*n);
}

// The value of key= in a comma-separated option list.
std::optional<std::string> option(std::string_view options, std::string_view key) {
  size_t start = 0;
  while (start <= options.size()) {
    size_t end = options.find(',', start);
    if (end == std::string_view::npos) end = options.size();
    std::string_view item = options.substr(start, end - start);
    // The size test keeps item[key.size()] in range, and the "=" test stops a key matching a
    // longer one: "user" does not match "username=ann", whose fifth character is "n".
    if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=') {
      return std::string(item.substr(key.size() + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<MountedShare> kernelShare(const platform::MountLine& line) {
  // "//host/share", possibly with a path below the share.
  std::string_view source = line.source;
  if (source.size() < 3 || source.substr(0, 2) != "//") return std::nullopt;
  source.remove_prefix(2);
  size_t slash = source.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= source.size()) return std::nullopt;
  MountedShare s;
  s.path = line.mount_point;
  s.host = std::string(source.substr(0, slash));
  std::string_view rest = source.substr(slash + 1);
  // A path below the share is cut off: "//nas/Media/sub" gives the share "Media".
  s.share = std::string(rest.substr(0, rest.find('/')));
  // option returns the first match, so the super options win over the mount's own options.
  const std::string options = line.super_options + "," + line.options;
  if (auto port = option(options, "port")) {
    auto n = portOf(*port);
    // A port that is present but invalid drops the share; the default port stands only when the
    // option is absent.
    if (!n) return std::nullopt;
    s.port = *n;
  }
  s.user = option(options, "username").value_or(option(options, "user").value_or(""));
  return s;
}

}  // namespace

std::optional<MountedShare> shareOfFuseFolder(std::string_view name) {
  constexpr std::string_view kPrefix = "smb-share:";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view spec = name.substr(kPrefix.size());
  MountedShare s;
  bool has_server = false;
  bool has_share = false;
  size_t start = 0;
  // With <=, an empty spec or a trailing comma still yields one empty item, which has no "=" and
  // refuses the name.
  while (start <= spec.size()) {
    size_t end = spec.find(',', start);
    if (end == std::string_view::npos) end = spec.size();
    std::string_view item = spec.substr(start, end - start);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = item.substr(0, eq);
    // Decoding comes after splitting, so an encoded comma or equals sign stays in the value:
    // "a%2Cb%3Dc" becomes "a,b=c". Keys that are not used, such as domain, must decode too.
    auto decoded = percentDecoded(item.substr(eq + 1));
    if (!decoded) return std::nullopt;
    const std::string& value = *decoded;
    if (key == "server") {
      s.host = value;
      has_server = !value.empty();
    } else if (key == "share") {
      s.share = value;
      has_share = !value.empty();
    } else if (key == "port") {
      auto n = portOf(value);
      if (!n) return std::nullopt;
      s.port = *n;
    } else if (key == "user") {
      s.user = value;
    }
    start = end + 1;
  }
  if (!has_server || !has_share) return std::nullopt;
  // The path is still empty here; sharesOfMountLines fills it in, as only it knows the mount
  // point.
  return s;
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  return names;
}

bool folderOpens(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must be cleared first.
  errno = 0;
  const bool read = ::readdir(dir) != nullptr || errno == 0;
  ::closedir(dir);
  return read;
}

std::vector<MountedShare> sharesOfMountLines(const std::vector<platform::MountLine>& lines, const FolderLister& list) {
  std::vector<MountedShare> out;
  for (const auto& line : lines) {
    if (line.fstype == "cifs" || line.fstype == "smb3") {
      if (auto s = kernelShare(line)) out.push_back(std::move(*s));
    } else if (line.fstype == "fuse.gvfsd-fuse") {
      std::vector<std::string> names = list(line.mount_point);
      // readdir promises no order, so sorting makes the result repeatable.
      std::sort(names.begin(), names.end());
      for (const auto& name : names) {
        if (auto s = shareOfFuseFolder(name)) {
          s->path = platform::join(line.mount_point, name);
          out.push_back(std::move(*s));
        }
      }
    }
  }
  return out;
}

std::vector<MountedShare> mountedShares() {
  auto text = platform::read_file("/proc/self/mountinfo");
  if (!text.ok()) return {};
  return sharesOfMountLines(platform::parse_mountinfo(*text));
}

std::optional<std::string> shareBehindLinks(const std::string& path, const std::vector<std::string>& share_paths) {
  constexpr int kMostLinks = 16;
  std::string at = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    // Compared before readlink, so a path that is already a share is returned untouched. The match
    // is on exact text. With 16 as the limit, a share 16 links away is found and one 17 away is
    // not.
    if (std::find(share_paths.begin(), share_paths.end(), at) != share_paths.end()) return at;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf);
    // Covers a missing path, something that is not a link, and a target that fills the buffer and
    // may have been cut short.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
    std::string target(buf, static_cast<size_t>(n));
    // For "/pelk/relative" with the target "../volumes/./work" this gives
    // "/pelk/../volumes/./work", which is then normalised to "/volumes/work".
    if (target[0] != '/') target = at.substr(0, at.rfind('/') + 1) + target;
    at = lexicallyNormal(target);
  }
  return std::nullopt;
}

}  // namespace pelk::desktop
