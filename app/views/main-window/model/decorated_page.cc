#include "app/views/main-window/model/decorated_page.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "app/models/transfer_lines.h"
#include "app/models/presence_order.h"

namespace pelk::app::views {
namespace {

// What is live for one drive, gathered once for the whole page.
struct LiveRows {
  std::unordered_map<uint64_t, const models::Transfer*> own;
  std::unordered_map<uint64_t, const models::UploadFromElsewhere*> elsewhere;
  bool open = false;  // someone has a file of the drive open elsewhere
  std::unordered_map<uint64_t, OpenElsewhere> openBy;
};

// Another drive (another id) shows under the same label, whether or not the drive itself is still
// among the rows.
bool labelShared(const MWDrive& drive, const std::vector<MWDrive>& driveRows) {
  return std::any_of(driveRows.begin(), driveRows.end(),
                     [&](const MWDrive& row) { return row.id != drive.id && row.name == drive.name; });
}

LiveRows liveRows(const MWDrive& drive, const std::vector<MWDrive>& driveRows, const std::vector<models::Transfer>& own,
                  const std::vector<models::UploadFromElsewhere>& elsewhere, const PresenceAnswer& openElsewhere) {
  const bool byLabel = !labelShared(drive, driveRows);
  LiveRows live;
  if (byLabel) {
    for (const models::Transfer& row : own) {
      if (row.drive == drive.name) live.own.try_emplace(row.fileID, &row);
    }
  }
  for (const models::UploadFromElsewhere& row : elsewhere) {
    if (row.drive == drive.id || (byLabel && row.drive == drive.name)) live.elsewhere.try_emplace(row.fileID, &row);
  }
  std::set<std::string> names = {drive.id};
  if (byLabel) names.insert(drive.name);
  live.open = std::any_of(openElsewhere.rows.begin(), openElsewhere.rows.end(),
                          [&](const OpenElsewhere& row) { return names.contains(row.drive); });
  if (live.open) live.openBy = rowsByFile(openElsewhere, names);
  return live;
}

void decorate(MWItem& item, const LiveRows& live) {
  if (live.open && !item.isFolder) {
    const auto shown = live.openBy.find(item.id);
    item.openBy = shown == live.openBy.end() ? std::nullopt : std::optional(shown->second);
  }
  if (!item.isFolder) {
    if (const auto e = live.elsewhere.find(item.id); e != live.elsewhere.end()) {
      const models::UploadFromElsewhere& row = *e->second;
      item.badge = Badge::remoteUpload;
      item.progress = models::fraction(row);
      item.uploadingFrom = row.device.empty() ? std::nullopt : std::optional(row.device);
      return;
    }
  }
  if (const auto t = live.own.find(item.id); t != live.own.end()) {
    const models::Transfer& row = *t->second;
    item.progress = models::fraction(row);
    if (row.isUpload()) {
      item.badge = Badge::uploading;
    } else if (item.badge != Badge::failed) {
      item.badge = Badge::downloading;
    }
  }
}

}  // namespace

MWPage decoratedPage(const MWPage& listed, const std::vector<MWDrive>& driveRows,
                     const std::vector<models::Transfer>& own,
                     const std::vector<models::UploadFromElsewhere>& elsewhere, const PresenceAnswer& openElsewhere) {
  MWPage page = listed;
  if (!page.drive) return page;
  const auto row = std::find_if(driveRows.begin(), driveRows.end(),
                                [&](const MWDrive& candidate) { return candidate.id == page.drive->id; });
  if (row != driveRows.end()) page.drive = *row;
  const LiveRows live = liveRows(*page.drive, driveRows, own, elsewhere, openElsewhere);
  if (live.own.empty() && live.elsewhere.empty() && !live.open) return page;
  for (MWItem& item : page.items) decorate(item, live);
  for (MWColumn& column : page.columns) {
    for (MWItem& item : column.items) decorate(item, live);
  }
  return page;
}

}  // namespace pelk::app::views
