/*
 * Maintains the sidebar's bookmarks for mounted drives and the stored list of names that drives
 * were served under. ensureLocationsRow reads the bookmarks, has staleRowIndices pick the rows to
 * drop, and writes the others back with a new row last. The known names it needs can come from
 * knownShareNames, which joins what recordServedNames stored with the daemon's own list. Nothing
 * is kept in memory between calls; the two files hold all the state.
 */
#include "app/spine/mounting/sidebar_rows.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/spine/daemon/drive_records.h"
#include "platform/desktop/bookmarks.h"
#include "platform/desktop/visible_scalars.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::mounting {

namespace {

constexpr const char* kSuiteVolumeNames[] = {"pelkOS", "pelkDrive"};

}  // namespace

std::vector<size_t> staleRowIndices(const std::vector<SidebarRow>& rows, const std::string& mount_path,
                                    const std::set<std::string>& known_names, const std::set<std::string>& other_mounted) {
  std::vector<size_t> stale;
  const std::string& root = platform::mount_root();
  for (size_t i = 0; i < rows.size(); ++i) {
    const SidebarRow& r = rows[i];
    if (r.network) continue;
    bool clear = false;
    if (!r.path) {
      // With no path to judge by, the name alone decides.
      clear = known_names.contains(r.name);
    } else if (*r.path == mount_path) {
      clear = true;
    } else if (other_mounted.contains(*r.path)) {
      // This must come before the mount root test, which would otherwise clear the rows of other
      // drives that are still mounted.
      clear = false;
    } else if (platform::folder_of(*r.path) == root) {
      clear = true;
    } else if (known_names.contains(r.name) && *r.path == "/Volumes/" + r.name + "/" + r.name) {
      // Both name and path must fit: a row named Work goes only if it points at
      // /Volumes/Work/Work, so a person's own folder called Work elsewhere stays.
      clear = true;
    }
    if (clear) stale.push_back(i);
  }
  return stale;
}

std::set<std::string> servedNames(const desktop::AppPlaces& places) {
  std::set<std::string> names;
  auto text = platform::read_file(places.smbServedNames());
  if (!text.ok()) return names;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    // Blank lines are skipped and the last line needs no newline: "a", an empty line and "b" give
    // two names.
    if (end > start) names.insert(desktop::visibleScalars(std::string_view(*text).substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

void recordServedNames(const desktop::AppPlaces& places, const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::set<std::string> all = servedNames(places);
  const size_t before = all.size();
  for (const auto& n : names) {
    std::string visible = desktop::visibleScalars(n);
    if (!visible.empty()) all.insert(std::move(visible));
  }
  // Names are only ever added to the set, so an equal size means that nothing new came in.
  if (all.size() == before) return;
  if (!places.shared().claim_group().ok()) return;
  ::mkdir(places.smbFolder().c_str(), 0700);
  std::string text;
  // The file is replaced whole, so the text carries the earlier names as well as the new ones.
  for (const auto& n : all) text += n + "\n";
  (void)platform::replace_file(places.smbServedNames(), text, 0600);
}

std::set<std::string> knownShareNames(const desktop::AppPlaces& places, const app::DaemonRequesting* daemon,
                                      const std::optional<std::string>& mount_path) {
  std::set<std::string> names(std::begin(kSuiteVolumeNames), std::end(kSuiteVolumeNames));
  names.merge(servedNames(places));
  if (daemon) {
    auto reply = daemon->request(app::DaemonOp::drives, {});
    if (reply.ok()) {
      if (auto drives = app::decodeDriveList(*reply)) {
        for (const auto& d : *drives) names.insert(desktop::visibleScalars(d.name));
      }
    }
  }
  if (mount_path) names.insert(platform::last_component(*mount_path));
  return names;
}

// Calling this again for the same mount does not pile up rows, because the earlier row matches
// mount_path and is cleared before the new one is appended.
void ensureLocationsRow(const desktop::AppPlaces& places, const std::string& mount_path, const std::string& name,
                        const std::set<std::string>& known_names, const std::set<std::string>& other_mounted,
                        const desktop::AppLogger& log) {
  const std::string label = desktop::visibleScalars(name);
  const std::string file = places.gtkBookmarks();
  auto rows = desktop::readBookmarks(file);
  if (!rows.ok()) {
    log.error("%{public}s: could not read the sidebar's bookmarks (%{public}s); %{public}s gets no sidebar row and is "
              "reachable only by its path",
              mount_path, rows.error().text, label);
    // Stopping here leaves the file alone; going on would replace a list that could not be read
    // with a single row.
    return;
  }
  std::vector<SidebarRow> seen;
  // One entry is made per bookmark in the same order, so the stale positions found in seen also
  // hold for rows.
  for (const auto& b : *rows) seen.push_back({b.name(), b.path(), !b.uri.starts_with("file:")});
  const std::vector<size_t> stale = staleRowIndices(seen, mount_path, known_names, other_mounted);
  std::vector<desktop::Bookmark> kept;
  // Walks both lists in step, which relies on stale being ascending: with five rows and stale 1
  // and 3, rows 0, 2 and 4 are kept in their order.
  for (size_t i = 0, s = 0; i < rows->size(); ++i) {
    if (s < stale.size() && stale[s] == i) {
      ++s;
      continue;
    }
    kept.push_back((*rows)[i]);
  }
  // An empty list gets its first row too: the row is appended, never inserted after another.
  kept.push_back({desktop::fileUri(mount_path), label});
  auto wrote = desktop::writeBookmarks(file, kept);
  if (!wrote.ok()) {
    log.error("%{public}s: writing the sidebar's bookmarks failed (%{public}s); %{public}s is reachable only by its "
              "path until the next mount",
              mount_path, wrote.error().text, label);
  }
}

}  // namespace pelk::mounting
