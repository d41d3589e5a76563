/*
 * Assembles the set of places where one drive's sealed blocks can lie, then finds, reads, removes
 * and places blocks across them. Opening starts with the Mac store, whose drive key is tested
 * against a marker or a sample of block files; the storage record then decides whether attach adds
 * a storage disk, a disk being moved off, and a spill folder on either. The stores all use the Mac
 * store's key, so one sealed name serves for them all. A Mac store that cannot be opened is an
 * error, while a storage disk that is not found sets disk_away and leaves the set usable. Lookups
 * use that state to tell a block that does not exist from one on a disk that is not connected.
 */
#include "daemon/core/stores/stores.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "daemon/core/cache/unlinks.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/volume/home.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::stores {

namespace {

// Upper bound on the block files read to test a key when the marker names none; files that cannot
// be read count towards it too.
constexpr uint32_t kSampleLimit = 64;

// Returns a view into the caller's text, so that text must outlive the result. A value such as
// "2\r" comes out as "2".
std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts one optional plus sign and then digits to the very end: "+7" gives 7, while "", "+" and
// "7x" give nothing. The range is checked after each digit, so the 64-bit sum cannot wrap:
// 4294967296 is rejected at its last digit.
std::optional<uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Present when its metadata can be read, or fails with anything but not-found.
bool present(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a link whose target is gone still counts as present.
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string sharded_path(const std::string& dir, const std::string& name) {
  std::string out;
  // The 76 is 8 for "/blocks/", 3 for the shard, 1 for the slash and 64 for the name.
  out.reserve(dir.size() + 76);
  out += dir;
  out += "/blocks/";
  out.append(name, 0, 3);
  out += '/';
  out += name;
  return out;
}

IoResult<std::string> drive_id(const std::string& root) {
  PELK_ASSIGN(std::string text, platform::read_file(root + "/id"));
  return std::string(trim(text));
}

// Tells whether the bytes are the block in plain form, stored without sealing.
bool bytes_hash_to(const std::string& bytes, const Hash& hash) {
  return cipher::same(cipher::block_hash(platform::as_bytes(bytes)), hash);
}

// Other file systems are still attached, but for reading alone.
bool writable_kind(volume::FsKind k) {
  return k == volume::FsKind::Apfs || k == volume::FsKind::Hfs || k == volume::FsKind::Exfat;
}

std::string kind(const IoError& e) { return volume::kind_text(e); }

}  // namespace

uint64_t disk_floor(uint64_t total_bytes) {
  // Adds two percent of the disk, at most 30 GiB, to the Mac's floor. A disk of 1,000,000,000,000
  // bytes adds 20,000,000,000, and one twice that size reaches the cap. Dividing before
  // multiplying keeps the product from overflowing.
  return kMacFloor + std::min<uint64_t>(2 * (total_bytes / 100), 32212254720ull);
}

// One unreadable file, or one sharded file that does not open, is enough to withhold proof.
// Damaged flat files are forgiven once some other file was good: four opened and one damaged flat
// prove the key, one damaged flat alone does not. An empty store proves it, having nothing that
// speaks against the key.
bool Sample::proves() const {
  return unreadable == 0 && not_open == 0 && (damaged_flat == 0 || opened > 0 || plaintext > 0);
}

std::string Sample::why_not() const {
  std::string s = std::to_string(not_open + damaged_flat) + " of " + std::to_string(sampled + unreadable) +
                  " block file(s) checked do not open under this drive key";
  if (unreadable > 0) {
    s += ", and " + std::to_string(unreadable) +
         " could not be read at all (permissions, or a disk that may be failing), so they could be another key's";
  }
  return s;
}

// Fills in values without touching the disk. open_mac starts from this and puts a measured space
// in place of the placeholder.
Stores Stores::fresh(const std::string& root, const Key& drive_key) {
  Stores s;
  s.mac.dir = root;
  s.mac.space = cache::Space::placeholder();
  s.mac.floor = kMacFloor;
  s.mac.save_floor = kSaveFloor;
  s.mac.key = drive_key;
  return s;
}

IoResult<Stores> Stores::open(const std::string& root, const Key& drive_key) {
  for (const char* name : {"blocks", "tmp"}) {
    std::string p = root + "/" + name;
    std::error_code ec;
    std::filesystem::path parent;
    // Missing parents are made too; every folder made here is private to this user.
    for (const auto& part : std::filesystem::path(p)) {
      parent /= part;
      // EEXIST is the normal answer for the parents that are already there. A plain file in the
      // place of blocks gives it too, and open_mac then refuses that with its directory check.
      if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("make folder " + p));
    }
  }
  // No mount list is passed, so the system is asked for one, and then only if the storage record
  // names a disk.
  return open_existing_with(root, drive_key, std::nullopt);
}

IoResult<Stores> Stores::reopen_on(const std::string& root, const Key& drive_key,
                                   const std::vector<volume::Mount>& mounts) {
  // Makes no folders and uses the caller's mount list as it stands.
  return open_existing_with(root, drive_key, mounts);
}

IoResult<Stores> Stores::open_existing_with(const std::string& root, const Key& drive_key,
                                            const std::optional<std::vector<volume::Mount>>& mounts) {
  PELK_ASSIGN(Stores s, open_mac(root, drive_key));
  auto record = Storage::read(root);
  if (!record) {
    log_line("pelkos-core: this drive's storage file could not be read (" + kind(record.error()) +
             "); nothing fetched is kept on any disk until it can, and saves stay on this Mac");
    // With the record unreadable nobody can say whether a disk belongs to this drive, so it is
    // taken as away. A block that is not on this Mac is then reported as not connected and not as
    // missing.
    s.disk_away = true;
    return s;
  }
  if (!record->home && !record->previous) return s;
  // If the mounts cannot be listed this stays empty, and attach then finds no carrier, just as
  // with an unplugged disk.
  std::vector<volume::Mount> list;
  if (mounts) {
    list = *mounts;
  } else if (auto all = volume::Mount::all(); all) {
    list = std::move(*all);
  } else {
    log_line("pelkos-core: the mounted disks could not be listed (" + kind(all.error()) +
             "); this drive's storage disk is taken as not connected");
  }
  PELK_TRY(s.attach(root, *record, list));
  return s;
}

IoResult<Stores> Stores::open_mac(const std::string& root, const Key& drive_key) {
  struct stat st {};
  if (::stat((root + "/blocks").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Err(IoError{ENOENT, "this drive has no blocks folder"});
  }
  Stores s = fresh(root, drive_key);
  PELK_ASSIGN(s.mac.space, cache::Space::of(root));
  cipher::Cipher c(drive_key);
  std::string check = c.names_check();

  // Kept apart from recorded because a marker may exist without a names line; such a store is
  // sampled like one with no marker, but the log says which it was.
  bool marker_there = false;
  std::optional<std::string> recorded;
  auto text = platform::read_file(root + "/store");
  if (text) {
    marker_there = true;
    std::string_view rest = *text;
    // Splits by hand so that a last line without a newline is still read, and a line without a
    // space gives an empty value. If a key appears twice, the later line wins.
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      size_t sp = line.find(' ');
      std::string_view key = line.substr(0, sp);
      std::string_view value = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
      if (key == "pelk-store") s.mac.layout = parse_u32(trim(value));
      if (key == "names") recorded = std::string(trim(value));
    }
  } else if (!text.error().is_not_found()) {
    // A marker that exists but cannot be read stops the opening. Treating it as absent could end
    // with it being overwritten below.
    return std::move(text).failure();
  }

  if (recorded) {
    // A match is enough by itself and skips the sampling, so a store with a good marker opens
    // without reading block files.
    if (*recorded == check) {
      s.mac.names = NamesTrust::Trusted;
    } else {
      log_line("pelkos-core: this store's marker names another drive key; its block files are read as before, but "
               "nothing renames or deletes them by name until that key, or a reclaim under this one that finds "
               "every block file opening, ends it");
      s.mac.names = NamesTrust::OtherKey;
    }
    return s;
  }

  Sample sample;
  PELK_ASSIGN(Files walk, files(root));
  // Both kinds of count move towards the limit, so a store full of unreadable files cannot make
  // the start read all of them.
  while (sample.sampled + sample.unreadable < kSampleLimit) {
    auto item = walk.next();
    if (!item) break;
    if (!item->ok()) return std::move(*item).failure();
    const BlockFile& f = item->value();
    // For a sharded file the hash comes from unsealing its name. Under the wrong key that yields
    // some other hash, so the contents fail both tests below.
    Hash hash = s.hash_of(f);
    auto bytes = platform::read_file(f.path);
    if (!bytes) {
      ++sample.unreadable;
      continue;
    }
    ++sample.sampled;
    if (c.open(hash, platform::as_bytes(*bytes)).ok()) {
      ++sample.opened;
    } else if (bytes_hash_to(*bytes, hash)) {
      // Plain bytes under a sharded name still speak for the key, because the name had to unseal
      // to their hash. Under a flat name the hash is written openly and no key takes part, so
      // these are counted apart.
      ++(f.sharded ? sample.opened : sample.plaintext);
    } else {
      ++(f.sharded ? sample.not_open : sample.damaged_flat);
    }
  }

  if (sample.proves()) {
    s.mac.names = NamesTrust::Trusted;
    // Recording the key spares the next start the sampling. If the write fails, the trust still
    // holds for this run. A marker that gave no version is written as 1.
    auto written = write_marker(root, s.mac.layout.value_or(1), check);
    if (!written) {
      log_line("pelkos-core: could not write the store marker (" + kind(written.error()) +
               "); this drive key is trusted on the " + std::to_string(sample.sampled) +
               " block file(s) that proved it, and the next start tries the write again");
    } else if (marker_there) {
      log_line("pelkos-core: this store's marker was unreadable; rewritten for this drive key after " +
               std::to_string(sample.sampled) + " block file(s) sampled (" + std::to_string(sample.opened) +
               " opened, " + std::to_string(sample.plaintext) + " plaintext, " + std::to_string(sample.damaged_flat) +
               " damaged flat)");
    }
    return s;
  }
  // The store still opens, since reading a block checks it against its hash; the state is what
  // holds back renames and deletions by name.
  s.mac.names = NamesTrust::Unproven;
  log_line(std::string("pelkos-core: this store has ") + (marker_there ? "an unreadable marker" : "no marker") +
           " and " + sample.why_not() +
           "; its block files are read as before, but nothing renames or deletes them by name");
  return s;
}

// Builds a store on a mounted volume from facts the caller has established; nothing is checked
// here. The folder may be the volume's store root or a spill folder inside it, with guards naming
// the folders to watch. The volume record is shared and constant, so copies of the store refer to
// the same one.
Store Stores::on_volume(const volume::Found& found, volume::FsKind k, bool writable,
                        std::shared_ptr<cache::Space> space, uint64_t floor, uint64_t save_floor,
                        const std::string& folder, std::vector<std::string> guards) const {
  Store st;
  st.dir = folder;
  st.layout = 2;
  st.space = std::move(space);
  st.floor = floor;
  st.save_floor = save_floor;
  st.key = mac.key;
  st.volume = std::make_shared<const volume::OnVolume>(volume::OnVolume{found, std::move(guards), writable, k});
  st.names = NamesTrust::Unchecked;
  return st;
}

IoResult<void> Stores::attach(const std::string& root, const Storage& storage,
                              const std::vector<volume::Mount>& mounts) {
  // Clears what an earlier call left behind, so that attaching again cannot mix stores from two
  // rounds.
  disk.reset();
  spill.reset();
  previous.reset();
  previous_spill.reset();
  disk_away = false;
  previous_spill_blocked = false;
  fallback_mac = storage.fallback_mac;

  if (!storage.previous) {
    previous_state = PreviousState::None;
  } else if (storage.previous_is_mac()) {
    previous_state = PreviousState::Mac;
  } else {
    // Stays Away unless a carrier is found and opened below, so the ways of failing need no
    // assignment of their own.
    previous_state = PreviousState::Away;
    auto id = drive_id(root);
    std::vector<volume::Found> found = volume::scan(id ? *id : "", mounts);
    // Points into found, which must stay unchanged while the pointer is in use.
    const volume::Found* carrier = nullptr;
    int carriers = 0;
    for (const volume::Found& f : found) {
      if (f.store != storage.previous->id) continue;
      if (carrier == nullptr) carrier = &f;
      ++carriers;
    }
    // Two mounted disks can carry the same store id, for instance after one was cloned. Choosing
    // between them would be a guess, so the state stays Away unless there is exactly one.
    if (carriers == 1 && carrier->still_here().ok()) {
      volume::FsKind k = volume::kind_of(carrier->mount.fs_type);
      bool writable = writable_kind(k) && !carrier->mount.read_only;
      auto space = cache::Space::of(carrier->root);
      if (!space) {
        log_line("pelkos-core: the disk this drive is moving off could not be opened (" + kind(space.error()) +
                 "); the move waits for it");
      } else {
        uint64_t floor = disk_floor(carrier->mount.total);
        previous = on_volume(*carrier, k, writable, *space, floor, kSaveFloor, carrier->root, {});
        previous_state = PreviousState::Attached;
        if (storage.spill) {
          std::string spill_dir = carrier->root + "/spill";
          std::string mine = spill_dir + "/" + *storage.spill;
          bool all_there = true;
          // Goes from the outer folder inwards. A folder that does not exist simply means there is
          // no spill here, while one that exists but is not a plain folder, such as a link, marks
          // the spill as blocked.
          for (const std::string& f : {spill_dir, mine, mine + "/blocks"}) {
            struct stat st {};
            if (::lstat(f.c_str(), &st) != 0 && errno == ENOENT) {
              all_there = false;
              break;
            }
            auto plain = volume::plain_dir(carrier->mount, f);
            if (!plain) {
              log_line("pelkos-core: this Mac's spill folder on the disk this drive is moving off cannot be opened (" +
                       kind(plain.error()) + "); the move stays open until it can");
              previous_spill_blocked = true;
              all_there = false;
              break;
            }
          }
          if (all_there) {
            // Shares the space object with the previous store because both lie on one disk and
            // draw on the same free room.
            previous_spill = on_volume(*carrier, k, writable, *space, floor, kSaveFloor, mine, {spill_dir, mine});
          }
        }
      }
    }
  }

  // Without a home the drive keeps its blocks on this Mac, so disk_away stays false.
  if (!storage.home) return {};
  // Reports success on purpose: a missing disk is a state the set can work in, not a failure to
  // open.
  auto away = [&](const std::string& reason) -> IoResult<void> {
    log_line("pelkos-core: this drive's storage disk is not attached (" + reason +
             "); files stream and nothing fetched is kept on any disk, and saves stay on this Mac");
    disk_away = true;
    return {};
  };
  auto id = drive_id(root);
  if (!id) return away("this drive's id could not be read: " + kind(id.error()));
  volume::Home h = volume::home(storage, volume::scan(*id, mounts));
  if (h.where == volume::Home::Where::Away) return away("no mounted disk carries its marker");
  if (h.where == volume::Home::Where::Several) {
    return away(std::to_string(h.count) + " mounted disks carry its marker, so neither is used");
  }
  const volume::Found& carrier = h.found;
  if (auto here = carrier.still_here(); !here) return away(here.error().text);

  volume::FsKind k = volume::kind_of(carrier.mount.fs_type);
  // False still attaches the disk for reading. The three branches differ in what they log, and the
  // last alone allows writing.
  bool writable = false;
  if (!writable_kind(k)) {
    log_line("pelkos-core: this drive's storage disk is not APFS, HFS+ or exFAT; its offline files are read from it, "
             "and nothing new is kept on any disk until it can be written");
  } else if (carrier.mount.read_only) {
    log_line("pelkos-core: this drive's storage disk is read-only; its offline files are read from it, and nothing "
             "new is kept on any disk until it can be written");
  } else {
    writable = true;
  }
  PELK_ASSIGN(std::shared_ptr<cache::Space> space, cache::Space::of(carrier.root));
  uint64_t floor = disk_floor(carrier.mount.total);
  disk = on_volume(carrier, k, writable, space, floor, kSaveFloor, carrier.root, {});

  // A spill folder is newly made only on a writable disk that is not exFAT. Otherwise one already
  // recorded is opened if it is there, so saves spilled earlier can still be read.
  if (writable && k != volume::FsKind::Exfat) {
    auto made = spill_folder(root, storage, carrier);
    if (!made) {
      log_line("pelkos-core: this Mac's spill folder on the drive's storage disk could not be made (" +
               kind(made.error()) + "); a save that does not fit on this Mac is refused rather than spilled");
    } else {
      spill = on_volume(carrier, k, true, space, floor, kSaveFloor, made->folder, made->guards);
    }
  } else if (storage.spill) {
    if (auto existing = existing_spill(carrier, *storage.spill)) {
      spill = on_volume(carrier, k, writable, space, floor, kSaveFloor, existing->folder, existing->guards);
    }
  }
  return {};
}

bool Stores::here(const Hash& hash) const { return locate(hash).ok(); }

// Looks on the storage disk first, then the disk being moved off, the Mac's sharded and flat
// names, and last the spill folders. A hit means the name exists; the contents are not checked.
IoResult<std::string> Stores::locate(const Hash& hash) const {
  std::string name = sealed_name(cipher::Cipher(mac.key).name_key(), hash);
  auto try_store = [&](const std::optional<Store>& s, std::string& out) {
    if (!s) return false;
    out = sharded_path(s->dir, name);
    return present(out);
  };
  std::string p;
  if (try_store(disk, p) || try_store(previous, p)) return p;
  p = sharded_path(mac.dir, name);
  if (present(p)) return p;
  p = mac.flat(hash);
  if (present(p)) return p;
  if (try_store(spill, p) || try_store(previous_spill, p)) return p;

  // Nothing was found, and the reason matters: a disk unplugged after attaching makes its files
  // look absent. Each attached folder is therefore checked again, and the block is called not
  // found only if no disk is away.
  bool not_connected = disk_away || previous_state == PreviousState::Away;
  for (const auto* s : {&disk, &spill, &previous, &previous_spill}) {
    if (not_connected) break;
    if (*s && (*s)->volume && !volume::plain_dir((*s)->volume->found.mount, (*s)->dir).ok()) not_connected = true;
  }
  if (not_connected) return Err(IoError{ENOTCONN, kNotConnected});
  return Err(IoError{ENOENT, kNotFound});
}

IoResult<std::string> Stores::read(const Hash& hash) const {
  auto once = [&]() -> IoResult<std::string> {
    PELK_ASSIGN(std::string path, locate(hash));
    return platform::read_file(path);
  };
  auto first = once();
  // A block can be moved between finding its path and reading it. Looking once more finds its new
  // place; a second miss is returned as it is.
  if (!first && first.error().is_not_found()) return once();
  return first;
}

IoResult<bool> Stores::remove(const Hash& hash) const {
  // Counted before the first unlink, even when it turns out that there is nothing to remove.
  cache::UNLINKS.fetch_add(1);
  bool removed = false;
  for (const std::string& p : mac.names_for(hash)) {
    if (::unlink(p.c_str()) == 0) {
      removed = true;
    } else if (errno != ENOENT) {
      // Stops at the first real error; copies already removed stay removed, so the caller may find
      // the job half done.
      return Err(IoError::last("remove " + p));
    }
  }
  for (const auto* s : {&disk, &spill, &previous, &previous_spill}) {
    // A disk that cannot be written is passed over, so a true result does not promise that no copy
    // is left.
    if (!*s || !(*s)->volume || !(*s)->volume->writable) continue;
    std::string path = (*s)->sharded(hash);
    // The shard folder is checked first so that the unlink does not go through a link to some
    // other place. A missing shard folder means there is no copy here.
    auto shard = volume::plain_dir((*s)->volume->found.mount, platform::folder_of(path));
    if (!shard) {
      if (shard.error().is_not_found()) continue;
      return std::move(shard).failure();
    }
    if (::unlink(path.c_str()) == 0) {
      removed = true;
    } else if (errno != ENOENT) {
      return Err(IoError::last("remove " + path));
    }
  }
  return removed;
}

// Reserves room for bytes not yet sent, on this Mac if they fit and in the spill folder otherwise.
// The caller gets a copy of the chosen store together with the reservation it must write under.
Result<Unsent, cache::CacheError> Stores::for_unsent(uint64_t bytes) const {
  auto here = mac.reserve(bytes, false);
  if (here) return Unsent{mac, std::move(here).value()};
  // Spilling answers a lack of room and nothing else; another error on the Mac goes straight back.
  if (!here.error().is_out_of_space()) return std::move(here).failure();
  if (spill && (!spill->volume || spill->volume->writable) && spill->guard().ok()) {
    auto there = spill->reserve(bytes, false);
    if (there) return Unsent{*spill, std::move(there).value()};
  }
  // The Mac's own error is returned even when the spill was tried and refused, so the caller sees
  // a shortage of space here.
  return std::move(here).failure();
}

// Applies either to the Mac store or to the disk and its spill together, which share one ledger
// because they share a disk. The stores of a disk being moved off are left alone, and the floor
// changes only when set_floor is true.
void Stores::set_ledger(bool mac_only, std::shared_ptr<cache::Space> space, bool set_floor, uint64_t floor) {
  auto apply = [&](Store& s) {
    s.space = space;
    if (set_floor) s.floor = floor;
  };
  if (mac_only) {
    apply(mac);
    return;
  }
  if (disk) apply(*disk);
  if (spill) apply(*spill);
}

// The spill stores need no check of their own, since they lie on the same volumes as disk and
// previous.
IoResult<void> Stores::still_attached() const {
  if (disk && disk->volume) PELK_TRY(disk->volume->found.still_here());
  if (previous && previous->volume) PELK_TRY(previous->volume->found.still_here());
  return {};
}

// The caller supplies whether the disk still answers. A drive that has no storage disk gives
// false, because there is nothing to be unusable; a read-only disk gives true.
bool Stores::disk_unusable_when(bool attached) const {
  if (disk_away) return true;
  if (!disk || !disk->volume) return false;
  return !disk->volume->writable || !attached;
}

// Disks are compared by the store id in their marker and not by mount path, so the same disk
// mounted elsewhere counts as unchanged. A disk that became read-only counts as changed.
bool Stores::same_attachment(const Stores& a, const Stores& b) {
  auto id = [](const std::optional<Store>& s) -> std::string {
    return s && s->volume ? s->volume->found.store : std::string();
  };
  auto writable = [](const std::optional<Store>& s) { return s && s->volume && s->volume->writable; };
  return a.disk_away == b.disk_away && a.previous_state == b.previous_state && a.fallback_mac == b.fallback_mac &&
         a.spill.has_value() == b.spill.has_value() && id(a.disk) == id(b.disk) && id(a.previous) == id(b.previous) &&
         a.disk.has_value() == b.disk.has_value() && writable(a.disk) == writable(b.disk);
}

// Accepts a sealed block and also a plain one whose bytes match the hash. A file that cannot be
// read gives false, the same as one that does not open.
bool Stores::opens(const BlockFile& file) const {
  auto bytes = platform::read_file(file.path);
  if (!bytes) return false;
  Hash hash = hash_of(file);
  if (cipher::Cipher(mac.key).open(hash, platform::as_bytes(*bytes)).ok()) return true;
  return bytes_hash_to(*bytes, hash);
}

// Removes the flat copy of a block once the sealed copy has been read back and opened. A missing
// sealed copy gives the same error as a damaged one, and the flat file is then kept.
IoResult<bool> Stores::drop_plaintext(const Hash& hash) const {
  auto sealed = platform::read_file(mac.sharded(hash));
  if (!sealed || !cipher::Cipher(mac.key).open(hash, platform::as_bytes(*sealed)).ok()) {
    return Err(IoError{EBADMSG, "its sealed copy did not open"});
  }
  // The flush comes before the unlink: without it a power cut could keep the removal but lose the
  // sealed copy's folder entry, and with it the block.
  PELK_TRY(mac.flush());
  std::string flat = mac.flat(hash);
  if (::unlink(flat.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return Err(IoError::last("remove " + flat));
}

Hash Stores::hash_of(const BlockFile& file) const {
  if (!file.sharded) return file.name;
  // Unsealing under another key does not fail but gives a different hash, so a caller in doubt has
  // to test the contents, as opens does.
  return unseal_name(cipher::Cipher(mac.key).name_key(), file.name);
}

}  // namespace pelk::stores
