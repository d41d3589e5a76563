/*
 * Decides whether a reported engine path lies inside this application's bundle. Both paths are
 * first normalized as text, without resolving symbolic links, and compared by prefix. Only when
 * that settles nothing does judge() ask the file system, while rejudge() falls back on the earlier
 * verdict instead.
 */
#include "app/spine/daemon/daemon_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace pelk::app::DaemonIdentity {

std::string standardized(std::string_view path) {
  std::string p(path);
  if (!p.empty() && p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
    const char* home = std::getenv("HOME");
    if (home) p = std::string(home) + p.substr(1);
  }
  if (p.empty()) return p;
  const bool absolute = p[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (part == "..") {
      // At the root ".." has nothing to remove and is dropped; in a relative path it is kept.
      // "/a/b/../c" gives "/a/c", while "../../x" stays as it is.
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  return out;
}

Presence presence(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return Presence::exists;
  // Only these two errors show that nothing is there; another, such as a denied folder, leaves the
  // question open.
  return errno == ENOENT || errno == ENOTDIR ? Presence::missing : Presence::unknown;
}

namespace {

// Steps 1 to 3 of a judgement: ours, unknown, or none when the file system must decide.
std::optional<Engine> judgedByPaths(const std::string& engine, const std::string& bundle) {
  if (engine.empty() || bundle.empty()) return Engine::unknown;
  // The added slash keeps "/A/X.app2/e" from passing as part of "/A/X.app".
  if (engine == bundle || engine.starts_with(bundle + "/")) return Engine::ours;
  return std::nullopt;
}

}  // namespace

Engine judge(std::string_view enginePath, std::string_view bundlePath) {
  const std::string engine = standardized(enginePath);
  const std::string bundle = standardized(bundlePath);
  if (auto decided = judgedByPaths(engine, bundle)) return *decided;
  const size_t at = engine.find(".app/Contents/");
  // "/Old/X.app/Contents/MacOS/e" is cut to "/Old/X.app", so the check is for the bundle, not the
  // engine file.
  const std::string engineBundle = at == std::string::npos ? engine : engine.substr(0, at) + ".app";
  switch (presence(engineBundle)) {
    case Presence::exists: return Engine::anotherCopy;
    case Presence::missing: return Engine::moved;
    case Presence::unknown: return Engine::unknown;
  }
  return Engine::unknown;
}

Engine rejudge(std::string_view enginePath, std::string_view bundlePath, Engine earlier) {
  if (auto decided = judgedByPaths(standardized(enginePath), standardized(bundlePath))) return *decided;
  // An earlier ours is not carried over, because the paths no longer bear it out; it becomes
  // unknown.
  return earlier == Engine::moved || earlier == Engine::anotherCopy ? earlier : Engine::unknown;
}

}  // namespace pelk::app::DaemonIdentity
