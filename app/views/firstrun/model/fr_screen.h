// What one first-run screen shows, as plain values handed from the first-run controller to the
// cards: the screen's case with its record, the rail step it marks, and the derived choices of the
// storage screen. Texts are UTF-8 and compare by canonical equivalence (composed and decomposed
// forms of the same characters are equal); an absent text differs from an empty one.
//
// Thread-safety: values and pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/account/registration_records.h"
#include "app/account/waiting_copy.h"
#include "app/views/firstrun/model/fr_step.h"

namespace pelk::app::views::firstrun {

using account::OrgKind;
using account::WaitingCopy;

// Two texts equal when their composed forms are.
bool sameText(const std::string& a, const std::string& b);
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b);

struct FRDoor {
  std::optional<std::string> lastAccount;
  std::optional<std::string> note;
  bool operator==(const FRDoor& other) const;
};

struct FRWaiting {
  WaitingCopy copy;
  std::optional<std::string> code;
  std::optional<std::string> joining;
  std::optional<std::string> line;
  std::optional<std::string> continueAs;
  bool recoveryKit = false;
  bool operator==(const FRWaiting& other) const;
};

struct FRName {
  OrgKind kind = OrgKind::personal;
  std::string name;
  std::optional<std::string> refusal;
  bool working = false;
  std::optional<std::string> offline;
  bool founded = false;
  std::optional<std::string> note;
  bool operator==(const FRName& other) const;
};

struct FRDisk {
  enum class Kind { thisDevice, external };
  std::string id;  // the mount path, "/" for this computer's own disk
  std::string name;
  Kind kind = Kind::thisDevice;
  std::optional<uint64_t> free;
  std::optional<uint64_t> total;
  std::optional<std::string> unusable;  // present: the disk cannot keep files, and why
  bool usable() const { return !unusable; }
  bool operator==(const FRDisk& other) const;
};

struct FRStorage {
  struct OfflineFiles {
    std::string disk;
    uint64_t bytes = 0;
    bool operator==(const OfflineFiles& other) const;
  };
  std::vector<FRDisk> disks;
  std::optional<std::string> selected;
  std::optional<std::string> approvedFor;
  bool unreadable = false;
  std::optional<std::string> asking;
  std::optional<std::string> unplugged;
  std::optional<OfflineFiles> offlineFiles;
  std::optional<std::string> unavailable;
  bool operator==(const FRStorage& other) const;

  // All keep the order of `disks`.
  std::vector<FRDisk> usableDisks() const;
  std::vector<FRDisk> unusableDisks() const;
  std::optional<FRDisk> thisDeviceDisk() const;
  // The first usable disk whose id is `selected`; an unusable disk's id selects nothing.
  std::optional<FRDisk> selectedDisk() const;
  // The id of the external disk to recommend over this computer's own when that one has less than
  // 500 GB free: the usable external with the most free bytes (the first of equals), strictly more
  // than this computer's; none without a usable, measured this-device disk.
  std::optional<std::string> recommendedDisk() const;
};

struct FRAllSet {
  std::optional<std::string> drive;
  int more = 0;
  std::optional<std::string> colour;
  std::optional<std::string> disk;
  std::optional<uint64_t> free;
  std::optional<std::string> founded;
  bool canMake = false;
  bool tourOpening = false;
  bool operator==(const FRAllSet& other) const;
};

struct FRJoined {
  struct Loading {
    std::string org;
  };
  struct Member {
    std::string org;
    std::vector<std::string> drives;
  };
  struct Guest {
    std::string drive;
    int64_t until_ms = 0;  // the exact instant, in milliseconds since the epoch
  };
  struct Offline {
    std::string org;
  };
  struct Withdrawn {
    std::string inviter;
  };
  std::variant<Loading, Member, Guest, Offline, Withdrawn> value;
  bool operator==(const FRJoined& other) const;
};

enum class FRLineKind { quiet, wait, warn, done };

// Which screen shows, with its data; the cases in the order of the variant.
struct FRScreen {
  struct Door {
    FRDoor door;
  };
  struct Browser {
    std::optional<std::string> offline;
  };
  struct NotInvited {
    std::string line;
  };
  struct Waiting {
    FRWaiting waiting;
  };
  struct Approved {
    std::string org;
  };
  struct Who {
    std::optional<OrgKind> kind;
  };
  struct Name {
    FRName name;
  };
  struct Storage {
    FRStorage storage;
  };
  struct AllSet {
    FRAllSet allSet;
  };
  struct Joined {
    FRJoined joined;
  };
  std::variant<Door, Browser, NotInvited, Waiting, Approved, Who, Name, Storage, AllSet, Joined> value;

  bool operator==(const FRScreen& other) const;
  // The rail step the screen marks; none for the all-set and joined screens.
  std::optional<FRStep> step() const;
};

}  // namespace pelk::app::views::firstrun
