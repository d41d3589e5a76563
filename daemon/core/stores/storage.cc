/*
 * Parses, changes and rewrites the storage record, a text of lines that each hold a key, a space
 * and a value. read takes the whole file or fails at the first bad line, compose writes the fields
 * in a fixed order, and update runs one change between the two under the exclusive lock. The
 * change functions build closures for update; one that answers false leaves the file unwritten.
 * Some also report through a pointer, which must stay valid until update has returned.
 */
#include "daemon/core/stores/storage.h"

#include <algorithm>
#include <cerrno>

#include "daemon/core/cache/blocks_lock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::stores {

namespace {

IoError not_understood(size_t line) {
  return IoError{EBADMSG, "line " + std::to_string(line) + " of this drive's storage file is not understood"};
}

// Unsigned 64-bit decimal with an optional leading "+".
std::optional<uint64_t> parse_u64(std::string_view s) {
  return platform::parse_decimal_u64(s);
}

// Control characters (U+0000-U+001F, U+007F-U+009F) would break a line: each becomes a space.
std::string clean_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    // Unsigned, since a negative char would pass for a control character. U+0080 to U+009F take
    // two bytes in UTF-8, 0xc2 and then 0x80 to 0x9f, and the pair becomes one space: c2 85 is
    // replaced, c2 a0 is kept.
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) {
      out += ' ';
    } else if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
      out += ' ';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

// "{id} {name}": the id is before the first space, the name the rest (may be empty). A name holding
// a control character is refused: a rewrite would put spaces in its place, so the record read
// would not be the record written back.
std::optional<volume::Named> parse_named(std::string_view value) {
  // Without a space sp is npos, so the id is the whole value and the name stays empty. Further
  // spaces belong to the name.
  size_t sp = value.find(' ');
  volume::Named n;
  n.id = std::string(value.substr(0, sp));
  if (sp != std::string_view::npos) n.name = std::string(value.substr(sp + 1));
  if (!volume::store_id_ok(n.id)) return std::nullopt;
  if (clean_name(n.name) != n.name) return std::nullopt;
  return n;
}

}  // namespace

IoResult<Storage> Storage::read(const std::string& root) {
  auto text = platform::read_file(platform::join(root, kStorageName));
  if (!text) {
    // Only a missing file means the default record. Treating another failure that way would let
    // update write a nearly empty record over a real one.
    if (text.error().is_not_found()) return Storage{};
    return std::move(text).failure();
  }
  if (!platform::is_valid_utf8(*text)) {
    return Err(IoError{EBADMSG, "this drive's storage file is not UTF-8 text"});
  }
  Storage s;
  std::string_view rest = *text;
  size_t number = 0;
  while (!rest.empty()) {
    ++number;
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // Takes off one carriage return, and only before a newline. "Studio\r\r\n" keeps one, which
    // parse_named then refuses.
    if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos) line.remove_suffix(1);
    size_t sp = line.find(' ');
    std::string_view key = line.substr(0, sp);
    std::string_view value = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    // Blank lines and lines that begin with a space are skipped, though they still count towards
    // the line number in errors.
    if (key.empty()) continue;
    // A repeated key replaces the earlier value, except retired, which gathers one id per line.
    if (key == "home") {
      auto n = parse_named(value);
      if (!n) return Err(not_understood(number));
      s.home = std::move(*n);
    } else if (key == "previous") {
      if (value == kMacStoreId) {
        s.previous = volume::Named{kMacStoreId, ""};
      } else {
        auto n = parse_named(value);
        if (!n) return Err(not_understood(number));
        s.previous = std::move(*n);
      }
    } else if (key == "fallback") {
      if (value != "mac") return Err(not_understood(number));
      s.fallback_mac = true;
    } else if (key == "retired") {
      if (!volume::store_id_ok(value)) return Err(not_understood(number));
      s.retired.emplace_back(value);
    } else if (key == "limit") {
      auto v = parse_u64(value);
      if (!v) return Err(not_understood(number));
      s.limit = *v;
    } else if (key == "spill") {
      if (!volume::store_id_ok(value)) return Err(not_understood(number));
      s.spill = std::string(value);
    } else {
      // An unknown key fails the read, because compose would silently drop its line at the next
      // rewrite.
      return Err(not_understood(number));
    }
  }
  return s;
}

std::string Storage::compose() const {
  std::string out;
  // An empty name leaves a space at the end of the line, which reads back as an empty name.
  if (home) out += "home " + home->id + " " + clean_name(home->name) + "\n";
  if (previous) {
    if (previous_is_mac()) {
      out += "previous mac\n";
    } else {
      out += "previous " + previous->id + " " + clean_name(previous->name) + "\n";
    }
  }
  if (fallback_mac) out += "fallback mac\n";
  for (const std::string& r : retired) out += "retired " + r + "\n";
  if (limit) out += "limit " + std::to_string(*limit) + "\n";
  if (spill) out += "spill " + *spill + "\n";
  return out;
}

IoResult<void> Storage::write(const std::string& root) const {
  return volume::write_file(platform::join(root, kStorageName), compose());
}

IoResult<bool> Storage::update(const std::string& root, const Change& change) {
  // Taken before the read and held until return, so no other update can slip in between the read
  // and the write.
  PELK_ASSIGN(cache::BlocksLock lock, cache::in_turn(root, true));
  PELK_ASSIGN(Storage record, read(root));
  if (!change(record)) return false;
  PELK_TRY(record.write(root));
  return true;
}

Storage::Move Storage::move_to(const std::optional<volume::Named>& target) {
  std::string current = home ? home->id : kMacStoreId;
  std::string wanted = target ? target->id : kMacStoreId;
  if (current == wanted) return Move::AlreadyThere;
  // There is one slot for a store being moved off, so while a move is open the only other target
  // allowed is that store itself.
  if (previous && previous->id != wanted) return Move::Busy;
  // Saved before home is overwritten. With home A and previous mac, a move to none passes the
  // check above and leaves previous A and no home.
  previous = home ? *home : volume::Named{kMacStoreId, ""};
  home = target;
  // A store in use again must not stay listed as left behind.
  retired.erase(std::remove(retired.begin(), retired.end(), wanted), retired.end());
  return Move::Moved;
}

bool Storage::used(std::string_view id) const {
  // As the home, this Mac's store is recorded as no home at all, so "mac" does not match here.
  if (home && home->id == id) return true;
  if (previous && previous->id == id) return true;
  return std::find(retired.begin(), retired.end(), id) != retired.end();
}

namespace change {

Storage::Change move_home(std::optional<volume::Named> target, Storage::Move* answer) {
  return [target = std::move(target), answer](Storage& s) {
    Storage::Move m = s.move_to(target);
    if (answer != nullptr) *answer = m;
    return m == Storage::Move::Moved;
  };
}

Storage::Change retire_previous(std::optional<std::string> store, std::optional<std::string> name) {
  return [store = std::move(store), name = std::move(name)](Storage& s) {
    std::string wanted = store ? *store : kMacStoreId;
    if (!s.previous || s.previous->id != wanted) return false;
    if (name && s.previous->name != *name) return false;
    // This Mac's store is never added to the retired ids: read would refuse a "retired mac" line.
    if (!s.previous_is_mac() &&
        std::find(s.retired.begin(), s.retired.end(), s.previous->id) == s.retired.end()) {
      s.retired.push_back(s.previous->id);
    }
    s.previous.reset();
    return true;
  };
}

Storage::Change spill_id(std::optional<std::string>* id) {
  return [id](Storage& s) {
    if (s.spill) {
      *id = s.spill;
      return false;
    }
    auto fresh = volume::random_id();
    if (!fresh) return false;
    s.spill = *fresh;
    *id = s.spill;
    return true;
  };
}

Storage::Change set_limit(std::optional<uint64_t> limit) {
  return [limit](Storage& s) {
    // Answers true even for an equal limit, so the file is rewritten each time.
    s.limit = limit;
    return true;
  };
}

Storage::Change set_fallback(bool fallback) {
  return [fallback](Storage& s) {
    if (s.fallback_mac == fallback) return false;
    s.fallback_mac = fallback;
    return true;
  };
}

}  // namespace change

}  // namespace pelk::stores
