/*
 * Builds the presence report of this machine's uploads. mine takes the list from the index, or
 * from the caller's HereSeen while the change stamp has not moved, and hands it to reports_of,
 * which seals the names and updates the progress kept in Tracks. A remembered list still passes
 * through reports_of, so idle times advance while the index is at rest.
 */
#include "daemon/service/workers/uploads/own_uploads.h"

#include <set>

#include "daemon/service/serve/log/daemon_log.h"
#include "platform/crypto.h"

namespace pelk::service::uploads {

std::vector<gateway::UploadReport> reports_of(const std::vector<index::uploads::UploadingHere>& here, bool more,
                                              const cipher::Key& key, Tracks& tracks, const std::string& label,
                                              Now now) {
  size_t n = 0;
  for (const auto& u : here) {
    // Only names that fit are counted: 33 uploads with one over-long name leave n at 32, which is
    // not above the limit.
    if (u.name.size() <= kNameAtMost) {
      ++n;
    } else if (tracks.long_names.insert(u.name).second) {
      say(label + ": UPLOAD NOT LISTED: a file name of " + std::to_string(u.name.size()) +
          " bytes is longer than the " + std::to_string(kNameAtMost) + " other devices accept");
    }
  }
  if (n > kReportedAtMost || more) {
    if (!tracks.partly_warned) {
      tracks.partly_warned = true;
      say(label + ": UPLOADS PARTLY LISTED: " + std::to_string(n) + " new files are uploading" +
          (more ? " (and more are owed than were looked through)" : "") + " and other devices list at most " +
          std::to_string(kReportedAtMost) + "; the rest appear once the first ones ship");
    }
  } else {
    tracks.partly_warned = false;
  }

  const cipher::Cipher cipher(key);
  std::vector<gateway::UploadReport> reports;
  std::set<std::string> reported;
  size_t considered = 0;
  for (const auto& u : here) {
    // Skipped before it is counted, so an over-long name does not use up one of the 32 places; a
    // name that fails to seal does.
    if (u.name.size() > kNameAtMost) continue;
    if (considered == kReportedAtMost) break;
    ++considered;
    auto sealed = cipher.seal_presence_name(platform::as_bytes(u.public_id), u.name);
    if (!sealed) continue;
    const uint64_t size = static_cast<uint64_t>(u.size);
    const uint64_t owed = static_cast<uint64_t>(u.owed_bytes);
    // The subtraction is unsigned and would wrap if more were owed than the size. With a size of
    // 100 MiB and 60 MiB owed, sent is 40 MiB.
    const uint64_t sent = owed > size ? 0 : size - owed;
    // An existing entry is left untouched, which keeps its first_ms. After that sent only rises,
    // so a file that comes to owe more still reports its highest value and counts as idle.
    auto [track, fresh] = tracks.progress.try_emplace(u.public_id, Progress{sent, now.unix_ms, now.instant});
    if (!fresh && sent > track->second.sent) {
      track->second.sent = sent;
      track->second.grew_at = now.instant;
    }
    const Progress& p = track->second;
    gateway::UploadReport r;
    r.file = u.public_id;
    r.parent = u.parent;
    r.name_sealed.assign(sealed->begin(), sealed->end());
    r.size = size;
    r.sent = p.sent;
    r.idle_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.instant - p.grew_at).count());
    r.mtime = static_cast<uint64_t>(u.mtime);
    r.since = p.first_ms;
    reported.insert(u.public_id);
    reports.push_back(std::move(r));
  }
  // A file that drops out of the report loses its track, so on its return both since and idleness
  // start afresh.
  std::erase_if(tracks.progress, [&](const auto& entry) { return !reported.contains(entry.first); });
  return reports;
}

std::optional<std::vector<gateway::UploadReport>> mine(index::Index& index, const cipher::Key& key, Tracks& tracks,
                                                       const std::string& label, Now now, std::optional<HereSeen>* seen) {
  // Read before the question, so that a change made while it runs is seen at the next look.
  std::optional<index::ChangeStamp> stamp;
  if (seen) {
    if (auto at = pelk::index::change_stamp(index); at.ok()) stamp = *at;
  }
  if (seen && *seen && stamp && (*seen)->at == *stamp) {
    return reports_of((*seen)->here, (*seen)->more, key, tracks, label, now);
  }
  auto here = index.uploading_here(kReportedMinSize);
  if (!here.ok()) {
    if (!tracks.index_warned) {
      tracks.index_warned = true;
      say(label + ": UPLOADS NOT LISTED: this device's own index cannot say which new files are still uploading (" +
          here.error().display() + "), so other devices will not list them until it can");
    }
    return std::nullopt;
  }
  if (tracks.index_warned) {
    tracks.index_warned = false;
    say(label + ": this device's new uploads can be read from its index again");
  }
  if (seen) {
    if (stamp) {
      *seen = HereSeen{*stamp, here->first, here->second};
    } else {
      // Without a stamp the answer could not be matched to a later state of the index, so the next
      // look has to ask.
      seen->reset();
    }
  }
  return reports_of(here->first, here->second, key, tracks, label, now);
}

// Order counts, and names are compared in sealed form, so this relies on the same name and file
// sealing to the same bytes each time.
bool same(const std::vector<gateway::UploadReport>& a, const std::vector<gateway::UploadReport>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (x.file != y.file || x.parent != y.parent || x.name_sealed != y.name_sealed || x.size != y.size ||
        x.sent != y.sent || x.mtime != y.mtime) {
      return false;
    }
  }
  return true;
}

}  // namespace pelk::service::uploads
