// The file smb-claims: loading and saving the claim table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/unicode.h"
#include "smb/adapter/service/claims.h"

namespace pelk::smb::adapter {
namespace {

constexpr mode_t kFileMode = 0600;

// On false, seen is left as it was, so load's entry keeps the present time it was built with.
bool plausible(std::string_view field, uint64_t now, uint64_t& seen) {
  if (field.empty()) return false;
  auto number = platform::parse_decimal_u64(field);
  if (!number) return false;
  // Stops at the largest value; a wrapped sum would be a small limit that refuses every time.
  const uint64_t latest = now > UINT64_MAX - kSeenTimeAheadAllowance ? UINT64_MAX : now + kSeenTimeAheadAllowance;
  if (*number < kEarliestSeenTime || *number > latest) return false;
  seen = *number;
  return true;
}

// The map iterates in byte order of the key, which gives the file its order.
std::string claims_text(const ClaimTable& table) {
  std::string out;
  for (const auto& [key, claim] : table) {
    out += key;
    out += '\0';
    out += claim.drive_id;
    out += '\0';
    out += std::to_string(claim.seen);
    out += '\0';
  }
  return out;
}

// Writes the text to `next` afresh (any file or link of that name is replaced), then renames it
// over path.
IoResult<void> write_then_rename(const std::string& next, const std::string& path, std::string_view text) {
  // O_EXCL below refuses any existing name, even a dangling link, so a leftover from an earlier
  // run must go first.
  if (::unlink(next.c_str()) != 0 && errno != ENOENT) return Err(IoError::last("remove " + next));
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(next, O_WRONLY | O_CREAT | O_EXCL, kFileMode));
  // The error is built by the caller before the unlink here can change errno.
  auto fail = [&](IoError e) -> IoResult<void> {
    ::unlink(next.c_str());
    return Err(std::move(e));
  };
  // The umask may have taken bits from the creation mode.
  if (::fchmod(fd.get(), kFileMode) != 0) return fail(IoError::last("chmod " + next));
  if (auto w = platform::write_all(fd.get(), text, next); !w) return fail(std::move(w).error());
  fd.reset();
  if (::rename(next.c_str(), path.c_str()) != 0) return fail(IoError::last("rename " + next + " to " + path));
  return {};
}

}  // namespace

Claims Claims::load(const std::string& path, WallSeconds clock) {
  Claims claims(std::move(clock));
  auto text = platform::read_file(path);
  std::string why;
  if (!text) {
    if (text.error().code == ENOENT) return claims;
    why = text.error().text;
  } else if (!platform::is_valid_utf8(*text)) {
    why = "it is not UTF-8 text";
  }
  if (!why.empty()) {
    log_line(fmt::format("pelkos-smb: could not read {} ({}); which drive keeps a shared name is decided by drive id "
                         "this run, not by which one had it before",
                         path, why));
    return claims;
  }
  const uint64_t now = claims.clock_();
  // Text that ends in NUL yields one last empty field, which ends the loop below as an empty key.
  std::vector<std::string_view> fields;
  std::string_view rest = *text;
  for (;;) {
    const size_t nul = rest.find('\0');
    fields.push_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  size_t two_field = 0;
  // The subtraction can't wrap: at moves by 3 only when a third field exists, so it never passes
  // the size.
  for (size_t at = 0; fields.size() - at >= 2;) {
    if (fields[at].empty()) break;
    Claim claim{std::string(fields[at + 1]), now};
    const std::string key(fields[at]);
    // Without a believable time the third field is taken as the next entry's key. DOCS, ID-1,
    // PAPERS, ID-2 is read as two entries of two fields, because PAPERS is no number.
    if (at + 2 < fields.size() && plausible(fields[at + 2], now, claim.seen)) {
      at += 3;
    } else {
      ++two_field;
      at += 2;
    }
    // Assignment, so the later of two entries with one key wins.
    claims.table_[key] = std::move(claim);
  }
  if (two_field > 0) {
    log_line(fmt::format("pelkos-smb: {}: {} claim(s) in the earlier two-field form, read as seen now; the next write "
                         "stores them with a time",
                         path, two_field));
    // Makes the table count as unsaved although no claim changed, so that the times get stored.
    claims.dirty_ = true;
  }
  return claims;
}

void Claims::save(const std::string& path) {
  if (auto written = write_then_rename(path + ".next", path, claims_text(table_)); !written) {
    log_line(fmt::format("pelkos-smb: could not write {} ({}); after a restart a drive sharing another's name may take "
                         "the bare name the other had",
                         path, written.error().text));
    return;
  }
  // Reached only after the rename; a failed write leaves the flag as it was.
  dirty_ = false;
}

}  // namespace pelk::smb::adapter
