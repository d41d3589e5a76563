// The updater: asks the signed update feed whether a newer build is offered, and fetches and checks
// the offered build into a staging folder. The feed is one JSON object (version, build, notes, url,
// length, sha256) whose detached signature `<feed url>.sig` is the 64-byte Ed25519 signature of the
// feed's bytes under the built-in key. The archive (a tar, compressed or not) must have the feed's
// length and SHA-256, every entry of it is judged before anything is written (no absolute path,
// no "..", no device, FIFO or socket, no set-id bit, no link leading out of the folder), and the
// folder it unpacks to must check out as a signed copy whose build is newer than the installed
// one. Nothing downloaded runs, and nothing is written outside the staging folder, before these
// checks: a refusal removes what was unpacked.
//
// Codes (UpdateError, our domain): a feed that is not newer 1001; a bad feed signature, length or
// digest 3001; an unsafe entry or a copy that does not check out 3002; a copy not newer than the
// installed build 4006; anything else (the feed unreachable, a feed that does not read) 2001.
//
// Thread-safety: the calls block on the network and the disk; run them off the GUI thread. One
// Updater may be used from one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/updates/swap_records.h"
#include "app/updates/updater/feed_item.h"
#include "platform/result.h"

namespace pelk::app::updates {

// The feed's fields; none unless every field is there with its type (length a whole number, the
// digest 64 hex digits).
std::optional<FeedItem> feedItemOf(std::string_view json);

// Whether the address may be fetched: https, or http to a loopback host when allowed.
bool fetchAllowed(std::string_view url, bool loopbackHttp);

struct UpdaterSettings {
  std::string feedUrl;
  std::string keyBase64;  // the public key the feed and the copy are checked under
  std::string identifier = "com.omberlux.pelkos";
  bool loopbackHttp = false;
  uint64_t feedCap = 1 << 20;  // the longest feed or signature read
};

class Updater {
 public:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  // The item the feed offers when its build is newer than `installedBuild`; 1001 when it is not.
  Result<FeedItem, UpdateError> check(int64_t installedBuild) const;
  // Fetches the item's archive to `<staging>.download`, checks it and unpacks it into `staging`
  // (which must not exist yet; its parent must). Answers the staged copy's path. `received`, when
  // given, is told on this thread of the bytes that came since it was last told (every 256 KiB
  // and at the end).
  Result<std::string, UpdateError> stage(const FeedItem& item, int64_t installedBuild, const std::string& staging,
                                         const std::function<void(uint64_t)>& received = {}) const;

  const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
};

// The archive's first unsafe entry, as a sentence; none when every entry may be unpacked. Reads
// headers only.
std::optional<std::string> unsafeArchiveEntry(const std::string& archive);
// Unpacks a judged archive into `folder` (made here); the sentence of the failure otherwise.
Result<void, std::string> unpackArchive(const std::string& archive, const std::string& folder);

}  // namespace pelk::app::updates
