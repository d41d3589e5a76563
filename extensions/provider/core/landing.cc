/*
 * Moves local files and whole packages onto the drive through daemon requests. A package is first
 * copied entry by entry into a staging folder beside its destination, and a rename then publishes
 * it in one step, so a half-copied package does not appear under its real name. The stage's name
 * is derived from a key, which lets a later attempt find it, skip children already there and
 * delete those gone from disk. Lookups, saves and the naming helpers are shared with the code that
 * handles single items.
 */
#include "extensions/provider/core/landing.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <vector>

#include "app/spine/daemon/item_records.h"
#include "extensions/provider/core/enumerator.h"
#include "platform/crypto.h"
#include "platform/desktop/app_log.h"

namespace pelk::provider {
namespace {

using app::DaemonOp;

// Ids, versions and parents all go out in this form, high byte first: 42 becomes seven zero bytes
// and then 0x2a.
void putU64(Bytes& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

const desktop::AppLogger& log() {
  static const desktop::AppLogger logger = desktop::appLogger("provider");
  return logger;
}

Failure shortRead() { return Failure::of(DaemonError::shortRead); }

// The names in a local folder, hidden ones included, in byte order (the walk's own order is the
// file system's, which no two runs need share).
Result<std::vector<std::string>, Failure> entriesOf(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return Err(Failure::ofFile("cannot list " + folder + ": " + std::strerror(errno)));
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry at every depth below `folder`, links not followed, as paths relative to it.
void walk(const std::string& folder, const std::string& relative, std::vector<std::string>& out) {
  auto names = entriesOf(relative.empty() ? folder : folder + "/" + relative);
  // A folder that cannot be listed adds nothing below itself and raises no error. That is enough
  // for counting and for the digest; fill lists each folder on its own and does report the
  // failure.
  if (!names.ok()) return;
  for (const std::string& name : *names) {
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    // A folder is recorded before its contents, giving "a" and then "a/b", so folders count as
    // entries too.
    out.push_back(rel);
    struct stat st {};
    if (::lstat((folder + "/" + rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) walk(folder, rel, out);
  }
}

// Checks the length before reading, because the id takes the first eight bytes. Anything after
// them is ignored.
Result<uint64_t, Failure> idOfReply(const Result<Bytes, DaemonError>& reply) {
  if (!reply.ok()) return Err(Failure::of(reply.error()));
  if (reply->size() < 8) return Err(shortRead());
  return app::readWireU64(*reply, 0);
}

Result<uint64_t, Failure> create(const app::DaemonRequesting& daemon, uint64_t parent, bool folder,
                                 const std::string& name) {
  Bytes body;
  putU64(body, parent);
  body.push_back(folder ? 1 : 0);
  if (auto t = app::appendText(body, name); !t.ok()) return Err(Failure::of(t.error()));
  return idOfReply(daemon.request(DaemonOp::create, body));
}

// The trailer the daemon reads after a delete's or rename's fixed fields.
Result<void, Failure> appendActor(Bytes& body, uint8_t flags, uint64_t id, uint64_t version, const std::string& label) {
  body.push_back(flags);
  putU64(body, id);
  putU64(body, version);
  if (auto t = app::appendText(body, label); !t.ok()) return Err(Failure::of(t.error()));
  return {};
}

// Carries the daemon, the label and the progress through the recursion. It holds references only,
// so it must not outlive the landPackage call that builds it.
struct Filler {
  const Landing& landing;
  Progress& progress;

  // Gets an empty file to write into, either by creating it or by adopting the one an earlier
  // attempt left, and then commits the local path to it. A folder at the name cannot be adopted
  // and fails the child.
  Result<void, Failure> landChild(const std::string& path, const std::string& name, int64_t size,
                                  std::optional<int64_t> modifiedMillis, const std::string& stage) {
    const app::DaemonRequesting& daemon = landing.daemon;
    std::optional<FileProviderItem> item;
    if (auto made = create(daemon, app::itemID(stage), false, name); made.ok()) {
      auto found = lookUpItem(std::to_string(*made), daemon);
      if (!found.ok()) return Err(found.error());
      item = std::move(*found);
    } else {
      auto found = app::lookupChild(name, stage, std::nullopt, daemon);
      if (!found.ok()) return Err(Failure::of(found.error()));
      if (!*found || (*found)->isFolder) {
        return Err(Failure::of(DaemonError::daemonError, name + " cannot land in its package's stage"));
      }
      const FileProviderItem& held = **found;
      // Skips a child that already landed: same size, and a local time no later than the held one.
      // With equal sizes, local 4000 against held 5000 is skipped, while local 6000 is sent again.
      // If the held size or either time is unknown, the child is sent.
      if (held.size && *held.size == static_cast<uint64_t>(size) && modifiedMillis && held.modified &&
          *modifiedMillis <= *held.modified) {
        return {};
      }
      item = held;
    }
    // Any failed save ends the child here, a stale one with a kept copy included, because the
    // package would otherwise be published without the local bytes in place.
    auto saved = commitSave(app::itemID(item->identifier), item->contentVersion, path, landing.label(), daemon);
    if (!saved.ok()) return Err(saved.error());
    return {};
  }

  // Makes a stage folder equal to the local one: leftovers are removed first, then each local
  // entry is landed, with folders handled by recursion. The first failure stops the work and
  // leaves what has landed for a retry.
  Result<void, Failure> fill(const std::string& folder, const std::string& stage) {
    const app::DaemonRequesting& daemon = landing.daemon;
    auto names = entriesOf(folder);
    if (!names.ok()) return Err(names.error());
    // Used to spot leftovers. If an earlier attempt landed a and b and b has since been deleted
    // locally, b is missing from this set and is removed from the stage.
    const std::set<std::string> local(names->begin(), names->end());
    auto listed = app::listContainer(stage, daemon);
    if (!listed.ok()) return Err(Failure::of(listed.error()));
    for (const FileProviderItem& held : *listed) {
      if (local.contains(held.name)) continue;
      log().log("package stage %{public}s held %{public}s from an earlier attempt, and it is gone from disk; removed "
                "so the package is what is local",
                stage, held.name);
      Bytes body;
      const uint64_t id = app::itemID(held.identifier);
      putU64(body, id);
      body.push_back(1);  // with its contents: a leftover folder goes whole
      if (auto t = appendActor(body, 5, id, held.contentVersion, landing.label()); !t.ok()) return t;
      if (auto r = daemon.request(DaemonOp::del, body); !r.ok()) return Err(Failure::of(r.error()));
    }
    for (const std::string& name : *names) {
      // Cancellation is noticed between entries, so a file already being committed is finished
      // first.
      if (progress.isCancelled()) return Err(Failure::userCancelled());
      if (!app::isShowableName(name)) return Err(Failure::of(DaemonError::unsafeName, name));
      const std::string path = folder + "/" + name;
      struct stat st {};
      // Links are not followed, so a link inside a package is seen as a link and refused below,
      // instead of its target being copied in.
      if (::lstat(path.c_str(), &st) != 0) {
        return Err(Failure::ofFile("cannot read " + path + ": " + std::strerror(errno)));
      }
      if (S_ISDIR(st.st_mode)) {
        auto sub = create(daemon, app::itemID(stage), true, name);
        if (!sub.ok()) return Err(sub.error());
        if (auto filled = fill(path, std::to_string(*sub)); !filled.ok()) return filled;
      } else if (!S_ISREG(st.st_mode)) {
        log().error("package child %{public}s is not a regular file; refused, never sent to commit", path);
        return Err(Failure::of(DaemonError::daemonError, name + " inside a package is not a regular file"));
      } else {
        // Seconds and nanoseconds are folded into whole milliseconds to compare with the held
        // time: 5 s and 250,000,000 ns give 5250.
        const int64_t millis = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (auto landed = landChild(path, name, st.st_size, millis, stage); !landed.ok()) return landed;
      }
      // A folder advances the count once, after its contents, and each file advances it once,
      // which matches the entries that walk counted for the total.
      progress.advance();
    }
    return {};
  }
};

}  // namespace

// The reply is decoded together with the identifier asked for, and a refused request and an
// undecodable record both come back as a Failure.
Result<FileProviderItem, Failure> lookUpItem(const std::string& identifier, const app::DaemonRequesting& daemon) {
  Bytes body;
  putU64(body, app::itemID(identifier));
  auto reply = daemon.request(DaemonOp::metadata, body);
  if (!reply.ok()) return Err(Failure::of(reply.error()));
  auto item = app::decodeMetadataRecord(identifier, *reply);
  if (!item.ok()) return Err(Failure::of(item.error()));
  return std::move(*item);
}

// Keeps letters, marks, numbers, "_" and "-", and drops the rest, so "a/b c.1" leaves "abc1"
// behind the prefix. The limit is 128 characters kept, not bytes. The result depends on the key
// alone, and a retry relies on that to find its stage.
std::string stageName(std::string_view key) {
  std::string kept;
  int32_t at = 0, taken = 0;
  const int32_t length = static_cast<int32_t>(key.size());
  while (at < length && taken < 128) {
    const int32_t from = at;
    UChar32 c = 0;
    U8_NEXT(key.data(), at, length, c);
    // Ill-formed UTF-8 gives a negative value. The position has moved on by then, so the loop
    // still comes to an end.
    if (c < 0) continue;
    const bool keep = c == '_' || c == '-' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
    if (!keep) continue;
    kept.append(key.substr(static_cast<size_t>(from), static_cast<size_t>(at - from)));
    ++taken;
  }
  return std::string(app::kPackageStagingPrefix) + kept;
}

// With the label "desk", "report.txt" becomes "report (conflict copy, desk).txt". Names such as
// ".profile" or "draft." count as having no extension and get the suffix at the end. If the label
// makes the name unshowable, it is left out.
std::string conflictCopyName(const std::string& name, const std::string& label) {
  // The extension is what follows the last "." of a name that does not start with it.
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
  const std::string base = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  std::string candidate = base + " (conflict copy, " + label + ")" + extension;
  if (app::isShowableName(candidate)) return candidate;
  return base + " (conflict copy)" + extension;
}

// Fingerprints a folder from the relative path, size and modification time of its entries, without
// reading file contents. The same tree under another parent folder gives the same digest, while a
// changed time gives a different line to hash.
std::string packageDigest(const std::string& folder) {
  char resolved[PATH_MAX];
  const std::string root = ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
  std::vector<std::string> entries;
  walk(root, "", entries);
  std::vector<std::string> lines;
  for (const std::string& rel : entries) {
    std::string line = "/" + rel;
    line.push_back('\0');
    struct stat st {};
    const bool read = ::lstat((root + "/" + rel).c_str(), &st) == 0;
    // Anything that is not a readable regular file is written as -1, which keeps a folder distinct
    // from an empty file, written as 0.
    line += read && S_ISREG(st.st_mode) ? std::to_string(st.st_size) : "-1";
    line.push_back('\0');
    const double seconds =
        read ? static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9 : 0.0;
    char number[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same number,
    // so 1.5 stays "1.5" and the locale plays no part.
    auto written = std::to_chars(number, number + sizeof number, seconds);
    line.append(number, written.ptr);
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) joined.push_back('\n');
    joined += lines[i];
  }
  const auto digest = platform::sha256(std::span(reinterpret_cast<const uint8_t*>(joined.data()), joined.size()));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Eight of the hash's bytes are used, two digits each, which makes 16 characters; 0x3f becomes
  // "3f".
  for (int i = 0; i < 8; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// Sends the local path rather than the file's bytes, along with the version the change is based
// on. The fields are read by position, so their order must stay as it is. The reply must hold
// three numbers of eight bytes, hence the minimum of 24.
Result<Saved, Failure> commitSave(uint64_t id, uint64_t base, const std::string& path, const std::string& label,
                                  const app::DaemonRequesting& daemon) {
  Bytes body;
  putU64(body, id);
  putU64(body, base);
  if (auto t = app::appendText(body, path); !t.ok()) return Err(Failure::of(t.error()));
  putU64(body, 0);
  body.push_back(0);
  body.push_back(1);
  if (auto t = app::appendText(body, label); !t.ok()) return Err(Failure::of(t.error()));
  auto reply = daemon.request(DaemonOp::commitStaged, body);
  if (!reply.ok()) return Err(Failure::of(reply.error()));
  if (reply->size() < 24) return Err(shortRead());
  return Saved{app::readWireU64(*reply, 0), app::readWireU64(*reply, 8), app::readWireU64(*reply, 16)};
}

// The order matters: make the stage, fill it completely, check that the name is free, and only
// then rename. The returned item is the stage itself under its new name, with the id it had from
// the start.
Result<FileProviderItem, Failure> landPackage(const Landing& landing, const std::string& folder,
                                              const std::string& name, const std::string& parent,
                                              const std::string& stageKey, Progress& progress) {
  const app::DaemonRequesting& daemon = landing.daemon;
  const std::string staging = stageName(stageKey);
  auto stageID = create(daemon, app::itemID(parent), true, staging);
  if (!stageID.ok()) return Err(stageID.error());
  const std::string stage = std::to_string(*stageID);

  std::vector<std::string> entries;
  walk(folder, "", entries);
  // The total is kept at 1 or more, so an empty package still has one unit to complete. This count
  // is taken before filling starts, as fill advances the progress from its first entry on.
  progress.setTotal(entries.size() <= 1 ? 1 : static_cast<int64_t>(entries.size()));

  Filler filler{landing, progress};
  if (auto filled = filler.fill(folder, stage); !filled.ok()) {
    log().error("package %{public}s: a child did not land in its stage %{public}s, so the package is left pending, "
                "not reported done without it; the stage is kept for the retry: %{public}@",
                name, staging, filled.error().description());
    // The caller gets this one failure whatever went wrong inside, cancellation included; the
    // actual cause is in the log line above.
    return Err(Failure::of(DaemonError::daemonError, "package " + name + " is incomplete"));
  }

  // The publishing rename replaces a file already at the name, so a holder is looked for first and
  // again after a refused rename (another device may take the name between the two).
  auto holderOf = [&]() { return app::lookupChild(name, parent, stage, daemon); };
  auto collided = [&](const FileProviderItem& holder) -> Result<FileProviderItem, Failure> {
    log().log("package %{public}s is complete in %{public}s but id %{public}s holds the name; the system moves one "
              "aside and the stage is kept for the retry",
              name, staging, holder.identifier);
    return Err(Failure::ofFramework(kFilenameCollision, holder));
  };
  // A lookup that fails does not stop the publishing; the rename is tried, and its own result
  // decides.
  if (auto held = holderOf(); held.ok() && *held) return collided(**held);
  Bytes body;
  putU64(body, *stageID);
  putU64(body, app::itemID(parent));
  // Begins as a failure, so a name or label that cannot be appended falls through to the error
  // handling below with no rename sent.
  Result<Bytes, DaemonError> published = Err(DaemonError{DaemonError::unsafeName, name});
  if (app::appendText(body, name).ok() && appendActor(body, 8, *stageID, 0, landing.label()).ok()) {
    published = daemon.request(DaemonOp::rename, body);
  }
  if (published.ok()) return lookUpItem(stage, daemon);
  auto holder = holderOf();
  // When nobody holds the name, the refusal had another reason, so the rename's own error is
  // returned instead of a collision.
  if (!holder.ok() || !*holder) return Err(Failure::of(published.error()));
  return collided(**holder);
}

}  // namespace pelk::provider
