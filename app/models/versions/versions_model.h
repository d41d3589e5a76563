// The versions sheet's state as one value: the file, where its list stands, the versions the
// daemon last listed, the one restore or copy allowed at a time, and the moment the sheet opened,
// which the days are read against. Its controller (VersionsController) is the only writer.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/file_records.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {

struct VersionsSubject {
  std::string drive;    // the drive's display name
  std::string driveID;  // carried and compared only
  std::string path;     // within the drive, as the daemon knows it
  bool isFolder = false;
  // The window's item for the file when it has one: the current card's poster and residency.
  std::optional<MWItem> item;
  bool operator==(const VersionsSubject&) const = default;

  // The last component of the path: the file's name in every sentence.
  std::string name() const;
};

struct VersionsPhase {
  enum Kind { failed, loading, loaded, folder, unmounted };
  Kind kind = loading;
  std::string sentence;  // failed only
  bool operator==(const VersionsPhase&) const = default;
};

struct VersionsAct {
  enum Kind { restoring, copying, restored, copied, failed, idle };
  Kind kind = idle;
  uint64_t version = 0;  // restoring and copying
  std::string sentence;  // restored, copied and failed
  bool operator==(const VersionsAct&) const = default;

  bool busy() const { return kind == restoring || kind == copying; }
};

struct VersionsModel {
  VersionsSubject subject;
  VersionsPhase phase;
  std::vector<FileVersion> versions;  // in the daemon's order, the current content included
  uint64_t window = 0;                // retention in seconds; 0 until the first list
  bool more = false;
  bool offline = false;
  VersionsAct act;
  std::optional<uint64_t> selected;
  int64_t now = 0;  // milliseconds since 1970
  bool operator==(const VersionsModel&) const = default;

  // The first version marked as the file's current content, if any.
  std::optional<FileVersion> current() const;
  // Every version not so marked, in order.
  std::vector<FileVersion> earlier() const;
  // The drive alone until the list is loaded; then "Studio · 3 versions, kept 30 days" ("1 version",
  // "5,000+ versions" when the daemon holds more than it sent).
  std::string summaryLine() const;
};

}  // namespace pelk::app::views
