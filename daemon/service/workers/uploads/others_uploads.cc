/*
 * Turns the uploads part of a presence answer into index listings and log lines. listed opens the
 * sealed names, passes the readable uploads to the index in one reconcile call and logs what the
 * index says it added, removed or refused; kept_out logs this machine's files that were withheld.
 * Both use Tracks to remember earlier answers, so a lasting condition is not logged again with
 * each one.
 */
#include "daemon/service/workers/uploads/others_uploads.h"

#include "daemon/service/serve/log/daemon_log.h"
#include "platform/crypto.h"

namespace pelk::service::uploads {

void listed(index::Index& index, const cipher::Key& key, const std::string& label,
            const std::optional<std::vector<gateway::RemoteUpload>>& uploads, uint64_t dropped, bool reconcile,
            Tracks& tracks, int64_t now_ms) {
  if (!uploads) {
    if (!tracks.no_uploads) {
      tracks.no_uploads = true;
      say(label + ": UPLOADS NOT LISTED: the control plane's answer carries no uploads, so files other devices are "
                  "still uploading do not show here until it does");
    }
    // A missing list leaves the index as it is, whereas an empty list still goes on to the
    // reconcile.
    return;
  }
  tracks.no_uploads = false;
  const cipher::Cipher cipher(key);
  std::vector<index::uploads::Seen> seen;
  uint64_t unreadable = dropped;
  for (const gateway::RemoteUpload& u : *uploads) {
    // The name opens only with the key and file id it was sealed with; a failure is counted and
    // skipped.
    auto name = cipher.open_presence_name(platform::as_bytes(u.file), u.name_sealed);
    if (!name) {
      ++unreadable;
      continue;
    }
    seen.push_back(index::uploads::Seen{u.file, u.parent, std::move(*name), u.device, u.device_name, u.size, u.sent,
                                        u.idle_ms, u.mtime, u.age_ms});
  }
  // Logged when the count reaches a new non-zero value: 1, 1, 2 gives two lines, and so does 1, 0,
  // 1, because the zero is stored too.
  if (unreadable != 0 && unreadable != tracks.unreadable) {
    say(label + ": UPLOADS PARTLY LISTED: " + std::to_string(unreadable) +
        " upload(s) in the control plane's answer could not be read and are not shown here");
  }
  tracks.unreadable = unreadable;
  if (!reconcile) return;
  auto done = index.reconcile_uploads(seen, now_ms);
  if (!done.ok()) {
    say(label + ": UPLOADS NOT LISTED: another device's uploads could not be written to this index: " +
        done.error().display());
    return;
  }
  for (const std::string& name : done->listed_names) {
    say(label + ": " + name + " is uploading from another device; it is listed here and cannot be opened until it ships");
  }
  for (const std::string& name : done->removed_names) {
    say(label + ": " + name +
        " is no longer being uploaded by another device (cancelled, deleted, or gone); its listing is removed");
  }
  for (const index::uploads::Refused& r : done->refused) {
    if (r.reason == index::uploads::kKeyTaken) continue;
    if (!tracks.warned.insert({r.name, r.reason}).second) continue;
    say(label + ": " + r.name + " is uploading from another device but is NOT LISTED here: " + r.reason);
  }
}

void kept_out(const std::vector<std::pair<std::string, std::string>>& entries, Tracks& tracks,
              const std::string& label) {
  for (const auto& [file, reason] : entries) {
    // The fixed word stands in for the reason, so a file kept out later for another reason is not
    // logged again.
    if (!tracks.warned.insert({file, "ignored"}).second) continue;
    say(label + ": UPLOAD NOT LISTED on other devices: the control plane kept " + file + " out (" + reason +
        "); a file that is not yet published in its folder is listed on a later report");
  }
}

}  // namespace pelk::service::uploads
