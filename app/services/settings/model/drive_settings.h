// DriveSettings: one drive as its settings pages draw it: who may do what with it, its colour, where
// it keeps its files on this device and how much, its own cache limit, its mount moments, a move of
// its files, the folders kept offline and its retire progress.
//
// Two values are equal when every field is. Views skip a snapshot that compares equal, so any
// field left out of the comparison would never reach a page: a disk plugged in, the sharing facts
// that decide the tabs, the limits or the waiting count.
//
// Thread-safety: a plain value.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/move_state.h"
#include "app/services/settings/model/disk_choice.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/kept_state.h"
#include "app/services/settings/model/retire_state.h"
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views {

struct DriveSettings {
  // Someone else renamed the drive to `name` at `at`.
  struct RenamedBy {
    std::string who;
    std::string name;
    std::chrono::system_clock::time_point at;
    bool operator==(const RenamedBy&) const = default;
  };
  // Files of the drive still uploading from another device, and that device's name.
  struct UploadsElsewhere {
    int64_t count = 0;
    std::string device;
    bool operator==(const UploadsElsewhere&) const = default;
  };

  std::string id;
  std::string name;
  std::string colour;
  bool mounted = false;
  std::optional<DriveAccess> myAccess;
  bool isGuest = false;
  std::optional<std::chrono::system_clock::time_point> guestEnds;
  std::optional<std::string> sharedBy;  // the workspace that shared it; none for the organization's own
  std::vector<std::string> managers;    // empty: the organization's owners and admins
  WhoCanOpen whoCanOpen = WhoCanOpen::everyone;
  std::vector<std::string> reachedOnlyByEveryone;
  int64_t peopleCount = 0;
  int64_t linkCount = 0;
  uint64_t teamBytes = 0;
  bool onlyDrive = false;
  std::optional<std::string> savedNote;
  std::string colourLine;  // the mounted drive's latest note about its colour; empty without one
  bool colourBusy = false;
  std::optional<RenamedBy> renamedBy;
  bool teamLoading = false;
  DiskChoice appDefault;
  std::optional<std::string> storePath;  // as shown, the home folder written "~"
  std::optional<DiskChoice> location;
  bool locationMissing = false;
  std::vector<DiskChoice> otherDisks;
  bool measuring = false;
  uint64_t used = 0;
  uint64_t free = 0;
  bool diskLow = false;
  int64_t sharedLimitGB = 0;
  std::optional<int64_t> ownLimitGB;
  int64_t maxLimitGB = 0;
  uint64_t keptOffline = 0;
  bool mountWhenISignIn = false;
  bool mountWhenComputerStarts = false;
  int64_t waitingFiles = 0;
  uint64_t waitingBytes = 0;
  std::optional<models::MoveState> move;
  KeptState kept;
  RetireState retire;
  std::optional<UploadsElsewhere> uploadsElsewhere;

  bool operator==(const DriveSettings&) const = default;
};

}  // namespace pelk::app::views
