/*
 * Moves a drive's block files from the stores they lie in to the store they belong in, and closes
 * the move once the old store holds nothing more to bring over. pass draws items from next_item,
 * handle decides by the index what becomes of each, copy_to places a copy, and finish flushes,
 * reads back and then removes the sources; retire ends the move after a walk that changed nothing.
 * The walk's position stays in the Mover between passes, so each pass does a bounded piece.
 * copies_, drop_list_ and damaged_list_ collect work until finish empties them.
 */
#include "daemon/core/stores/mover/mover.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/flush.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "daemon/core/stores/check/check.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::stores::mover {

namespace {

// This text and the next three travel with EBADMSG. copy_to and retire test for that code to tell
// a file that is wrong in itself from a disk that cannot be read.
constexpr const char* kTooLong = "a file under a block name is longer than any block";
constexpr const char* kGrew = "a file under a block name grew past any block while read";
constexpr const char* kNotPlain = "a block name on that disk is not a plain file";
constexpr const char* kStagingNotPlain = "a staging name on that disk is not a plain file";
// Goes with ENOENT and not EBADMSG: the staging folder of the expected volume is not there.
constexpr const char* kStagingElsewhere = "a staging folder on that disk leads to another volume";

CacheError io(IoError e) { return CacheError(CacheError::Io{std::move(e)}); }

// An index answer in the mover's error type: the index error carried as it is.
template <class T>
CacheResult<T> asked(index::IndexResult<T> r) {
  if (!r) return Err(cache::carry_index(std::move(r).error()));
  return std::move(r).value();
}

// Where a walk of pinned_page starts: before every (file id, block index).
index::BlockCursor pinned_from(const std::optional<index::BlockCursor>& cursor) {
  return cursor.value_or(index::BlockCursor{std::numeric_limits<int64_t>::min(), 0});
}

std::vector<Entry> entries_of(const std::vector<index::HashLen>& rows) {
  std::vector<Entry> out;
  out.reserve(rows.size());
  for (const index::HashLen& r : rows) out.push_back(Entry{r.hash, r.len});
  return out;
}

void say(const std::string& line) { log_line("pelkos-core: mover: " + line); }

// Compares the path texts alone and does not look at the disk.
bool same_folder(const Store& a, const Store& b) { return platform::same_path_text(a.dir, b.dir); }

// Looks at the name itself and not through a link, so a dangling link counts as present. A name
// that cannot be examined counts as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Null when that store is not attached. The pointer leads into the Stores passed in and is valid
// only as long as they are.
const Store* store_of(const Stores& s, Src src) {
  switch (src) {
    case Src::Mac: return &s.mac;
    case Src::Spill: return s.spill ? &*s.spill : nullptr;
    case Src::Previous: return s.previous ? &*s.previous : nullptr;
    case Src::PreviousSpill: return s.previous_spill ? &*s.previous_spill : nullptr;
  }
  return nullptr;
}

struct Destination {
  const Store* store;
  bool to_disk;
};

// Where blocks that are not unsent saves belong. A writable disk comes first; a disk that is
// read-only or away gives this Mac if fallback_mac is set, and otherwise nothing, which means
// wait. With no disk chosen at all it is this Mac.
std::optional<Destination> clean_destination(const Stores& s) {
  if (s.disk) {
    if (s.disk->volume && s.disk->volume->writable) return Destination{&*s.disk, true};
    if (s.fallback_mac) return Destination{&s.mac, false};
    return std::nullopt;
  }
  if (s.disk_away && !s.fallback_mac) return std::nullopt;
  return Destination{&s.mac, false};
}

// Nothing when path is a real folder on the store's mount (this Mac's store needs no check).
IoResult<void> plain_on(const Store& store, const std::string& path) {
  if (!store.volume) return {};
  return volume::plain_dir(store.volume->found.mount, path);
}

// Rounds up, so a single byte reads as 1 and not as 0, and 1048577 bytes read as 2.
std::string mib_up(uint64_t bytes) { return std::to_string((bytes + 1048575) / 1048576); }

// A file that is already gone counts as removed, so a repeated removal does not fail.
bool unlink_ok(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// An unopenable folder gives an empty list, just like an empty one. A caller that has to tell them
// apart passes error and looks for a code other than 0; it is left untouched when the folder
// opens.
std::vector<std::string> entries(const std::string& dir, IoError* error) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    if (error) *error = IoError::last("list " + dir);
    return out;
  }
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") out.emplace_back(n);
  }
  ::closedir(d);
  return out;
}

}  // namespace

// The sentence for a wait, which pass logs. error_kind is used for SourceUnreadable alone. A full
// destination with 5 bytes left over on a disk reads "the move waits (Full { pinned_left: 5, mac:
// false })".
std::string kept_line(const Outcome& wait, const std::optional<std::string>& error_kind) {
  switch (wait.tag) {
    case Tag::SourceAway:
      return "the disk this drive is moving off is not connected; the move waits for it, and nothing on it is "
             "forgotten";
    case Tag::SourceUnreadable:
      return "a folder on the disk this drive is moving off cannot be opened or listed" +
             (error_kind ? " (" + *error_kind + ")" : std::string()) +
             "; what is in it is not known, so the move waits until it can be read";
    case Tag::AnotherMacsSaves:
      return "the disk this drive is moving off holds another Mac's spill folder, that Mac's unsent saves; the move "
             "waits until they are gone";
    case Tag::Unmovable:
      return std::to_string(wait.files) +
             " file(s) of this drive's on the disk it is moving off can be neither moved nor confirmed in the "
             "backend; the move waits";
    case Tag::Full:
      return "the move waits (Full { pinned_left: " + std::to_string(wait.pinned_left) +
             ", mac: " + (wait.mac ? "true" : "false") + " })";
    case Tag::DestinationAway: return "the move waits (DestinationAway)";
    case Tag::CopyFailed: return "the move waits (CopyFailed)";
    default: return "the move waits";
  }
}

// Applies to the calling thread and no other, so it has to be called on the thread that runs the
// passes. The class sits above 13 bits of priority data, which stay 0. A refusal is logged and the
// moves go on.
void throttle_this_thread() {
  constexpr int kWhoProcess = 1;  // with id 0: the calling thread
  constexpr int kIdleClass = 3 << 13;
  if (::syscall(SYS_ioprio_set, kWhoProcess, 0, kIdleClass) != 0) {
    // Taken first, because the calls below may change errno.
    std::string why = std::strerror(errno);
    if (first_time("mover-throttle")) {
      log_line("pelkos-core: mover: the system refused throttled disk I/O (" + why +
               "); moves run at normal priority and may compete with playback");
    }
  }
}

// Reads a whole block file, or fails with EBADMSG when what lies under the name cannot be a block.
// The device and inode come from the opened file, so a caller can later tell whether a path still
// leads to the same file.
IoResult<ReadFile> read_file(const std::string& path, bool uncached) {
  // Without O_NONBLOCK, opening a FIFO under a block name would hang until someone wrote to it,
  // before the test for a plain file could refuse it.
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(path, O_RDONLY | O_NONBLOCK));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err(IoError::last("examine " + path));
  if (!S_ISREG(st.st_mode)) return Err(IoError{EBADMSG, kNotPlain});
  if (static_cast<uint64_t>(st.st_size) > kLargestSealedBlock) return Err(IoError{EBADMSG, kTooLong});
  if (uncached) PELK_TRY(sys::no_cache(fd.get()));
  ReadFile out;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  // One byte more than the largest block. The size was checked before reading, and a file that
  // grew since then fills the extra byte and is refused instead of being cut short unnoticed.
  out.bytes.resize(kLargestSealedBlock + 1);
  size_t got = 0;
  while (got < out.bytes.size()) {
    ssize_t n = ::read(fd.get(), out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err(IoError::last("read " + path));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kLargestSealedBlock) return Err(IoError{EBADMSG, kGrew});
  out.bytes.resize(got);
  return out;
}

CacheResult<Mover> Mover::open(const std::string& root, const Key& drive_key) {
  PELK_ASSIGN(index::Index ix, asked(index::Index::open(platform::join(root, "index.sqlite"))));
  // The lock file exists before the first in_turn, with the mode every party expects.
  auto lock = platform::open_file(platform::join(root, cache::kBlocksLockName), O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!lock) return Err(io(lock.error()));
  return Mover(root, drive_key, std::move(ix));
}

// Answers the sealed bytes to carry, or nothing when they are not the block the hash names. Bytes
// that open under the drive key must also hash to the name and are then returned unchanged. Bytes
// that do not open are hashed as they are, and sealed here if they match.
std::optional<std::vector<uint8_t>> Mover::verified(const Hash& hash, std::span<const uint8_t> bytes) const {
  if (auto plain = cipher_.open(hash, bytes)) {
    Hash h = cipher::block_hash(*plain);
    if (CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0) return std::vector<uint8_t>(bytes.begin(), bytes.end());
    return std::nullopt;
  }
  Hash h = cipher::block_hash(bytes);
  if (CRYPTO_memcmp(h.data(), hash.data(), h.size()) != 0) return std::nullopt;
  // A flat block from before sealing: carried sealed.
  auto sealed = cipher_.seal(hash, bytes);
  if (!sealed) return std::nullopt;
  return std::vector<uint8_t>(sealed->begin(), sealed->end());
}

// Stricter than verified: an unsealed block at the path does not count, so copy_to puts a sealed
// one in its place. identity is written only when the answer is true.
bool Mover::verifies_at(const std::string& path, const Hash& hash, std::pair<dev_t, ino_t>* identity) const {
  auto read = read_file(path, false);
  if (!read) return false;
  auto plain = cipher_.open(hash, read->bytes);
  if (!plain) return false;
  Hash h = cipher::block_hash(*plain);
  if (CRYPTO_memcmp(h.data(), hash.data(), h.size()) != 0) return false;
  *identity = {read->dev, read->ino};
  return true;
}

// Removes staging files that an interrupted copy left behind. Each folder is done once in a
// Mover's life, and pass calls this before it copies anything.
void Mover::sweep_tmp(const Store& store) {
  std::string tmp = platform::join(store.dir, "tmp");
  if (swept_.count(tmp)) return;
  if (!store.guard()) return;
  if (store.volume && !volume::plain_dir(store.volume->found.mount, tmp)) return;
  IoError error;
  std::vector<std::string> names = entries(tmp, &error);
  if (store.volume && error.code != 0) return;
  // Marked after the checks above, so a disk that was away or could not be listed is tried again
  // on a later pass.
  swept_.insert(tmp);
  for (const std::string& n : names) {
    // A staging name is 64 characters and ".mv", 67 in all. Anything else in the folder is left
    // alone.
    if (n.size() != 67 || !n.ends_with(".mv")) continue;
    std::string path = platform::join(tmp, n);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::unlink(path.c_str());
  }
}

// The next block file of one store, or nothing when the store is done. The open walk is kept in
// walk_ between calls and passes; asking for another source drops it. A store that cannot be
// walked also answers nothing, but sets keep_open_, which keeps retire from closing the move over
// files nobody saw.
std::optional<Mover::Item> Mover::walk_one(const Stores& stores, Src src) {
  if (walk_ && walk_->src != src) walk_.reset();
  if (!walk_) {
    const Store* store = store_of(stores, src);
    if (store == nullptr) return std::nullopt;
    std::string blocks = platform::join(store->dir, "blocks");
    // No blocks folder means an empty store and is not an error.
    if (!exists(blocks)) return std::nullopt;
    auto fail = [&](const IoError& e) {
      keep_open_ = true;
      // The first error of a walk is the one reported; later ones do not replace it.
      if (!source_error_) source_error_ = volume::kind_text(e);
    };
    if (auto plain = plain_on(*store, blocks); !plain) {
      fail(plain.error());
      return std::nullopt;
    }
    auto walk = files(store->dir);
    if (!walk) {
      fail(walk.error());
      return std::nullopt;
    }
    walk_.emplace(Walk{src, std::move(*walk)});
  }
  for (;;) {
    // Two layers: an empty answer is the end of the walk, while an error inside it is one place
    // that could not be read. The walk notes the error and goes on with the rest.
    auto next = walk_->files.next();
    if (!next) {
      walk_.reset();
      return std::nullopt;
    }
    if (!*next) {
      keep_open_ = true;
      if (!source_error_) source_error_ = volume::kind_text(next->error());
      continue;
    }
    const BlockFile& f = **next;
    return Item{src, stores.hash_of(f), f.path};
  }
}

// Turns a page of index rows into items, taking for each the first of its possible file names that
// exists. Rows with no file in the source store are skipped. False means there is no source store,
// so asking for further pages is pointless.
bool Mover::fill_page(const Stores& stores, const std::vector<Entry>& entries) {
  Src src = stores.previous_state == PreviousState::Mac ? Src::Mac : Src::Previous;
  const Store* store = store_of(stores, src);
  if (store == nullptr) return false;
  page_.clear();
  for (const Entry& e : entries) {
    auto names = store->names_of(e.hash);
    auto found = std::find_if(names.begin(), names.end(), exists);
    if (found != names.end()) page_.push_back(Item{src, e.hash, *found});
  }
  return true;
}

// Hands out work in order of urgency. Shipped blocks come first on each call, then the phases: 0
// the old spill folder, 1 pinned blocks, 2 recently used blocks, 3 whole folders, 4 nothing left.
// A move from an attached disk runs 0, 1, 2, 3, 4; a settled drive goes from 0 straight to 4.
CacheResult<std::optional<Mover::Item>> Mover::next_item(const Stores& stores, Hand& hand, bool& from_shipped) {
  from_shipped = false;
  if (shipped_.empty()) {
    for (const Entry& e : hand.shipped(64)) {
      // This Mac's store is looked at before the spill, and one item per block is enough.
      for (Src src : {Src::Mac, Src::Spill}) {
        const Store* store = store_of(stores, src);
        if (store == nullptr) continue;
        auto names = store->names_of(e.hash);
        auto found = std::find_if(names.begin(), names.end(), exists);
        if (found == names.end()) continue;
        shipped_.push_back(Item{src, e.hash, *found});
        break;
      }
    }
  }
  auto take = [](std::deque<Item>& q) {
    Item item = std::move(q.front());
    q.pop_front();
    return std::optional<Item>(std::move(item));
  };
  if (!shipped_.empty()) {
    from_shipped = true;
    return take(shipped_);
  }
  for (;;) {
    if (!page_.empty()) return take(page_);
    if (phase_ == 0) {
      bool moving = stores.previous_state == PreviousState::Mac ||
                    (stores.previous_state == PreviousState::Attached && stores.previous);
      if (moving) {
        if (auto item = walk_one(stores, Src::PreviousSpill)) return item;
        phase_ = 1;
        pinned_cursor_.reset();
      } else {
        // With no move under way the folders are walked only the first time or after a change,
        // which keeps an idle pass cheap.
        phase_ = (first_walk || changed_) ? 3 : 4;
        list_index_ = 0;
      }
      continue;
    }
    if (phase_ == 1 || phase_ == 2) {
      bool more = false;
      std::vector<Entry> entries;
      if (phase_ == 1) {
        PELK_ASSIGN(auto page, asked(index_.pinned_page(pinned_from(pinned_cursor_), kIndexPage)));
        entries = entries_of(page.first);
        if (page.second) {
          // Saved in the Mover, so a pass that ends between pages goes on from here.
          pinned_cursor_ = *page.second;
          more = true;
        }
      } else {
        PELK_ASSIGN(index::RecentPage page, asked(index_.recent_page(recent_cursor_, kIndexPage)));
        entries = entries_of(page.rows);
        if (page.next) {
          recent_cursor_ = *page.next;
          more = true;
        }
      }
      if (!fill_page(stores, entries)) more = false;
      if (!more) {
        if (phase_ == 1) {
          phase_ = 2;
          recent_cursor_ = index::recent_start();
        } else {
          phase_ = 3;
          list_index_ = 0;
        }
      }
      continue;
    }
    if (phase_ == 3) {
      std::vector<Src> list;
      if (stores.previous_spill) list.push_back(Src::PreviousSpill);
      if (stores.previous) list.push_back(Src::Previous);
      if (stores.spill) list.push_back(Src::Spill);
      auto dest = clean_destination(stores);
      // When this Mac is itself the destination, its blocks are already home and its folder is not
      // walked. With no destination it is walked, so that handle can count what is waiting.
      if (!dest || dest->to_disk) list.push_back(Src::Mac);
      while (list_index_ < list.size()) {
        if (auto item = walk_one(stores, list[list_index_])) return item;
        ++list_index_;
      }
      phase_ = 4;
      continue;
    }
    return std::optional<Item>();
  }
}

// Works out how many bytes of pinned blocks still lie in a source store. That takes a walk of the
// pinned index and a look at the disk for each block, so the answer is cached until copy_to stages
// a copy or a walk ends.
CacheResult<Outcome> Mover::full(const Stores& stores, bool to_disk) {
  if (cached_full_) return *cached_full_;
  std::vector<Entry> pinned;
  std::optional<index::BlockCursor> cursor;
  for (;;) {
    PELK_ASSIGN(auto page, asked(index_.pinned_page(pinned_from(cursor), kIndexPage)));
    for (const index::HashLen& r : page.first) pinned.push_back(Entry{r.hash, r.len});
    if (!page.second) break;
    cursor = *page.second;
  }
  uint64_t sum = 0;
  for (const Entry& e : pinned) {
    std::vector<const Store*> where;
    if (to_disk) where.push_back(&stores.mac);
    for (const auto* s : {&stores.previous, &stores.previous_spill, &stores.spill}) {
      if (*s) where.push_back(&**s);
    }
    for (const Store* s : where) {
      auto names = s->names_of(e.hash);
      if (std::any_of(names.begin(), names.end(), exists)) {
        sum += e.len;
        // A row found in two stores is counted once.
        break;
      }
    }
  }
  say(mib_up(sum) +
      " MB of files kept offline do not fit on the disk this drive's files are moving to; the move waits for room");
  cached_full_ = Outcome{Tag::Full, sum, !to_disk, 0};
  return *cached_full_;
}

// Decides by the index. A block it does not hold may only be removed, and only from the old store.
// An unsent save (kept) goes to this Mac, and only from the old store or its spill folder. Other
// blocks go to the clean destination.
CacheResult<void> Mover::handle(const Stores& stores, const Item& item, bool from_shipped, Passed& passed) {
  const Store* store = store_of(stores, item.src);
  if (store == nullptr) return {};
  PELK_ASSIGN(std::optional<index::Held> held, asked(index_.held(item.hash)));
  if (!held) {
    if (item.src != Src::Previous) return {};
    // Only content that verifies as this drive's is removed. Another key's block or a damaged file
    // stays, and retire counts it as kept.
    auto read = read_file(item.path, false);
    if (!read || !verified(item.hash, read->bytes)) return {};
    auto lock = cache::in_turn(root_, true);
    if (!lock) return Err(io(lock.error()));
    // Asked a second time under the exclusive turn, because the block may have come into the index
    // since the first answer.
    PELK_ASSIGN(std::optional<index::Held> again, asked(index_.held(item.hash)));
    if (again) return {};
    PELK_ASSIGN(bool may_go, asked(index_.unclaimed_may_go(item.hash)));
    if (!may_go) return {};
    if (auto plain = plain_on(*store, platform::folder_of(item.path)); !plain) return Err(io(plain.error()));
    if (!unlink_ok(item.path)) return Err(io(IoError::last("remove " + item.path)));
    ++passed.unclaimed_removed;
    changed_ = true;
    return {};
  }
  if (held->kept) {
    if (item.src != Src::Previous && item.src != Src::PreviousSpill) return {};
    return copy_to(stores, item, *held, stores.mac, false, passed);
  }
  auto dest = clean_destination(stores);
  if (!dest) {
    // With nowhere to go, a shipped block that is not pinned is given up, since it can be
    // downloaded again. A block already on this Mac stays and is counted; one that has to leave
    // its store makes the move wait.
    if (from_shipped && !held->pinned) {
      drop_list_.push_back(Entry{item.hash, held->len});
    } else if ((item.src == Src::Mac || item.src == Src::Spill) && stores.previous_state != PreviousState::Mac) {
      ++passed.no_room;
    } else {
      raise(Outcome{Tag::DestinationAway});
    }
    return {};
  }
  return copy_to(stores, item, *held, *dest->store, dest->to_disk, passed);
}

// Makes one copy: read, verify, stage in the destination's tmp folder, push to the drive, then
// place under the block name. The source is left alone; finish removes it once the copy has been
// read back.
CacheResult<void> Mover::copy_to(const Stores& stores, const Item& item, const index::Held& held, const Store& dest,
                                 bool to_disk, Passed& passed) {
  const Store* source = store_of(stores, item.src);
  if (same_folder(*source, dest)) return {};
  // A block met twice in one walk (from a page and again in its folder) is copied once.
  const std::string target = dest.sharded(item.hash);
  for (const Copy& c : copies_) {
    if (c.hash == item.hash && c.destination == target) return {};
  }
  std::vector<uint8_t> bytes;
  if (auto read = read_file(item.path, false)) {
    bytes = std::move(read->bytes);
  } else if (read.error().is_not_found()) {
    return {};
  } else if (read.error().code != EBADMSG) {
    say("a block file could not be read (" + volume::kind_text(read.error()) + "); it stays where it is");
    keep_open_ = true;
    return {};
  }
  // A file that read_file refused with EBADMSG arrives here with no bytes and is judged like
  // damaged content. Other read errors returned above, because they say nothing about the content.
  auto sealed = verified(item.hash, bytes);
  if (!sealed) {
    if (!held.kept) {
      // given_back_ remembers each hash, so a damaged block is handed back for download once.
      // Meeting it again only counts a failure, which keeps the walk from reporting a change
      // forever.
      if (given_back_.insert(item.hash).second) {
        damaged_list_.push_back(Entry{item.hash, held.len});
        changed_ = true;
      } else {
        ++passed.failed_verification;
      }
    } else {
      // Nothing is dropped here, because an unsent save cannot be downloaded again. keep_open_
      // holds the old store.
      keep_open_ = true;
      say("an unsent save's block file fails verification; it is left where it is, and its file reads as damaged");
      ++passed.failed_verification;
    }
    return {};
  }
  if (auto guarded = dest.guard(); !guarded) {
    say("the disk this drive's files are moving to cannot be written (" + volume::kind_text(guarded.error()) +
        "); the move waits");
    raise(Outcome{Tag::DestinationAway});
    return {};
  }
  // The hash of the sealed bytes, not of the block. finish compares it with what it reads back and
  // needs no key for that.
  const Hash content = cipher::block_hash(*sealed);
  std::pair<dev_t, ino_t> identity{};
  // A copy may be in place already, for instance when an earlier finish returned early. It is
  // recorded like a new one, so it is still flushed and read back before its source goes.
  if (verifies_at(target, item.hash, &identity)) {
    copies_.push_back(Copy{identity, item.path, target, item.hash, content, held.len, to_disk, item.src});
    return {};
  }

  // An unsent save stays and is counted, an unpinned block is given up to the drop list, and a
  // pinned one makes the whole move wait as Full. Room can run out at the reservation or during
  // the write, and both end here.
  auto out_of_room = [&]() -> CacheResult<void> {
    keep_open_ = true;
    if (held.kept) {
      ++passed.no_room;
    } else if (!held.pinned) {
      drop_list_.push_back(Entry{item.hash, held.len});
    } else {
      PELK_ASSIGN(Outcome f, full(stores, to_disk));
      raise(f);
      ++passed.no_room;
    }
    return {};
  };

  std::string staged = dest.move_tmp(item.hash);
  std::pair<dev_t, ino_t> staged_id{};
  {
    // Held to the end of this scope, that is, until the bytes are written.
    auto reservation = dest.reserve(held.len, !held.kept);
    if (!reservation) {
      if (reservation.error().is_out_of_space()) return out_of_room();
      return Err(reservation.error());
    }
    auto stage = [&]() -> IoResult<void> {
      // A leftover under the same name would make the O_EXCL open below fail.
      if (!unlink_ok(staged)) return Err(IoError::last("remove " + staged));
      PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(staged, O_WRONLY | O_CREAT | O_EXCL, 0600));
      auto rest = [&]() -> IoResult<void> {
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return Err(IoError::last("examine " + staged));
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return Err(IoError{EBADMSG, kStagingNotPlain});
        // A tmp folder that leads elsewhere would put the file on another device than the store's
        // mount.
        if (dest.volume && st.st_dev != dest.volume->found.mount.fsid) {
          return Err(IoError{ENOENT, kStagingElsewhere});
        }
        // Taken from the open file. Placing the file under its block name keeps the inode, so
        // finish can recognise this very copy.
        staged_id = {st.st_dev, st.st_ino};
        PELK_TRY(platform::write_all(fd.get(), std::span<const uint8_t>(*sealed), staged));
        // The bytes reach the drive before the block name exists, so a power loss does not leave a
        // block name with missing content.
        PELK_TRY(cache::push_to_drive(fd.get(), staged));
        return {};
      }();
      if (!rest) (void)::unlink(staged.c_str());
      return rest;
    }();
    if (!stage) {
      if (stage.error().is_out_of_space()) return out_of_room();
      return Err(io(stage.error()));
    }
  }
  // The copy used up room, so an earlier count of what is left no longer holds.
  cached_full_.reset();
  {
    auto lock = cache::in_turn(root_, false);
    if (!lock) {
      (void)::unlink(staged.c_str());
      return Err(io(lock.error()));
    }
    // The index may have let go of the block while it was being copied. Placing it then would
    // leave a file nobody claims, so the staged file is removed instead.
    auto again = index_.held(item.hash);
    if (!again || !*again) {
      (void)::unlink(staged.c_str());
      if (!again) return Err(cache::carry_index(std::move(again).error()));
      return {};
    }
    if (auto placed = dest.place(staged, item.hash, false); !placed) {
      if (placed.error().is_not_found()) {
        keep_open_ = true;
        return {};
      }
      (void)::unlink(staged.c_str());
      return Err(io(placed.error()));
    }
  }
  {
    // The new name lives in the shard folder, so the folder is pushed to the drive as well.
    std::string shard = platform::folder_of(target);
    auto dir = platform::open_file(shard, O_RDONLY | O_DIRECTORY);
    if (!dir) return Err(io(dir.error()));
    if (auto synced = cache::push_to_drive(dir->get(), shard); !synced) return Err(io(synced.error()));
  }
  copies_.push_back(Copy{staged_id, item.path, target, item.hash, content, held.len, to_disk, item.src});
  // Counts towards the byte limit of a pass. Copies found already in place add nothing, though
  // they still count as items.
  copied_bytes_ += held.len;
  return {};
}

// Settles what the walk collected, and the order is the point: give up blocks, flush the
// destinations, read the copies back, and only then remove sources. A failure in any earlier step
// leaves the sources where they are.
CacheResult<void> Mover::finish(const Stores& stores, Hand& hand, Passed& passed) {
  // A block can be listed twice, once from the shipped list and again from its folder. It is
  // handed over once, so the counts in the log are right.
  for (auto* list : {&drop_list_, &damaged_list_}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  // Any early return forgets the copies of this pass: their sources stay, and the next walk finds
  // the copies already in place.
  std::vector<Copy> copies = std::move(copies_);
  copies_.clear();
  std::vector<Entry> drops = std::move(drop_list_);
  drop_list_.clear();
  std::vector<Entry> damaged = std::move(damaged_list_);
  damaged_list_.clear();
  if (!drops.empty()) {
    PELK_ASSIGN(uint64_t bytes, hand.drop_clean(drops));
    if (bytes > 0) {
      changed_ = true;
      passed.dropped = drops.size();
      passed.dropped_bytes = bytes;
      say(std::to_string(drops.size()) + " block(s) of cache (" + mib_up(bytes) +
          " MB) had no room where this drive keeps its files, or no disk to go to, and were dropped; they download "
          "again when read");
    }
  }
  if (!damaged.empty()) {
    PELK_ASSIGN(uint64_t bytes, hand.drop_damaged(damaged));
    passed.damaged = damaged.size();
    say(std::to_string(damaged.size()) + " block file(s) failed verification and were not copied; " + mib_up(bytes) +
        " MB were given back to download again");
  }
  if (copies.empty()) return {};

  bool to_mac = std::any_of(copies.begin(), copies.end(), [](const Copy& c) { return !c.to_disk; });
  bool to_disk = std::any_of(copies.begin(), copies.end(), [](const Copy& c) { return c.to_disk; });
  // Only stores that received copies are flushed, and this has to come before the sources are
  // touched.
  if (to_mac) {
    if (auto flushed = stores.mac.flush(); !flushed) return Err(io(flushed.error()));
  }
  if (to_disk && stores.disk) {
    if (auto flushed = stores.disk->flush(); !flushed) return Err(io(flushed.error()));
  }

  // Read back from the disk, not from memory: only a copy that reads back identical lets its source go.
  std::vector<Copy> proven;
  for (Copy& c : copies) {
    if (before_read_back) before_read_back(c.destination);
    auto back = read_file(c.destination, true);
    // Another file may have taken the name since the copy was placed. It does not prove this copy,
    // and it is not removed below either.
    bool same_file = back && (!c.identity || *c.identity == std::pair<dev_t, ino_t>{back->dev, back->ino});
    if (back && same_file && cipher::block_hash(back->bytes) == c.content) {
      failures_.erase(c.hash);
      if (!c.identity) c.identity = std::pair<dev_t, ino_t>{back->dev, back->ino};
      proven.push_back(std::move(c));
      continue;
    }
    if (back && same_file) (void)::unlink(c.destination.c_str());
    uint8_t& count = failures_[c.hash];
    // Stops at 255, since a wrap to 0 would make a block that keeps failing look new. The first
    // failure lets a later walk copy the block again; the second raises CopyFailed.
    if (count < 255) ++count;
    say(std::string("a copy read back different from its source; removed, ") +
        (count >= 2 ? "and the move stops here" : "and copied once more"));
    if (count >= 2) raise(Outcome{Tag::CopyFailed});
    keep_open_ = true;
  }

  uint64_t not_removed = 0;
  std::string last_failure;
  auto lock = cache::in_turn(root_, true);
  if (!lock) return Err(io(lock.error()));
  platform::Stopwatch held_for;
  for (const Copy& c : proven) {
    // Others wait while the exclusive turn is held, so a long list gives it up now and then. The
    // checks below are made afresh for each copy, because things may change in between.
    if (held_for.nanos() >= kExclusiveHoldNanos) {
      lock->release();
      lock = cache::in_turn(root_, true);
      if (!lock) return Err(io(lock.error()));
      held_for = platform::Stopwatch();
    }
    struct stat st {};
    // Last look before the source goes: the copy must still be the file that was read back. If
    // not, the source stays for the next walk.
    if (::lstat(c.destination.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        std::pair<dev_t, ino_t>{st.st_dev, st.st_ino} != *c.identity) {
      continue;
    }
    auto fail = [&](const std::string& why) {
      ++not_removed;
      last_failure = why;
      keep_open_ = true;
    };
    auto held = index_.held(c.hash);
    if (!held) {
      fail(held.error().display());
      continue;
    }
    if (!*held) continue;
    // handle sends unsent saves to this Mac, so this is a block that became one after it was
    // copied to the disk. Its source goes only if the disk is APFS or HFS and has guards; on exFAT
    // both copies stay.
    if ((*held)->kept && c.to_disk && stores.disk) {
      const auto& vol = stores.disk->volume;
      if (!vol || vol->guards.empty() || (vol->kind != volume::FsKind::Apfs && vol->kind != volume::FsKind::Hfs)) {
        continue;
      }
    }
    const Store* source = store_of(stores, c.src);
    if (source != nullptr) {
      if (auto plain = plain_on(*source, platform::folder_of(c.source)); !plain) {
        fail(plain.error().text);
        continue;
      }
    }
    if (!unlink_ok(c.source)) {
      fail(IoError::last("remove " + c.source).text);
      continue;
    }
    ++passed.moved;
    passed.moved_bytes += c.len;
    // Makes pass walk the folders once more before it decides that the move is over.
    changed_ = true;
  }
  lock->release();
  if (not_removed > 0) {
    say(std::to_string(not_removed) + " block(s) were copied but their source could not be removed (" + last_failure +
        "); both copies are kept and the move stays open");
  }
  return {};
}

// Closes the move if the old store holds nothing more to move. Idle means closed, More means it
// cannot be decided now, and the other answers name what the move waits for. Moving off this Mac
// needs just the change to the storage record; moving off a disk also counts what is left and
// removes emptied folders.
CacheResult<Outcome> Mover::retire(const Stores& stores) {
  if (stores.previous_state == PreviousState::Mac) {
    auto changed = Storage::update(root_, change::retire_previous(std::nullopt));
    if (!changed) return Err(io(changed.error()));
    if (!*changed) return Outcome{Tag::More};
    say("this drive's move finished");
    return Outcome{Tag::Idle};
  }
  if (stores.previous_state != PreviousState::Attached || !stores.previous || stores.previous_spill_blocked) {
    return Outcome{Tag::More};
  }
  const Store& prev = *stores.previous;
  if (!prev.guard()) return Outcome{Tag::SourceAway};

  bool unreadable = false;
  bool others = false;
  uint64_t unmovable = 0;
  uint64_t kept = 0;
  auto walk_count = [&](const std::string& folder, auto&& each) {
    auto walk = files(folder);
    if (!walk) {
      unreadable = true;
      return;
    }
    while (auto next = walk->next()) {
      if (!*next) {
        unreadable = true;
        continue;
      }
      each(**next);
    }
  };

  // Spill folders: this Mac's unsent saves not brought back, or another Mac's.
  const std::string spill = platform::join(prev.dir, "spill");
  struct stat st {};
  if (::lstat(spill.c_str(), &st) != 0) {
    // A missing spill folder is the normal case. Any other failure means its content is unknown,
    // and that must not pass for empty.
    if (errno != ENOENT) unreadable = true;
  } else if (!plain_on(prev, spill)) {
    unreadable = true;
  } else if (auto record = Storage::read(root_); !record) {
    unreadable = true;
  } else {
    IoError listing;
    std::vector<std::string> names = entries(spill, &listing);
    if (listing.code != 0) unreadable = true;
    for (const std::string& n : names) {
      // The record names this Mac's own spill folder. Without a name there, each entry counts as
      // another Mac's, and the move waits.
      if (!record->spill || n != *record->spill) {
        others = true;
        continue;
      }
      std::string mine = platform::join(spill, n);
      if (!plain_on(prev, mine)) {
        unreadable = true;
        continue;
      }
      if (exists(platform::join(mine, "blocks"))) walk_count(mine, [&](const BlockFile&) { ++unmovable; });
    }
  }

  // Block files still in the store: this drive's (unmovable) or another key's or damaged (kept).
  walk_count(prev.dir, [&](const BlockFile& f) {
    auto read = read_file(f.path, false);
    if (!read) {
      // EBADMSG means the file was seen and is no block, so it may stay behind. Any other error
      // leaves open whether it is this drive's.
      if (read.error().code == EBADMSG) ++kept;
      else unreadable = true;
      return;
    }
    if (verified(stores.hash_of(f), read->bytes)) ++unmovable;
    else ++kept;
  });

  // A disk unplugged during the walks makes their counts worthless, so it is checked again before
  // they are used. Unreadable comes next, because the other counts are then incomplete.
  if (!prev.guard()) return Outcome{Tag::SourceAway};
  if (unreadable) return Outcome{Tag::SourceUnreadable};
  if (others) return Outcome{Tag::AnotherMacsSaves};
  if (unmovable > 0) return Outcome{Tag::Unmovable, 0, false, unmovable};

  if (!prev.volume) return Outcome{Tag::More};
  // The record changes before any folder goes. A stop in between leaves some emptied folders on
  // the old disk, but no record pointing to a store half taken apart.
  auto changed = Storage::update(root_, change::retire_previous(prev.volume->found.store));
  if (!changed) return Err(io(changed.error()));
  if (!*changed) return Outcome{Tag::More};
  if (prev.guard()) {
    forget_settled_shards();
    const volume::Mount& mount = prev.volume->found.mount;
    // rmdir refuses a folder that still holds something, so files left behind keep their folders.
    // The result is ignored for that reason.
    auto remove_dir = [&](const std::string& dir) {
      if (volume::plain_dir(mount, dir)) (void)::rmdir(dir.c_str());
    };
    // Filled with children before parents, since a folder can go only once it is empty: shards,
    // then blocks, then tmp and the spill folder around them.
    std::vector<std::string> folders;
    auto shards_of = [&](const std::string& store_folder) {
      std::string blocks = platform::join(store_folder, "blocks");
      for (const std::string& n : entries(blocks, nullptr)) folders.push_back(platform::join(blocks, n));
      folders.push_back(blocks);
    };
    if (stores.previous_spill) {
      const std::string& mine = stores.previous_spill->dir;
      shards_of(mine);
      folders.push_back(platform::join(mine, "tmp"));
      folders.push_back(mine);
      folders.push_back(platform::folder_of(mine));
    }
    shards_of(prev.dir);
    const std::string tmp = platform::join(prev.dir, "tmp");
    if (volume::plain_dir(mount, tmp)) {
      for (const std::string& n : entries(tmp, nullptr)) {
        // Wider than sweep_tmp: 64 characters, a dot and at least one more, whatever the ending. A
        // name of 65 bytes or less is left.
        if (n.size() <= 65 || n[64] != '.') continue;
        std::string path = platform::join(tmp, n);
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::unlink(path.c_str());
      }
    }
    folders.push_back(tmp);
    remove_dir(spill);
    for (const std::string& f : folders) remove_dir(f);
    std::vector<std::string> left = entries(prev.dir, nullptr);
    // The marker goes last, and only when it is the one thing left and no file was kept. Otherwise
    // the folder stays recognisable as a store.
    if (kept == 0 && left == std::vector<std::string>{"store"}) {
      (void)::unlink(platform::join(prev.dir, "store").c_str());
      (void)::rmdir(prev.dir.c_str());
    } else {
      say("the emptied store keeps " + std::to_string(kept) +
          " file(s) under block names that read whole and do not open under this drive key (another key's, or "
          "damaged); they and its folder are left where they are");
    }
  }
  say("this drive's move finished");
  return Outcome{Tag::Idle};
}

// One bounded piece of work and its outcome. More asks for another pass, Finished is the pass that
// closed a move, Idle means nothing to do, and the rest are waits. An error forgets the collected
// work, and since the sources are still in place a later walk finds them again.
CacheResult<Passed> Mover::pass(const Stores& stores, Hand& hand) {
  Passed passed;
  PELK_ASSIGN(bool empty, asked(index_.is_empty()));
  // To an empty index each block on disk would look unclaimed, and handle could remove it. The
  // line is logged once until the index has files again.
  if (empty) {
    if (!said_empty_) {
      said_empty_ = true;
      say("this drive's index holds no files, so nothing is moved or removed until it does");
    }
    passed.outcome = Outcome{Tag::Idle};
    return passed;
  }
  said_empty_ = false;
  sweep_tmp(stores.mac);
  if (stores.disk) sweep_tmp(*stores.disk);
  if (stores.previous_spill_blocked) keep_open_ = true;

  raised_.reset();
  copied_bytes_ = 0;
  size_t items = 0;
  // The limits are tested before an item is drawn, so a pass can exceed the byte limit by the last
  // block it copied. A raised wait ends the loop too.
  while (items < kPassItems && copied_bytes_ < kPassBytes && !raised_) {
    bool from_shipped = false;
    auto next = next_item(stores, hand, from_shipped);
    if (!next) {
      copies_.clear();
      drop_list_.clear();
      damaged_list_.clear();
      return Err(next.error());
    }
    std::optional<Item>& item = *next;
    if (!item) break;
    ++items;
    if (auto handled = handle(stores, *item, from_shipped, passed); !handled) {
      copies_.clear();
      drop_list_.clear();
      damaged_list_.clear();
      return Err(handled.error());
    }
  }
  // Runs before the outcome is chosen, since it can set changed_, keep_open_ and a raised wait.
  PELK_TRY(finish(stores, hand, passed));

  std::optional<Outcome> outcome;
  const bool complete = phase_ == 4 && shipped_.empty();
  if (!complete) {
    outcome = Outcome{Tag::More};
  } else if (changed_) {
    changed_ = false;
    keep_open_ = false;
    walk_.reset();
    page_.clear();
    phase_ = 3;
    list_index_ = 0;
    outcome = Outcome{Tag::More};
  } else {
    std::optional<std::string> error = std::move(source_error_);
    source_error_.reset();
    const bool usable_previous = stores.previous && stores.previous->guard();
    std::optional<Outcome> decided;
    if (stores.previous_state == PreviousState::Attached && !stores.previous) {
      if (stores.previous_spill_blocked) decided = Outcome{Tag::SourceUnreadable};
    } else if (stores.previous_state == PreviousState::Attached && !usable_previous) {
      decided = Outcome{Tag::SourceAway};
    } else if (stores.previous_state == PreviousState::Mac || stores.previous_state == PreviousState::Attached) {
      if (error || stores.previous_spill_blocked) {
        decided = Outcome{Tag::SourceUnreadable};
      } else if (!keep_open_ && !raised_) {
        PELK_ASSIGN(Outcome retired, retire(stores));
        if (retired.tag != Tag::More) decided = retired;
      }
    }
    // Logged once, until a walk ends without an error. A SourceUnreadable outcome already carries
    // the same news in its own sentence.
    if (error && (!decided || decided->tag != Tag::SourceUnreadable) && !said_unlistable_) {
      said_unlistable_ = true;
      say("a folder of block files could not be listed (" + *error + "); what is in it is left for now");
    }
    if (!error) said_unlistable_ = false;
    // The walk is over and judged, so the next pass starts from phase 0 with nothing carried over.
    keep_open_ = false;
    first_walk = false;
    walk_.reset();
    page_.clear();
    cached_full_.reset();
    phase_ = 0;
    if (decided && decided->tag == Tag::Idle) {
      outcome = Outcome{Tag::Finished};
      last_wait_.reset();
    } else if (!decided) {
      if (stores.previous_state == PreviousState::Away) {
        outcome = Outcome{Tag::SourceAway};
      } else {
        outcome = Outcome{Tag::Idle};
        last_wait_.reset();
      }
    } else {
      outcome = decided;
    }
    if (outcome->tag == Tag::SourceUnreadable) {
      unreadable_kind_ = error;
    }
  }
  // A wait raised during the walk or by finish replaces the outcome worked out above.
  if (raised_) outcome = raised_;
  // A wait is logged when it differs from the last one, so a move that waits for days does not
  // repeat its line on each pass. Idle and Finished clear last_wait_, and the same wait is then
  // logged anew.
  if (outcome->is_wait() && outcome != last_wait_) {
    say(kept_line(*outcome, outcome->tag == Tag::SourceUnreadable ? unreadable_kind_ : std::nullopt));
    last_wait_ = outcome;
  }
  passed.outcome = *outcome;
  return passed;
}

}  // namespace pelk::stores::mover
