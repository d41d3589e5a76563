// The values an offered update is shown and decided by: what blocks an install (a file still
// saving, a file held open), one safe-moment reading, what a surface shows and which of the
// sheet's menus is open.
//
// Thread-safety: values; any thread.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/updates/update_offer.h"

namespace pelk::app::updates {

// A file the daemon still has to save; each part known or not.
struct SavingBlocker {
  std::optional<std::string> file;
  std::optional<std::string> drive;
  std::optional<double> fraction;
  std::optional<double> secondsLeft;
  bool operator==(const SavingBlocker&) const = default;
};

// An application holding a file of a mounted drive open.
struct HoldingBlocker {
  std::string app;
  std::string file;
  std::optional<std::string> drive;
  bool operator==(const HoldingBlocker&) const = default;
};

using UpdateBlocker = std::variant<SavingBlocker, HoldingBlocker>;

// "saving|drive|file" or "holding|drive|app|file", an absent part empty.
std::string blockerId(const UpdateBlocker& blocker);

// One application holding one file open, as the open-files check reports it.
struct UpdateHolder {
  std::string app;
  std::string file;
  std::optional<std::string> drive;
  bool operator==(const UpdateHolder&) const = default;
};

// One safe-moment reading.
struct UpdateWaitReading {
  enum class Kind { clear, blocked, unknown };
  Kind kind = Kind::clear;
  std::vector<UpdateBlocker> blockers;  // at least one while blocked
  std::string reason;                   // which question went unanswered, while unknown
  bool operator==(const UpdateWaitReading&) const = default;

  static UpdateWaitReading clearReading() { return {}; }
  static UpdateWaitReading blockedBy(std::vector<UpdateBlocker> list) { return {Kind::blocked, std::move(list), {}}; }
  static UpdateWaitReading unknownBecause(std::string why) { return {Kind::unknown, {}, std::move(why)}; }
};

enum class UpdateMenu { none, presets, pick };

// What an update surface shows.
struct UpdateSurface {
  enum class Kind { none, available, downloading, waiting, installing };
  Kind kind = Kind::none;
  UpdateOffer offer;                     // unless none
  std::optional<double> fraction;        // downloading
  std::optional<std::string> left;       // downloading: the bare time left
  std::vector<UpdateBlocker> blockers;   // waiting
  bool armed = false;                    // waiting
  bool operator==(const UpdateSurface&) const = default;
};

const char* surfaceKindName(UpdateSurface::Kind kind);
const char* menuName(UpdateMenu menu);
UpdateMenu menuNamed(const std::string& name);

}  // namespace pelk::app::updates
