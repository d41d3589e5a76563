/*
 * Compares screen records and derives the storage screen's choices from its disk list. Equality
 * works from the outside in: FRScreen checks which alternative it holds, then passes the payload
 * to that record's own operator== or straight to sameText, while numbers, flags and enums compare
 * exactly. The rail step follows from the alternative's position alone. The storage queries walk
 * `disks` anew on each call and return copies, so they need no order of calls and their results
 * outlive the record.
 */
#include "app/views/firstrun/model/fr_screen.h"

#include <type_traits>

#include "platform/unicode.h"

namespace pelk::app::views::firstrun {

bool sameText(const std::string& a, const std::string& b) {
  // Identical bytes settle it without composing either text.
  return a == b || platform::to_nfc(a) == platform::to_nfc(b);
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Two absent texts are equal; past this line both hold a value, so they can be dereferenced.
  if (!a || !b) return !a && !b;
  return sameText(*a, *b);
}

namespace {

bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Equal sizes keep b[i] in range below; the order of the texts counts.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sameText(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

// Written out, like the operators below, because a defaulted one would compare strings byte by
// byte. A field added to a record has to be added to its operator too, or a change in it goes
// unnoticed.
bool FRDoor::operator==(const FRDoor& other) const {
  return sameText(lastAccount, other.lastAccount) && sameText(note, other.note);
}

bool FRWaiting::operator==(const FRWaiting& other) const {
  return copy == other.copy && sameText(code, other.code) && sameText(joining, other.joining) &&
         sameText(line, other.line) && sameText(continueAs, other.continueAs) && recoveryKit == other.recoveryKit;
}

bool FRName::operator==(const FRName& other) const {
  return kind == other.kind && sameText(name, other.name) && sameText(refusal, other.refusal) &&
         working == other.working && sameText(offline, other.offline) && founded == other.founded &&
         sameText(note, other.note);
}

bool FRDisk::operator==(const FRDisk& other) const {
  return sameText(id, other.id) && sameText(name, other.name) && kind == other.kind && free == other.free &&
         total == other.total && sameText(unusable, other.unusable);
}

bool FRStorage::OfflineFiles::operator==(const OfflineFiles& other) const {
  return sameText(disk, other.disk) && bytes == other.bytes;
}

bool FRStorage::operator==(const FRStorage& other) const {
  // The disk vectors compare element by element through FRDisk's operator, so the same disks in
  // another order make the records differ.
  return disks == other.disks && sameText(selected, other.selected) && sameText(approvedFor, other.approvedFor) &&
         unreadable == other.unreadable && sameText(asking, other.asking) && sameText(unplugged, other.unplugged) &&
         offlineFiles == other.offlineFiles && sameText(unavailable, other.unavailable);
}

bool FRAllSet::operator==(const FRAllSet& other) const {
  return sameText(drive, other.drive) && more == other.more && sameText(colour, other.colour) &&
         sameText(disk, other.disk) && free == other.free && sameText(founded, other.founded) &&
         canMake == other.canMake && tourOpening == other.tourOpening;
}

bool FRJoined::operator==(const FRJoined& other) const {
  // Must come before the visit: std::get throws when the other side holds a different alternative.
  // It also keeps Loading and Offline apart, which carry the same single text.
  if (value.index() != other.value.index()) return false;
  return std::visit(
      [&](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        const T& theirs = std::get<T>(other.value);
        if constexpr (std::is_same_v<T, Member>) {
          return sameText(mine.org, theirs.org) && sameTexts(mine.drives, theirs.drives);
        } else if constexpr (std::is_same_v<T, Guest>) {
          return sameText(mine.drive, theirs.drive) && mine.until_ms == theirs.until_ms;
        } else if constexpr (std::is_same_v<T, Withdrawn>) {
          return sameText(mine.inviter, theirs.inviter);
        } else {
          // Loading and Offline both end here.
          return sameText(mine.org, theirs.org);
        }
      },
      value);
}

bool FRScreen::operator==(const FRScreen& other) const {
  if (value.index() != other.value.index()) return false;
  return std::visit(
      [&](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        const T& theirs = std::get<T>(other.value);
        if constexpr (std::is_same_v<T, Door>) return mine.door == theirs.door;
        else if constexpr (std::is_same_v<T, Browser>) return sameText(mine.offline, theirs.offline);
        else if constexpr (std::is_same_v<T, NotInvited>) return sameText(mine.line, theirs.line);
        else if constexpr (std::is_same_v<T, Waiting>) return mine.waiting == theirs.waiting;
        else if constexpr (std::is_same_v<T, Approved>) return sameText(mine.org, theirs.org);
        else if constexpr (std::is_same_v<T, Who>) return mine.kind == theirs.kind;
        else if constexpr (std::is_same_v<T, Name>) return mine.name == theirs.name;
        else if constexpr (std::is_same_v<T, Storage>) return mine.storage == theirs.storage;
        else if constexpr (std::is_same_v<T, AllSet>) return mine.allSet == theirs.allSet;
        else return mine.joined == theirs.joined;
      },
      value);
}

std::optional<FRStep> FRScreen::step() const {
  // The numbers are positions in the variant: 0 to 2 are Door, Browser and NotInvited, 3 and 4
  // Waiting and Approved, 5 and 6 Who and Name, 7 Storage. Inserting or moving an alternative
  // shifts them without a compile error, so this switch has to change with it.
  switch (value.index()) {
    case 0:
    case 1:
    case 2: return FRStep::signIn;
    case 3:
    case 4: return FRStep::approval;
    case 5:
    case 6: return FRStep::setUp;
    case 7: return FRStep::storage;
    default: return std::nullopt;
  }
}

std::vector<FRDisk> FRStorage::usableDisks() const {
  std::vector<FRDisk> out;
  for (const FRDisk& d : disks) {
    if (d.usable()) out.push_back(d);
  }
  return out;
}

std::vector<FRDisk> FRStorage::unusableDisks() const {
  std::vector<FRDisk> out;
  for (const FRDisk& d : disks) {
    if (!d.usable()) out.push_back(d);
  }
  return out;
}

std::optional<FRDisk> FRStorage::thisDeviceDisk() const {
  for (const FRDisk& d : disks) {
    // In a list from scanDisks "/" comes first, so another internal disk is returned only when "/"
    // is missing or unusable.
    if (d.usable() && d.kind == FRDisk::Kind::thisDevice) return d;
  }
  return std::nullopt;
}

std::optional<FRDisk> FRStorage::selectedDisk() const {
  if (!selected) return std::nullopt;
  for (const FRDisk& d : disks) {
    // Ids match here by composed form, whereas defaultDiskFor compares bytes.
    if (d.usable() && sameText(d.id, *selected)) return d;
  }
  return std::nullopt;
}

std::optional<std::string> FRStorage::recommendedDisk() const {
  // Below this much free on this computer's disk, a roomier external is worth suggesting.
  constexpr uint64_t kRoomy = 500'000'000'000;
  const std::optional<FRDisk> own = thisDeviceDisk();
  // An unknown free count ends it here, as there is nothing to compare with; exactly
  // 500'000'000'000 bytes already counts as roomy.
  if (!own || !own->free || *own->free >= kRoomy) return std::nullopt;
  const FRDisk* best = nullptr;
  for (const FRDisk& d : disks) {
    // With 250 GB free on the own disk, an external with 60 GB is passed over and one with 1,500
    // GB qualifies. Unmeasured disks are skipped before their count is read.
    if (!d.usable() || d.kind != FRDisk::Kind::external || !d.free || *d.free <= *own->free) continue;
    if (!best || *d.free > *best->free) best = &d;
  }
  if (!best) return std::nullopt;
  return best->id;
}

}  // namespace pelk::app::views::firstrun
