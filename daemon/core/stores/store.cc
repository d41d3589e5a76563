/*
 * Builds the paths of sealed block files and carries a block from temporary file to final name,
 * then lists what a store folder holds. A write takes a name from tmp, opens it with open_tmp and
 * renames it with place; the name is durable once its shard folder and then the blocks folder
 * above it are flushed. Those two levels are separate: place with settle, or VolumeSync, covers
 * the file's name, while flush_names_of covers the shard folder's own name. The process shares a
 * temporary-name counter, one flush queue per blocks path and a table of shard folders already
 * settled, the last two behind mutexes. Files::next and shard_temporaries read the same folders
 * and split the entries between them by name length.
 */
#include "daemon/core/stores/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "daemon/core/cache/flush.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/durability/durable/durable.h"
#include "platform/crypto.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "platform/shared_flush.h"

namespace pelk::stores {

namespace {

// Joined with the process id in tmp(), so two threads saving the same block at once get different
// temporary files.
std::atomic<uint64_t> tmp_counter{0};

// The length is tested first and either letter case passes: with n = 3, "0aF" is accepted, while
// "0a" and "0a.f" are not.
bool is_hex(std::string_view s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The shard folders, by name, whose own names reached the device by a full flush of their blocks
// folder in this process, for each blocks folder by device, inode and birth time (an inode number
// a removed folder gave back is not taken for it). Bounded: past kMostSettled names it starts
// again from none.
struct FolderId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t born_sec = 0;
  uint32_t born_nsec = 0;
  // Gives std::map its key order over all four fields, so two folders that differ in birth time
  // alone are separate entries.
  auto operator<=>(const FolderId&) const = default;
};
// In one letter case three hexadecimal characters give 16 * 16 * 16 = 4096 shard names, so the
// bound has room for 16 completely filled blocks folders.
constexpr size_t kMostSettled = 1 << 16;
// Guards both settled_names and the map from settled(); they must change together under one hold.
std::mutex settled_mu;
// The sum of the sizes of all sets in settled().
size_t settled_names = 0;
std::map<FolderId, std::set<std::string>>& settled() {
  // Allocated once and never destroyed, so a thread still running at process exit does not find it
  // gone.
  static auto* folders = new std::map<FolderId, std::set<std::string>>();
  return *folders;
}

// The full flushes of each blocks folder, by path, shared by the saves that ask at the same time:
// a crowd of saves making new shard folders at once pays one flush of the folder for all of them
// instead of one each, queued behind one another in the file system's journal.
platform::SharedFlushOf<IoError>& shared_flush_of(const std::string& blocks) {
  // Covers the map lookup only. The returned reference stays valid after the lock is released
  // because entries are never erased.
  static std::mutex mu;
  static auto* flushes = new std::map<std::string, std::unique_ptr<platform::SharedFlushOf<IoError>>>();
  std::lock_guard hold(mu);
  auto& f = (*flushes)[blocks];
  if (!f) f = std::make_unique<platform::SharedFlushOf<IoError>>();
  return *f;
}

// Absent where the file system keeps no birth time.
std::optional<FolderId> folder_id(const std::string& dir) {
  struct statx st {};
  if (::statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0) return std::nullopt;
  // A successful statx may still leave fields unfilled; stx_mask says which ones the file system
  // really gave.
  if ((st.stx_mask & STATX_BTIME) == 0 || (st.stx_mask & STATX_INO) == 0) return std::nullopt;
  // Major and minor numbers are packed into one value: major 8, minor 1 becomes 0x800000001.
  return FolderId{(uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor, st.stx_ino, st.stx_btime.tv_sec,
                  st.stx_btime.tv_nsec};
}

IoResult<void> flush_folder_fully(const std::string& dir) {
  PELK_ASSIGN(platform::Fd fd, platform::open_file(dir, O_RDONLY | O_DIRECTORY));
  return cache::flush_to_platter(fd.get(), dir);
}

// A folder made when missing, that must then be a plain folder on the mount.
IoResult<void> make_plain(const volume::Mount& mount, const std::string& dir) {
  // Making comes before checking, so the check also covers a folder, link or file that already
  // stood at this path.
  PELK_TRY(volume::make_dir(dir));
  return volume::plain_dir(mount, dir);
}

Key name_key_of(const Key& drive_key) { return cipher::Cipher(drive_key).name_key(); }

}  // namespace

// A sealed name starting "3fa9" gives dir/blocks/3fa/3fa9... The 80 reserved bytes cover the 8 of
// "/blocks/", 3 for the shard, 1 slash and 64 for the name, 76 in all.
std::string Store::sharded(const Hash& hash) const {
  std::string name = sealed_name(name_key_of(key), hash);
  std::string out = dir;
  out.reserve(dir.size() + 80);
  out += "/blocks/";
  out.append(name, 0, 3);
  out += '/';
  out += name;
  return out;
}

std::string Store::flat(const Hash& hash) const { return dir + "/blocks/" + hex_of(hash); }

std::vector<std::string> Store::names_for(const Hash& hash) const { return {sharded(hash), flat(hash)}; }

std::vector<std::string> Store::names_of(const Hash& hash) const {
  if (volume) return {sharded(hash)};
  return names_for(hash);
}

// Looks at metadata alone and does not open the file, so a true answer says nothing about its
// contents.
bool Store::holds(const Hash& hash) const {
  for (const std::string& p : names_of(hash)) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0) return true;
  }
  return false;
}

// With process id 4321 and counter 7 the name ends in ".4321.7". The dot right after the
// 64-character sealed name is what shard_temporaries looks for.
std::string Store::tmp(const Hash& hash) const {
  uint64_t n = tmp_counter.fetch_add(1);
  return sharded(hash) + "." + std::to_string(::getpid()) + "." + std::to_string(n);
}

IoResult<platform::Fd> Store::open_tmp(const std::string& tmp_path) const {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC;
  const std::string shard = platform::folder_of(tmp_path);
  // On a storage disk the shard folder is made and checked before the open, since opening first
  // could create the file through a link standing in the shard's place.
  if (volume) {
    PELK_TRY(volume::make_dir(shard));
    PELK_TRY(volume::plain_dir(volume->found.mount, shard));
    return platform::open_nofollow(tmp_path, kFlags, 0600);
  }
  auto first = platform::open_nofollow(tmp_path, kFlags, 0600);
  // Returns both success and any error other than not-found. Not-found is taken to mean a missing
  // shard folder, so the usual case costs one open and only a shard's first file pays for making
  // it.
  if (first || !first.error().is_not_found()) return first;
  PELK_TRY(volume::make_dir(shard));
  return platform::open_nofollow(tmp_path, kFlags, 0600);
}

// Carries no process id or counter: moving the same block into the same store twice gives the same
// path.
std::string Store::move_tmp(const Hash& hash) const {
  return dir + "/tmp/" + sealed_name(name_key_of(key), hash) + ".mv";
}

// The rename swaps the name in one step, so a reader sees the former file or the new one, never a
// partly written one.
IoResult<void> Store::place(const std::string& tmp_path, const Hash& hash, bool settle) const {
  std::string target = sharded(hash);
  std::string shard = platform::folder_of(target);
  auto rename = [&]() -> IoResult<void> {
    if (::rename(tmp_path.c_str(), target.c_str()) != 0) {
      return Err(IoError::last("rename " + tmp_path + " to " + target));
    }
    return {};
  };
  if (volume) {
    PELK_TRY(volume::make_dir(shard));
    PELK_TRY(volume::plain_dir(volume->found.mount, shard));
    PELK_TRY(rename());
  } else {
    auto first = rename();
    if (!first) {
      // Not-found can mean a missing shard or a missing temporary file. The shard is made and the
      // rename tried once more; if the temporary file was the missing one, that second rename
      // reports it.
      if (!first.error().is_not_found()) return std::move(first).failure();
      PELK_TRY(volume::make_dir(shard));
      PELK_TRY(rename());
    }
  }
  // Settles the file's name inside its shard only. A shard folder just made also needs its own
  // name flushed in blocks, which flush() or flush_names_of does.
  if (settle) PELK_TRY(sync_folder(shard));
  return {};
}

// With floor 10 and save_floor 2, a full-floor request must leave 10 free and any other 2; with
// save_floor 20 both use 10, as the lower value wins.
Result<cache::Reservation, cache::CacheError> Store::reserve(uint64_t bytes, bool full_floor) const {
  uint64_t f = full_floor ? floor : std::min(floor, save_floor);
  auto r = cache::Space::reserve(space ? space : cache::Space::placeholder(), dir, bytes, f);
  if (!r) {
    cache::CacheError e = std::move(r).error();
    if (const auto* full = e.as<cache::CacheError::DiskFull>()) {
      // The error is seen through a const pointer, so it is copied to be marked with whether this
      // store is the one without a volume record.
      cache::CacheError::DiskFull marked = *full;
      marked.mac = !volume;
      return Err(cache::CacheError(marked));
    }
    return Err(std::move(e));
  }
  return std::move(r).value();
}

IoResult<void> Store::flush() const {
  const std::string blocks = dir + "/blocks";
  // The queue is keyed by path, so separate Store values with the same dir share flushes too.
  return shared_flush_of(blocks).run([&] { return flush_folder_fully(blocks); });
}

// Works in a fixed order: collect names, look them up, flush, then remember. A failed flush
// returns before anything is remembered, so the next batch tries again.
IoResult<void> Store::flush_names_of(std::span<const Hash> written) const {
  // A batch of blocks the store already held wrote no name: there is nothing of its own to settle.
  if (written.empty()) return {};
  const std::string blocks = dir + "/blocks";
  std::set<std::string> shards;
  // The set folds repeats: blocks in shards 0a1, 0a1 and 7fc leave two names to look up.
  for (const Hash& h : written) shards.insert(platform::last_component(platform::folder_of(sharded(h))));
  const std::optional<FolderId> id = folder_id(blocks);
  bool listed = false;
  if (id) {
    // Held for the lookup only and released before the flush, so other batches do not wait on the
    // device for this table.
    std::lock_guard hold(settled_mu);
    auto known = settled().find(*id);
    listed = known != settled().end();
    if (listed && !shards.empty() &&
        std::all_of(shards.begin(), shards.end(), [&](const std::string& s) { return known->second.count(s) != 0; })) {
      return {};
    }
  }
  // The first flush of a blocks folder remembers every shard folder there is then, not only the
  // batch's: the blocks folder of a store in use already holds most of the shards its next batches
  // go to. Later flushes add the shards of their batch, the ones made since.
  if (id && !listed) {
    // A folder that cannot be listed is no error here: just the batch's own shards are remembered,
    // and later batches may flush again.
    if (DIR* d = ::opendir(blocks.c_str())) {
      while (dirent* e = ::readdir(d)) {
        if (is_hex(e->d_name, 3) && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)) shards.insert(e->d_name);
      }
      ::closedir(d);
    }
  }
  // Every folder named above existed before this flush, so its name is on the device once it answers.
  PELK_TRY(flush());
  PELK_FAULT_POINT("store.blocks_flushed");
  if (!id) return {};
  std::lock_guard hold(settled_mu);
  // With 65,500 names held and 40 arriving, 65,540 passes 65,536, so the table is emptied and then
  // holds these 40. Losing entries costs extra flushes, not durability. The clearing must precede
  // the reference taken below, which it would otherwise leave dangling.
  if (settled_names + shards.size() > kMostSettled) {
    settled().clear();
    settled_names = 0;
  }
  std::set<std::string>& names = settled()[*id];
  const size_t before = names.size();
  names.insert(shards.begin(), shards.end());
  // Counts only names that were new: a set of 300 given 5 names, 2 of them known, grows to 303 and
  // adds 3.
  settled_names += names.size() - before;
  return {};
}

void forget_settled_shards() {
  std::lock_guard hold(settled_mu);
  settled().clear();
  settled_names = 0;
}

// Checks the volume first, then the guard folders, then blocks and tmp, stopping at the first
// failure.
IoResult<void> Store::guard() const {
  if (!volume) return {};
  PELK_TRY(volume->found.still_here());
  const volume::Mount& mount = volume->found.mount;
  for (const std::string& g : volume->guards) PELK_TRY(volume::plain_dir(mount, g));
  PELK_TRY(volume::plain_dir(mount, dir + "/blocks"));
  return volume::plain_dir(mount, dir + "/tmp");
}

// Shard folders are synced before the blocks folder that names them. Unlike files(), a missing
// blocks folder is an error here.
IoResult<void> Store::settle_shards(const std::string& store_folder) {
  std::string blocks = store_folder + "/blocks";
  DIR* d = ::opendir(blocks.c_str());
  if (d == nullptr) return Err(IoError::last("list " + blocks));
  std::vector<std::string> shards;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // be zero before each call.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (is_hex(n, 3)) {
      bool dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st {};
        dir = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (dir) shards.emplace_back(n);
    }
    // fstatat and the vector's allocation may have set errno, which would make a normal end of the
    // listing look like a failure.
    errno = 0;
  }
  // Saved before closedir, which can overwrite errno.
  int err = errno;
  ::closedir(d);
  if (err != 0) return Err(IoError::from_errno("list " + blocks, err));
  for (const std::string& s : shards) PELK_TRY(sync_folder(blocks + "/" + s));
  return flush_folder_fully(blocks);
}

IoResult<void> sync_folder(const std::string& dir) {
  PELK_ASSIGN(platform::Fd fd, platform::open_file(dir, O_RDONLY | O_DIRECTORY));
  return cache::push_to_drive(fd.get(), dir);
}

IoResult<VolumeSync> VolumeSync::open(const Store& store) {
  PELK_ASSIGN(platform::Fd fd, platform::open_file(store.dir, O_RDONLY | O_DIRECTORY));
  return VolumeSync(std::move(fd), store.dir);
}

IoResult<void> VolumeSync::sync() const {
  int rc;
  // A signal may interrupt the call; that is no flush failure, so it is asked again.
  do {
    rc = ::syncfs(fd_.get());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Err(IoError::last("flush the volume of " + dir_));
  return {};
}

// With layout 2 and check "bb", the lines "pelk-store 1", "note x", "names aa" become "pelk-store
// 2", "note x", "names bb".
IoResult<void> write_marker(const std::string& store_folder, uint32_t layout, std::string_view names_check) {
  std::string path = store_folder + "/store";
  std::string old;
  auto text = platform::read_file(path);
  if (text) {
    old = std::move(*text);
  } else if (!text.error().is_not_found()) {
    return std::move(text).failure();
  }
  std::string kept;
  // This view and the ones cut from it point into old, which must stay unchanged until the loop
  // ends.
  std::string_view rest = old;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos) line.remove_suffix(1);
    // Without a space the whole line is the word. Whole words are compared, so a line starting
    // "names2" is kept.
    std::string_view word = line.substr(0, line.find(' '));
    if (word == "pelk-store" || word == "names") continue;
    kept += line;
    kept += '\n';
  }
  return durable::write(path, "pelk-store " + std::to_string(layout) + "\n" + kept + "names " +
                                  std::string(names_check) + "\n");
}

// The order runs from parent to child, so each folder is made inside one already checked.
IoResult<SpillFolder> spill_folder(const std::string& root, const Storage& storage, const volume::Found& found) {
  std::optional<std::string> id = storage.spill;
  if (!id) {
    // The update writes the recorded id back through the pointer; the copy in storage stays as it
    // was.
    PELK_TRY(Storage::update(root, change::spill_id(&id)));
    if (!id) return Err(IoError{0, "no random id could be read for this Mac's spill folder"});
  }
  std::string spill = found.root + "/spill";
  std::string mine = spill + "/" + *id;
  for (const std::string& f : {spill, mine, mine + "/blocks", mine + "/tmp"}) {
    // Asked again before each folder, because the disk can go away between two steps and the next
    // folder would then be made on whatever lies at that path.
    PELK_TRY(found.still_here());
    PELK_TRY(make_plain(found.mount, f));
  }
  // The guards leave out blocks and tmp, which Store::guard checks itself.
  return SpillFolder{mine, {spill, mine}};
}

// Creates nothing, and any failed check gives nothing rather than an error. The tmp folder is not
// examined, so its absence does not hide the spill folder.
std::optional<SpillFolder> existing_spill(const volume::Found& found, std::string_view spill_id) {
  std::string spill = found.root + "/spill";
  std::string mine = spill + "/" + std::string(spill_id);
  for (const std::string& f : {spill, mine, mine + "/blocks"}) {
    if (!volume::plain_dir(found.mount, f)) return std::nullopt;
  }
  return SpillFolder{mine, {spill, mine}};
}

Files::Files(Files&& o) noexcept
    : blocks_(std::move(o.blocks_)), top_(o.top_), shard_(o.shard_), shard_path_(std::move(o.shard_path_)) {
  // The moved-from walk must let go of both handles, or its destructor would close them a second
  // time.
  o.top_ = nullptr;
  o.shard_ = nullptr;
}

Files& Files::operator=(Files&& o) noexcept {
  // Without this test, assigning a walk to itself would close the very handles it then keeps.
  if (this != &o) {
    close_shard();
    if (top_ != nullptr) ::closedir(top_);
    blocks_ = std::move(o.blocks_);
    top_ = o.top_;
    shard_ = o.shard_;
    shard_path_ = std::move(o.shard_path_);
    o.top_ = nullptr;
    o.shard_ = nullptr;
  }
  return *this;
}

Files::~Files() {
  close_shard();
  if (top_ != nullptr) ::closedir(top_);
}

void Files::close_shard() {
  if (shard_ != nullptr) ::closedir(shard_);
  // A null shard_ tells next() to read from the blocks folder, and makes a repeated close
  // harmless.
  shard_ = nullptr;
}

IoResult<Files> files(const std::string& store_folder) {
  Files f;
  f.blocks_ = store_folder + "/blocks";
  f.top_ = ::opendir(f.blocks_.c_str());
  if (f.top_ == nullptr) {
    // top_ stays null, which next() reads as the end of the walk.
    if (errno == ENOENT) return f;
    return Err(IoError::last("list " + f.blocks_));
  }
  return f;
}

// Finishes an open shard before reading the next entry of the blocks folder. An error does not
// have to end the walk: after a failed shard the next call goes on with the entry that follows,
// and after a failed read of the blocks folder it returns nothing.
std::optional<IoResult<BlockFile>> Files::next() {
  for (;;) {
    if (shard_ != nullptr) {
      errno = 0;
      dirent* e = ::readdir(shard_);
      if (e == nullptr) {
        int err = errno;
        // Closed before the error is returned, so the next call does not read the failed shard
        // again.
        close_shard();
        if (err != 0) return IoResult<BlockFile>(Err(IoError::from_errno("list " + shard_path_, err)));
        continue;
      }
      std::string_view n = e->d_name;
      // Exactly 64 characters: this is what passes over temporary files, whose names go on after
      // the sealed name.
      if (!is_hex(n, 64)) continue;
      BlockFile b;
      b.path = shard_path_ + "/" + std::string(n);
      b.sharded = true;
      platform::Bytes bytes;
      (void)platform::from_hex(n, bytes);
      // is_hex has already proved 64 hexadecimal characters, so the decoding gives exactly the 32
      // bytes that fill the name.
      std::copy(bytes.begin(), bytes.end(), b.name.begin());
      return IoResult<BlockFile>(std::move(b));
    }
    if (top_ == nullptr) return std::nullopt;
    errno = 0;
    dirent* e = ::readdir(top_);
    if (e == nullptr) {
      int err = errno;
      ::closedir(top_);
      top_ = nullptr;
      if (err != 0) return IoResult<BlockFile>(Err(IoError::from_errno("list " + blocks_, err)));
      return std::nullopt;
    }
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(top_), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return IoResult<BlockFile>(Err(IoError::last("examine " + blocks_ + "/" + std::string(n))));
      }
      // Only folder or not matters below, so everything else is marked as a regular file and
      // judged by its name.
      type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR) {
      if (!is_hex(n, 3)) continue;
      shard_path_ = blocks_ + "/" + std::string(n);
      shard_ = ::opendir(shard_path_.c_str());
      if (shard_ == nullptr) return IoResult<BlockFile>(Err(IoError::last("list " + shard_path_)));
      continue;
    }
    if (!is_hex(n, 64)) continue;
    BlockFile b;
    b.path = blocks_ + "/" + std::string(n);
    b.sharded = false;
    platform::Bytes bytes;
    (void)platform::from_hex(n, bytes);
    std::copy(bytes.begin(), bytes.end(), b.name.begin());
    return IoResult<BlockFile>(std::move(b));
  }
}

IoResult<std::vector<std::string>> shard_temporaries(const std::string& store_folder) {
  const std::string blocks = store_folder + "/blocks";
  std::vector<std::string> out;
  DIR* top = ::opendir(blocks.c_str());
  if (top == nullptr) {
    if (errno == ENOENT) return out;
    return Err(IoError::last("list " + blocks));
  }
  auto list = [&](const std::string& shard) -> IoResult<void> {
    DIR* d = ::opendir(shard.c_str());
    // A shard folder removed since the blocks folder was read counts as empty.
    if (d == nullptr) return errno == ENOENT ? IoResult<void>{} : Err(IoError::last("list " + shard));
    for (;;) {
      errno = 0;
      dirent* e = ::readdir(d);
      if (e == nullptr) {
        const int err = errno;
        ::closedir(d);
        if (err != 0) return Err(IoError::from_errno("list " + shard, err));
        return {};
      }
      const std::string_view n = e->d_name;
      // Needs the 64-character name, a dot and at least one character more, so a finished block
      // file never matches.
      if (n.size() > 65 && n[64] == '.' && is_hex(n.substr(0, 64), 64)) out.push_back(shard + "/" + std::string(n));
    }
  };
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(top);
    if (e == nullptr) {
      const int err = errno;
      ::closedir(top);
      if (err != 0) return Err(IoError::from_errno("list " + blocks, err));
      return out;
    }
    if (!is_hex(e->d_name, 3) || (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)) continue;
    if (auto listed = list(blocks + "/" + e->d_name); !listed) {
      ::closedir(top);
      return std::move(listed).failure();
    }
  }
}

}  // namespace pelk::stores
