// Seen: a share's memory of what its handles last saw under each (folder, name), from which every
// save's base version comes, and of saves the daemon kept aside as conflict copies, so the person
// can be told. Names are keyed by the drive's folded key, so "Readme" and "README" are one entry.
//
// Thread-safety: any threads. The two maps have a lock each and no operation holds both.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/clock.h"

namespace pelk::smb::adapter {

struct SeenVersion {
  uint64_t item = 0;
  uint64_t version = 0;
  bool operator==(const SeenVersion&) const = default;
};

// A kept copy's notice as a reader takes it: the daemon's text, and whether it had been told before.
struct KeptNotice {
  std::string text;
  bool told_before = false;
};

class Seen {
 public:
  // clock: when kept notices were recorded (the monotonic clock unless a test gives its own).
  explicit Seen(platform::NanosClock clock = platform::monotonic_nanos) : clock_(std::move(clock)) {}
  Seen(const Seen&) = delete;
  Seen& operator=(const Seen&) = delete;

  // Remembers what a handle saw. A map grown past 99,999 names is forgotten all at once first,
  // with a line on standard error.
  void saw(uint64_t folder, std::string_view name, uint64_t item, uint64_t version);
  std::optional<SeenVersion> base(uint64_t folder, std::string_view name) const;
  // Remembers that the daemon kept a save to this name as a conflict copy (notices 60 s old or
  // more are dropped first).
  void kept(uint64_t folder, std::string_view name, std::string text);
  // A save through this share made a version: the kept notice of the name goes, and every name
  // the item was seen under moves to the version (or the name is recorded when none was).
  void saved(uint64_t folder, std::string_view name, uint64_t item, uint64_t version);
  // The item was moved to this name: every record of it goes, and the one found stands under the
  // new name; when there was none, what the new name held before is forgotten (it names another
  // item no more).
  void moved(uint64_t item, uint64_t folder, std::string_view name);
  // The kept notice of the name while it is younger than 60 s, marking it told.
  std::optional<KeptNotice> kept_notice(uint64_t folder, std::string_view name);

  size_t saw_count() const;

 private:
  using Key = std::pair<uint64_t, std::string>;
  struct Kept {
    std::string text;
    int64_t at = 0;
    bool told = false;
  };
  static Key key(uint64_t folder, std::string_view name);
  // Both keep the saw map and its index by item agreeing; saw_mu_ is held.
  void record(Key key, SeenVersion seen);
  void forget(std::map<Key, SeenVersion>::iterator it);

  platform::NanosClock clock_;
  mutable std::mutex saw_mu_;
  std::map<Key, SeenVersion> saw_;
  // The names each item of saw_ stands under, so a save or a move touches only its own item's
  // entries instead of walking every name the share has seen.
  std::unordered_map<uint64_t, std::set<Key>> names_of_;
  std::mutex kept_mu_;
  std::map<Key, Kept> kept_;
};

}  // namespace pelk::smb::adapter
