/*
 * Runs one bounded publication of owed manifests and turns its outcome into log lines, with the
 * throttle cleared by a success and consulted only on a failure.
 */
#include "daemon/service/write/publish/publish_manifests.h"

#include <string>

#include "daemon/core/publication/manifest/publish.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service::publish {

void publish_manifests(Daemon& drive, index::Index& index, const s3::R2& client, Said& said, Instant now) {
  const std::string prefix = client.prefix();
  lease::LiveStore store(drive.live);
  const cipher::Cipher cipher(drive.key);
  auto published = manifest::publish(index, store, prefix, cipher, kManifestsPerPass);
  if (published.ok()) {
    said.clear();
    // An idle pass writes no line, yet it has cleared the throttle, so the next failure is said at
    // once.
    if (published->written + published->removed == 0) return;
    const std::string deleted = published->removed > 0 ? " and deleted " + std::to_string(published->removed) : "";
    say(drive.label + ": published " + std::to_string(published->written) + " file manifest(s)" + deleted + ", " +
        std::to_string(published->bytes / 1024) + " KB; " + std::to_string(published->owed) + " row(s) still owed");
    return;
  }
  // Asked before the count below, so a failure that stays silent costs no extra index query.
  if (!said.allow(now)) return;
  auto owed = index.manifests_owed_count();
  say(drive.label + ": NAMESPACE BACKUP BEHIND: " + std::to_string(owed.ok() ? *owed : 0) +
      " file manifest(s) not published: " + published.error().display() +
      "; until they land, an index rebuilt without a snapshot would miss those files");
}

}  // namespace pelk::service::publish
