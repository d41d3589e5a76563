/*
 * Decodes four kinds of daemon reply into plain records and turns those records into sentences for
 * a person. The decoders walk a body front to back with a WireReader; the drive and reach lists
 * are laid out as sections with entries in the drive order of the first section, so a later
 * section means something only once the earlier ones are consumed. The reach records then feed the
 * flags, lines and totals of saves, and the conflict counts of the drive list are compared with
 * stored counts to find the new ones. Nothing is kept between calls.
 */
#include "app/spine/daemon/drive_records.h"

#include <cctype>

namespace pelk::app {

std::optional<std::vector<DriveInfo>> decodeDriveList(BodyView body) {
  WireReader in(body);
  auto n = in.u32();
  if (!n) return std::nullopt;
  // Checked before the vector is sized, so a count of 4,000,000,000 in a short body is refused
  // instead of allocated. The u32 just read proves the size is at least 4, so the subtraction
  // cannot wrap.
  if (*n > (body.size() - 4) / 8) return std::nullopt;
  std::vector<DriveInfo> drives(*n);
  for (DriveInfo& d : drives) {
    auto id = in.text();
    auto name = in.text();
    auto rebuilt = in.text();
    if (!id || !name || !rebuilt) return std::nullopt;
    d.id = std::move(*id);
    d.name = std::move(*name);
    d.rebuilt = std::move(*rebuilt);
  }
  // Length alone decides whether the journal section is present: for two drives, 32 bytes must be
  // left. That one check covers every dereference in the loop; with fewer bytes nothing is
  // consumed and the conflicts are read from the same place.
  if (*n != 0 && in.remaining() >= 16 * size_t{*n}) {
    for (DriveInfo& d : drives) {
      const uint64_t epoch = *in.u64();
      const uint64_t seq = *in.u64();
      if (epoch != 0) d.journal = DriveInfo::Journal{epoch, seq};
    }
  }
  // A conflict section may end early: the drives before the gap keep their conflicts, the rest
  // have none. A half-read entry is rewound so that the disk section starts on the same bytes.
  for (DriveInfo& d : drives) {
    const size_t start = in.cursor();
    if (in.remaining() < 8) break;
    const uint64_t count = *in.u64();
    auto original = in.text();
    auto copy = in.text();
    if (!original || !copy) {
      in.seek(start);
      break;
    }
    d.conflicts = DriveInfo::Conflicts{count, std::move(*original), std::move(*copy)};
  }
  for (DriveInfo& d : drives) {
    const size_t start = in.cursor();
    if (in.remaining() == 0) break;
    const uint8_t state = *in.u8();
    auto path = in.text();
    if (!path) {
      in.seek(start);
      break;
    }
    if (state != 0) d.disk = DriveInfo::Disk{state, std::move(*path)};
  }
  return drives;
}

namespace {

// A drive text as the dictionary decoders read it: the length, then the body.
std::optional<std::string> driveText(WireReader& in) {
  auto length = in.u16();
  if (!length) return std::nullopt;
  size_t cursor = in.cursor();
  // The text moves a local cursor, and the reader follows only when the whole text was there.
  auto text = readWireTextBody(in.body(), cursor, *length);
  if (!text) return std::nullopt;
  in.seek(cursor);
  return text;
}

}  // namespace

std::optional<std::map<std::string, Reach>> decodeReachList(BodyView body) {
  WireReader in(body);
  auto n = in.u32();
  if (!n) return std::nullopt;
  std::map<std::string, Reach> out;
  // The map sorts by drive text, but the later sections follow the order of the wire, so that
  // order is kept apart. A drive text sent twice stands here twice and has one map entry, which
  // takes the later values.
  std::vector<std::string> order;
  for (uint32_t i = 0; i < *n; ++i) {
    auto drive = driveText(in);
    if (!drive) return std::nullopt;
    auto state = in.u8();
    auto seconds = in.u64();
    auto reason = in.text();
    if (!state || !seconds || !reason) return std::nullopt;
    Reach r;
    r.state = *state >= 5 ? Reach::State::unknown : static_cast<Reach::State>(*state);
    r.seconds = *seconds;
    r.reason = std::move(*reason);
    out[*drive] = std::move(r);
    order.push_back(std::move(*drive));
  }
  if (in.remaining() == 0) return out;
  // Once a byte follows the first section, every drive must have its stale entry, or the whole
  // reply is refused.
  for (const std::string& drive : order) {
    auto staleSeconds = in.u64();
    auto stale = in.text();
    if (!staleSeconds || !stale) return std::nullopt;
    out[drive].staleSeconds = *staleSeconds;
    out[drive].stale = std::move(*stale);
  }
  if (in.remaining() == 0) return out;
  if (in.remaining() < *n) return std::nullopt;
  for (const std::string& drive : order) {
    const uint8_t b = *in.u8();
    out[drive].refusal = b >= 5 ? Reach::Refusal::other : static_cast<Reach::Refusal>(b);
  }
  // A daemon that counts the saves not yet published answers them after the refusal bytes; an
  // older one ends there. Bytes that cannot hold a count for every drive are not counts, and
  // anything after the counts is a later daemon's: both are left unread, as after the refusals.
  if (in.remaining() < uint64_t{*n} * 8) return out;
  for (const std::string& drive : order) out[drive].unpublished = *in.u64();
  return out;
}

std::optional<std::map<std::string, Refusals>> decodeRefusalTallies(BodyView body) {
  WireReader in(body);
  auto n = in.u32();
  if (!n) return std::nullopt;
  std::map<std::string, Refusals> out;
  for (uint32_t i = 0; i < *n; ++i) {
    auto drive = driveText(in);
    if (!drive) return std::nullopt;
    auto total = in.u64();
    auto distinct = in.u32();
    auto since = in.u64();
    auto lastName = in.text();
    if (!total || !distinct || !since || !lastName) return std::nullopt;
    // UINT64_MAX stands for no time, while 0 is a value of its own. Bytes after the last tally are
    // ignored.
    out[*drive] = Refusals{*total, *distinct,
                           *since == UINT64_MAX ? std::nullopt : std::optional<uint64_t>(*since),
                           std::move(*lastName)};
  }
  return out;
}

std::optional<std::vector<RefusedPublication>> decodeRefusedPublications(BodyView body) {
  WireReader in(body);
  auto n = in.u32();
  if (!n) return std::nullopt;
  std::vector<RefusedPublication> out;
  for (uint32_t i = 0; i < *n; ++i) {
    auto path = in.text();
    auto reason = in.text();
    auto reply = in.text();
    if (!path || !reason || !reply) return std::nullopt;
    out.push_back({std::move(*path), std::move(*reason), std::move(*reply)});
  }
  // Unlike the other decoders here, this one refuses bytes left over.
  if (in.remaining() != 0) return std::nullopt;
  return out;
}

// Division drops the rest: 90 gives " for 1m" and 7199 gives " for 1h". Hours are the largest
// unit, so two days read " for 48h".
std::string durationSuffix(uint64_t s) {
  if (s < 60) return "";
  if (s < 3600) return " for " + std::to_string(s / 60) + "m";
  return " for " + std::to_string(s / 3600) + "h";
}

std::string withArticle(std::string_view word) {
  // tolower is undefined for most negative values, hence the cast. An empty word counts as a
  // consonant and gives "a ".
  const char first = word.empty() ? 'b' : static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
  return (vowel ? "an " : "a ") + std::string(word);
}

std::string Reach::detail() const {
  switch (state) {
    case State::unconfigured: return "No backend credentials. Sign in in Account to reach the rest of this drive.";
    case State::unknown: return "Backend not contacted yet";
    case State::online: return "Backend online";
    case State::unreachable:
      return "Backend unreachable" + durationSuffix(seconds) + ". Cached files still open; check your network connection.";
    // Only a denied drive goes on to the second switch, so refusal has no effect in any other
    // state.
    case State::denied: break;
  }
  switch (refusal) {
    case Refusal::other:
      return "The backend refused this device's credential. Your files weren't touched, and cached files still open. "
             "Sign in again to get a fresh one.";
    case Refusal::sessionExpired:
      return "Your sign-in on this device ran out. Your files weren't touched, and cached files still open. "
             "Sign in again to reach the rest of this drive.";
    case Refusal::deviceRevoked:
      return "This device's access was removed. Your files weren't touched, and cached files still open. "
             "Sign in again; if it shows a code, ask an admin to approve this device again.";
    case Refusal::notThisOrg:
      return std::string("This drive isn't in the ") + "organization" +
             " this device is signed in to: it belongs to another one, " +
             "was made before accounts, or was deleted. Your files weren't touched, and cached files still open.";
    case Refusal::signedOut:
      return "This device is signed out of your PELK account. Your files weren't touched, and cached files still "
             "open. Sign in to reach the rest of this drive; it needs no code.";
  }
  return "";
}

std::optional<std::string> Reach::line() const {
  switch (state) {
    case State::unknown:
    case State::online: return std::nullopt;
    case State::unreachable:
      return "Can't reach the cloud" + durationSuffix(seconds) +
             ". Files on this device still open; check your network connection.";
    case State::unconfigured:
    case State::denied: return detail();
  }
  return std::nullopt;
}

std::optional<std::string> Reach::staleLine() const {
  // The stale text only switches the sentence on and is not shown; state plays no part, so an
  // online drive can have this line.
  if (stale.empty()) return std::nullopt;
  return "Changes from other devices are not arriving" + durationSuffix(staleSeconds) +
         ". Files show what this device last saw.";
}

// Being signed out is the one refusal that is not trouble, though wantsSignIn() still holds for
// it.
bool Reach::isTrouble() const {
  return state == State::unreachable || state == State::unconfigured ||
         (state == State::denied && refusal != Refusal::signedOut);
}

bool Reach::wantsSignIn() const { return state == State::denied && refusal != Refusal::notThisOrg; }

bool anySessionEnded(const std::vector<std::optional<Reach>>& reaches) {
  for (const auto& r : reaches) {
    if (r && r->wantsSignIn()) return true;
  }
  return false;
}

std::optional<std::string> WaitingSaves::line() const {
  if (kept == 1) return std::string("1 save is kept on this computer and reaches the team once the connection is back.");
  if (kept > 1)
    return std::to_string(kept) + " saves are kept on this computer and reach the team once the connection is back.";
  if (going == 1) return std::string("1 save is on its way to the team.");
  if (going > 1) return std::to_string(going) + " saves are on their way to the team.";
  return std::nullopt;
}

WaitingSaves waitingSaves(const std::vector<std::optional<Reach>>& reaches) {
  WaitingSaves out;
  for (const auto& r : reaches) {
    if (!r || !r->unpublished) continue;
    // A drive refused or without credentials sends nothing until the person signs in, which its
    // own line asks for: its saves are neither on their way nor waiting on the connection.
    if (r->state == Reach::State::unreachable) out.kept += *r->unpublished;
    // An unknown state counts as going, so saves are reported as on their way before the first
    // contact.
    if (r->state == Reach::State::online || r->state == Reach::State::unknown) out.going += *r->unpublished;
  }
  return out;
}

std::optional<std::string> RefusedPublication::note() const {
  if (reason == "trash_restore") return std::nullopt;
  // The last component as path handling gives it: trailing separators do not count.
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const size_t slash = p.rfind('/');
  std::string name(slash == std::string_view::npos ? p : p.substr(slash + 1));
  // For "/" the loop stops at one character and nothing follows the slash, so the path itself is
  // the name.
  if (name.empty()) name = path;
  if (!reason.empty()) return "Couldn't publish " + name + ": the drive's authority refused it (" + reason + ").";
  return "Couldn't publish " + name + ": the drive's authority refused it without saying why.";
}

namespace ConflictNotice {

std::string Pending::sentence() const {
  // From 2 on, new_ - 1 cannot wrap: 3 new conflicts name the latest original and say "and 2
  // more".
  if (new_ < 2) return original + ": another device saved it at the same time. Your version is beside it as \u2018" +
                       copy + "\u2019.";
  return original + " and " + std::to_string(new_ - 1) +
         " more: other devices saved over them while you were saving too. " +
         "Your versions are kept beside the new ones, most recently as \u2018" + copy + "\u2019.";
}

Due pendingNotices(const std::vector<DriveInfo>& drives, const std::map<std::string, uint64_t>& stored) {
  Due due;
  for (const DriveInfo& d : drives) {
    if (!d.conflicts) continue;
    const uint64_t count = d.conflicts->count;
    // Every drive with a conflict record gets a tally, also when it yields no notice, so a count
    // that fell from 4 to 2 is returned as 2.
    due.tallies[d.id] = count;
    auto seen = stored.find(d.id);
    // A drive absent from stored gives no notice however high its count. The strict comparison
    // also keeps the subtraction from wrapping: 5 against a stored 3 gives 2.
    if (seen != stored.end() && seen->second < count) {
      due.notices.push_back({d.id, d.name, d.conflicts->latestOriginal, d.conflicts->latestCopy, count - seen->second});
    }
  }
  return due;
}

}  // namespace ConflictNotice
}  // namespace pelk::app
