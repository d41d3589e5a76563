// How the provider writes to a drive. A file's new bytes are committed from the local copy the
// framework handed over, against the content version the change was based on, the daemon keeping
// them as a conflict copy when the file has moved on (commitSave). A package is never built in
// place: it lands entry by entry in a hidden staging folder beside its place, which takes the
// package's name in one rename only once every entry has landed, so a half-copied package never
// shows under its own name (landPackage). A retry with the same stage key finds the same staging
// folder, removes what the local package no longer has and saves only the files that differ.
//
// Also the names these writes make: the staging folder's (stageName), the conflict copy's of a
// package saved whole (conflictCopyName), and the key of such a package's contents
// (packageDigest).
//
// Thread-safety: the functions run inside the caller's work item, one daemon request after
// another; the progress may be read or cancelled meanwhile, and a cancel is seen between entries.
#pragma once

#include <functional>
#include <string>

#include "app/spine/daemon/daemon_client.h"
#include "extensions/provider/framework/framework.h"

namespace pelk::provider {

// The label the daemon records with bytes it keeps aside: "host, yyyy-MM-dd HH.mm.ss".
using ConflictLabel = std::function<std::string()>;

// The item the daemon knows by `identifier` (operation 2), named by that identifier.
Result<FileProviderItem, Failure> lookUpItem(const std::string& identifier, const app::DaemonRequesting& daemon);

// ".pelk-pkg-" and the key's first 128 letters, marks, digits, "_" and "-".
std::string stageName(std::string_view key);

// "base (conflict copy, label).ext", or "base (conflict copy).ext" when that is no name the drive
// can show.
std::string conflictCopyName(const std::string& name, const std::string& label);

// 16 hex digits summing up a local folder's tree by paths, sizes and modification times, in no
// order of the walk.
std::string packageDigest(const std::string& folder);

struct Saved {
  uint64_t first = 0, bytes = 0, version = 0;
};
// Operation 14: the staged file at `path` as item `id`'s new content over `base`; stale(true) when
// the daemon kept it as a conflict copy.
Result<Saved, Failure> commitSave(uint64_t id, uint64_t base, const std::string& path, const std::string& label,
                                  const app::DaemonRequesting& daemon);

struct Landing {
  const app::DaemonRequesting& daemon;
  ConflictLabel label;
};

// The local folder landed as `name` in `parent` through the staging folder of `stageKey`; the
// published package's item, or the collision with the item that holds the name.
Result<FileProviderItem, Failure> landPackage(const Landing& landing, const std::string& folder,
                                              const std::string& name, const std::string& parent,
                                              const std::string& stageKey, Progress& progress);

}  // namespace pelk::provider
