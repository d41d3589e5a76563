// Listings of other Macs' uploads: report checks, planning a reconcile, listing one report, and
// the words for people.
#include "daemon/core/index/uploads/uploads.h"

#include <algorithm>
#include <set>

#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/paths.h"
#include "platform/unicode.h"

namespace pelk::index::uploads {
namespace {

// Differences below 0 count as 0.
int64_t since(int64_t now, int64_t then) { return now > then ? now - then : 0; }


bool holds_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Whether the text holds any character other than white space. Bytes that do not decode count as
// characters.
bool has_ink(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length. A stray continuation byte or a byte of 0xF8 and
    // above gives 0, which counts as ink, as does a sequence cut off by the end of the text.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return true;
    // Shifting 0x7F by the length leaves the payload bits of the lead byte: 0x1F for two bytes,
    // 0x0F for three, 0x07 for four.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return true;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!platform::is_white_space(cp)) return true;
    i += n;
  }
  return false;
}

// The name is tested for ink but not trimmed, so " Studio " keeps its spaces, while a name of
// spaces alone falls back to the general wording.
std::string who(const RemoteUpload& u) {
  if (u.device_name && has_ink(*u.device_name)) return *u.device_name;
  return "another device";
}

int64_t percent(const RemoteUpload& u) {
  if (u.size <= 0) return 0;
  // Clamping keeps the result within 0 to 100 whatever was stored. The product is taken in 128
  // bits because sent * 100 can pass the 64-bit range, and the division rounds down: 999 of 1000
  // shows 99, so 100 appears only once every byte is sent.
  int64_t sent = std::clamp<int64_t>(u.sent, 0, u.size);
  return static_cast<int64_t>(static_cast<unsigned __int128>(sent) * 100 / static_cast<uint64_t>(u.size));
}

// Minutes rounded to the nearest, half a minute up.
std::string minutes(int64_t ms) { return std::to_string((ms + 30000) / 60000) + " min"; }

std::string duration(int64_t ms) {
  // Seconds are cut, not rounded: 89999 ms reads "89 s", while 90000 ms goes over to minutes and
  // reads "2 min".
  if (ms < kMinutesFromMs) return std::to_string(ms / 1000) + " s";
  return minutes(ms);
}

}  // namespace

// row_of reads these columns by position, so the order here and the indexes there must change
// together.
const char* const kListingQuery =
    "SELECT f.id, f.public_id, p.public_id, f.name, f.size, r.device, r.device_name, r.sent, r.heard_ms, "
    "r.progress_ms, r.started_ms, r.missing_ms "
    "FROM remote_uploads r JOIN files f ON f.id = r.file_id AND f.displaced IS NULL "
    "JOIN files p ON p.id = f.parent";

RemoteUpload row_of(const sql::Stmt& s) {
  RemoteUpload u;
  u.id = s.int64(0);
  u.public_id = s.text(1);
  u.parent = s.text(2);
  u.name = s.text(3);
  u.size = s.int64(4);
  u.device = s.text(5);
  u.device_name = s.opt_text(6);
  u.sent = s.int64(7);
  u.heard_ms = s.int64(8);
  u.progress_ms = s.int64(9);
  u.started_ms = s.int64(10);
  u.missing_ms = s.opt_int64(11);
  return u;
}

IndexResult<bool> is_listing(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto v, conn.query_int("SELECT EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = ?1)", id));
  return v.value_or(0) != 0;
}

IndexResult<void> drop_listing(sql::Conn& conn, int64_t id) {
  PELK_TRY(conn.run("DELETE FROM remote_uploads WHERE file_id = ?1", id));
  // This delete does not depend on the first one finding a row: an id without a listing still
  // loses its live file row.
  PELK_TRY(conn.run("DELETE FROM files WHERE id = ?1 AND displaced IS NULL", id));
  return {};
}

// Upper case is refused because keys are compared as exact text, both in plan and in the SQL
// lookups.
bool public_id(std::string_view key) {
  return key.size() == 32 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Lengths are counted in bytes, not characters. The sent value is not judged here, since insert
// caps it at the size.
bool invalid(const Seen& s) {
  if (s.name.empty() || s.name.size() > 255 || s.name.find('/') != std::string::npos || holds_nul(s.name) ||
      s.name == "." || s.name == "..") {
    return true;
  }
  if (!public_id(s.file) || !public_id(s.parent)) return true;
  // Sizes and times are stored as signed 64-bit integers, so a value of 2^63 or more would turn
  // negative; the cast finds exactly those.
  if (s.size == 0 || static_cast<int64_t>(s.size) < 0 || static_cast<int64_t>(s.mtime) < 0) return true;
  if (s.device.empty() || s.device.size() > 128 || holds_nul(s.device)) return true;
  if (s.device_name && (s.device_name->size() > 256 || holds_nul(*s.device_name))) return true;
  return false;
}

// Only sorts and writes nothing. A listing that is already marked missing but has not yet expired
// lands in no list: marked at 1000, it is passed over at 20999 and expires at 21000.
Plan plan(const std::vector<RemoteUpload>& listings, const std::vector<Seen>& admitted, int64_t now) {
  std::map<std::string, const Seen*, std::less<>> by_key;
  // emplace leaves an existing entry alone, which is what makes the first report of a key win. The
  // pointers refer into admitted, which must stay unchanged while the map is used.
  for (const Seen& s : admitted) by_key.emplace(s.file, &s);
  Plan p;
  std::set<std::string, std::less<>> listed;
  for (const RemoteUpload& l : listings) {
    listed.insert(l.public_id);
    auto found = by_key.find(l.public_id);
    if (found != by_key.end()) {
      const Seen& s = *found->second;
      bool changed = s.name != l.name || s.parent != l.parent || static_cast<int64_t>(s.size) != l.size;
      (changed ? p.changed : p.same).emplace_back(l.id, s);
    } else if (!l.missing_ms) {
      p.missing_now.push_back(l.id);
    } else if (since(now, *l.missing_ms) >= kExpireMs) {
      p.expired.push_back(l.id);
    }
  }
  std::set<std::string, std::less<>> fresh;
  for (const Seen& s : admitted) {
    // The second set drops repeated keys among the new reports, and the order of the reports is
    // kept.
    if (listed.count(s.file) == 0 && fresh.insert(s.file).second) p.fresh.push_back(s);
  }
  return p;
}

IndexResult<std::variant<int64_t, const char*>> insert(sql::Conn& conn, const Seen& s, int64_t now) {
  using Answer = std::variant<int64_t, const char*>;
  // The checks run in the order key, folder, name, and the first that fails gives the reason. A
  // refusal is an ordinary answer, not an error, and comes before anything is written.
  PELK_ASSIGN(auto taken, conn.query_int("SELECT EXISTS (SELECT 1 FROM files WHERE public_id = ?1 AND displaced IS NULL)",
                                         s.file));
  if (taken.value_or(0) != 0) return Answer{kKeyTaken};
  PELK_ASSIGN(auto folder, conn.query_int("SELECT id FROM files WHERE public_id = ?1 AND displaced IS NULL AND dir <> 0",
                                          s.parent));
  if (!folder) return Answer{kNoFolder};
  PELK_ASSIGN(auto clash, child(conn, *folder, s.name));
  if (clash) return Answer{kNameTaken};
  PELK_ASSIGN(int64_t id, next_file_id(conn));
  PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime, public_id) VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6)",
                    id, *folder, s.name, static_cast<int64_t>(s.size), static_cast<int64_t>(s.mtime), s.file));
  // The ages are turned into times on this Mac's clock. With age 1000 and idle 2000, heard is now
  // - 1000 and progress is now - 3000, as the idle time was already that long when the uploader
  // reported. The sum saturates so that huge values end at time 0 instead of wrapping round to a
  // recent one.
  PELK_TRY(conn.run("INSERT INTO remote_uploads (file_id, device, device_name, sent, heard_ms, progress_ms, started_ms, "
                    "missing_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL)",
                    id, s.device, s.device_name, static_cast<int64_t>(std::min(s.sent, s.size)),
                    before(now, s.age_ms), before(now, saturating_add(s.idle_ms, s.age_ms)), now));
  return Answer{id};
}

UploadState RemoteUpload::state(int64_t now) const {
  int64_t silent = since(now, heard_ms);
  // Silence is tested first, so an upload that is both silent and without progress is called
  // silent.
  if (silent >= kSilentMs) return Stalled{true, silent};
  int64_t still = since(now, progress_ms);
  if (still < kNoProgressMs) return Uploading{percent(*this)};
  return Stalled{false, still};
}

std::string RemoteUpload::line(int64_t now) const {
  std::string from = who(*this);
  // Worked out apart from the state, because Stalled carries no percentage.
  std::string pc = std::to_string(percent(*this));
  UploadState st = state(now);
  if (const auto* up = std::get_if<Uploading>(&st)) {
    return "Uploading from " + from + " \xC2\xB7 " + std::to_string(up->percent) + "%";
  }
  const auto& stalled = std::get<Stalled>(st);
  if (stalled.silent) {
    return "Upload from " + from + " has stalled at " + pc + "%: " + from + " has not been heard from for " +
           duration(stalled.for_ms);
  }
  // A stall without progress has lasted at least 120000 ms, so it is given in minutes directly;
  // silence can be as short as 24 s and goes through duration.
  return "Upload from " + from + " has stalled at " + pc + "%: no progress for " + minutes(stalled.for_ms);
}

std::string RemoteUpload::refusal(int64_t now) const {
  return name + ": " + line(now) + ". It cannot be opened until the upload finishes; no part of it is served.";
}

}  // namespace pelk::index::uploads
