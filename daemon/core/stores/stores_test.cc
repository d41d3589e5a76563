/*
 * Tests the opening, searching, writing and removal of a drive's stores against real folders and
 * mounted test disks. The fixture makes a temporary drive root with an id file; make_home then
 * marks a disk and writes the storage record, and a later open finds the disk through that record.
 * Blocks are planted directly, sealed through put_sealed or flat by name, so that lookups and
 * trust are judged against known contents. Lines sent to stderr are captured and compared, because
 * callers learn of a missing or read-only disk from them. The last test forks two processes that
 * place and remove blocks under the shared lock.
 */
#include "daemon/core/stores/stores.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/unlinks.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/test_support.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::stores {
namespace {

using test::slurp;
// The stride of 7 sets the first byte to seed times 7, so seed 1 starts at 7 and the foreign seed
// 9 at 63.
cipher::Key key_of(uint8_t seed) { return test::key_of(seed, 7); }
using test::hash_of_text;
using test::mount_at;

using pelk::testing::MountedDisk;
using pelk::testing::StderrCapture;
namespace fs = std::filesystem;

// Writes the sealed block of text at its sharded path in a store folder.
Hash put_sealed(const Store& s, const Key& key, std::string_view text) {
  // The hash is taken from the plain text, so tests look a block up by its content while the file
  // holds sealed bytes.
  Hash h = hash_of_text(text);
  auto sealed = cipher::Cipher(key).seal(h, platform::as_bytes(text));
  std::string path = s.sharded(h);
  // The shard folder may not exist yet in a new store, so it is made before the file is written
  // into it.
  fs::create_directories(fs::path(path).parent_path());
  if (!platform::replace_file(path, std::string(sealed->begin(), sealed->end())).ok()) {
    throw std::runtime_error("could not write " + path);
  }
  return h;
}

class StoresTest : public ::testing::Test {
 protected:
  // The id file ends in a newline while make_home marks disks for plain D1; the two must still
  // match for a disk to be found as this drive's.
  StoresTest() {
    fs::create_directories(root());
    dir_.write("root/id", "D1\n");
  }
  std::string root() const { return dir_.join("root"); }
  // Marks a disk for the drive and records it as the drive's home.
  std::string make_home(const MountedDisk& disk) {
    // Marking comes first because the record must hold the store id that the marking hands back.
    auto marked = volume::mark(mount_at(disk.path()), "D1", cipher::Cipher(key_));
    if (!marked) throw std::runtime_error(marked.error().text);
    Storage s;
    s.home = volume::Named{marked->store, fs::path(disk.path()).filename()};
    if (!s.write(root()).ok()) throw std::runtime_error("could not write the record");
    return marked->store;
  }
  IoResult<Stores> open() { return Stores::open(root(), key_); }

  pelk::testing::TempDir dir_{"stores"};
  Key key_ = key_of(1);
};

TEST_F(StoresTest, ANewDriveRootOpensTrustedAndGainsAMarkerSilently) {
  // Capture starts before the open, so the empty text checked below shows that a new marker is
  // written without a log line.
  StderrCapture cap;
  auto s = open();
  ASSERT_TRUE(s.ok()) << s.error().text;
  EXPECT_EQ(s->mac.names, NamesTrust::Trusted);
  EXPECT_EQ(slurp(root() + "/store"), "pelk-store 1\nnames " + cipher::Cipher(key_).names_check() + "\n");
  EXPECT_EQ(cap.text(), "");
  EXPECT_FALSE(s->disk_away);
  EXPECT_FALSE(s->disk);
  for (const char* f : {"blocks", "tmp"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root() + "/" + f).c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves the folders open to their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // Opened again, the names line vouches for the key.
  auto again = open();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->mac.names, NamesTrust::Trusted);
  EXPECT_EQ(again->mac.layout, 1u);
}

TEST_F(StoresTest, TrustOfThisMacsStore) {
  const std::string names_line = "names " + cipher::Cipher(key_).names_check() + "\n";
  const std::string other_names = "names " + cipher::Cipher(key_of(9)).names_check() + "\n";
  // Each row gives a marker and block files, then the trust and the exact log they must lead to.
  // The first two rows have no fill, so the marker alone settles them.
  struct Row {
    std::string name;
    std::string marker;  // empty: no marker file
    std::function<void(const Stores&)> fill;
    NamesTrust trust;
    std::string log;
  } rows[] = {
      {"marker of this key", "pelk-store 2\n" + names_line, nullptr, NamesTrust::Trusted, ""},
      {"marker of another key", "pelk-store 2\n" + other_names, nullptr, NamesTrust::OtherKey,
       "pelkos-core: this store's marker names another drive key; its block files are read as before, but nothing "
       "renames or deletes them by name until that key, or a reclaim under this one that finds every block file "
       "opening, ends it\n"},
      {"no names line over a sealed file of another key", "pelk-store 2\n",
       [&](const Stores& s) { put_sealed(s.mac, key_of(9), "foreign"); }, NamesTrust::Unproven,
       "pelkos-core: this store has an unreadable marker and 1 of 1 block file(s) checked do not open under this "
       "drive key; its block files are read as before, but nothing renames or deletes them by name\n"},
      {"no marker over a flat file that neither opens nor hashes", "",
       [&](const Stores&) { dir_.write("root/blocks/" + hex_of(hash_of_text("a")), "not a"); },
       NamesTrust::Unproven,
       "pelkos-core: this store has no marker and 1 of 1 block file(s) checked do not open under this drive key; "
       "its block files are read as before, but nothing renames or deletes them by name\n"},
      {"no names line over files that open", "pelk-store x\n",
       [&](const Stores& s) {
         // One sealed file that opens and one flat file whose bytes hash to its name make 2
         // sampled, 1 opened and 1 plaintext. Neither speaks against the key, so the marker is
         // rewritten.
         put_sealed(s.mac, key_, "one");
         dir_.write("root/blocks/" + hex_of(hash_of_text("plain")), "plain");
       },
       NamesTrust::Trusted,
       "pelkos-core: this store's marker was unreadable; rewritten for this drive key after 2 block file(s) sampled "
       "(1 opened, 1 plaintext, 0 damaged flat)\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Opening can rewrite the marker, so both it and the blocks of the row before are cleared, or
    // they would decide this row's trust.
    fs::remove_all(root() + "/blocks");
    fs::remove(root() + "/store");
    fs::create_directories(root() + "/blocks");
    if (!r.marker.empty()) dir_.write("root/store", r.marker);
    // The files are planted through a fresh set, so open_mac, the call under test, first runs once
    // they are in place.
    if (r.fill) r.fill(Stores::fresh(root(), key_));
    StderrCapture cap;
    auto s = Stores::open_mac(root(), key_);
    ASSERT_TRUE(s.ok()) << s.error().text;
    EXPECT_EQ(s->mac.names, r.trust);
    EXPECT_EQ(cap.text(), r.log);
  }
  // The last row: the version was not a number, so the layout stays unknown and is written as 1.
  auto s = Stores::open_mac(root(), key_);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(slurp(root() + "/store"), "pelk-store 1\n" + names_line);

  // Unlike open, open_mac does not make the blocks folder, so a missing one is an error and not an
  // empty store.
  fs::remove_all(root() + "/blocks");
  auto no_blocks = Stores::open_mac(root(), key_);
  ASSERT_FALSE(no_blocks.ok());
  EXPECT_EQ(no_blocks.error().text, "this drive has no blocks folder");
}

TEST_F(StoresTest, ReadsStillWorkUnderAnotherKeysMarker) {
  dir_.write("root/store", "pelk-store 2\nnames " + cipher::Cipher(key_of(9)).names_check() + "\n");
  fs::create_directories(root() + "/blocks");
  // The block is sealed under the drive's own key although the marker names another. Such a marker
  // stops renames and deletes by name, but must not stop reads.
  Hash h = put_sealed(Stores::fresh(root(), key_).mac, key_, "kept");
  StderrCapture cap;
  auto s = open();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->mac.names, NamesTrust::OtherKey);
  auto bytes = s->read(h);
  ASSERT_TRUE(bytes.ok());
  // What read returns is still sealed, so the test opens it with the cipher itself.
  EXPECT_TRUE(cipher::Cipher(key_).open(h, platform::as_bytes(*bytes)).ok());
}

TEST_F(StoresTest, SampleSentences) {
  // One sealed file that does not open and one damaged flat file add up to the 2 of 3.
  EXPECT_EQ((Sample{3, 1, 0, 1, 1, 0}).why_not(), "2 of 3 block file(s) checked do not open under this drive key");
  // The total counts unreadable files on top of the sampled ones: 2 sampled and 1 unreadable make
  // 3.
  EXPECT_EQ((Sample{2, 0, 0, 0, 0, 1}).why_not(),
            "0 of 3 block file(s) checked do not open under this drive key, and 1 could not be read at all "
            "(permissions, or a disk that may be failing), so they could be another key's");
  // An empty sample proves the key. A damaged flat file is outweighed by one opened or plaintext
  // file, but fails when it stands alone. A sealed file that does not open, or an unreadable one,
  // fails even beside an opened file.
  struct Row {
    Sample s;
    bool proves;
  } rows[] = {{{}, true},
              {{1, 0, 0, 0, 1, 0}, false},
              {{2, 1, 0, 0, 1, 0}, true},
              {{2, 0, 1, 0, 1, 0}, true},
              {{1, 1, 0, 1, 0, 0}, false},
              {{1, 1, 0, 0, 0, 1}, false}};
  for (const Row& r : rows) EXPECT_EQ(r.s.proves(), r.proves) << r.s.why_not();
}

TEST_F(StoresTest, AnAttachedDiskIsSearchedAndAnUnpluggedOneAnswersNotConnected) {
  auto disk = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Studio", 64 << 20);
  std::string store = make_home(disk);
  auto s = open();
  ASSERT_TRUE(s.ok()) << s.error().text;
  ASSERT_TRUE(s->disk);
  EXPECT_FALSE(s->disk_away);
  EXPECT_TRUE(s->disk->volume->writable);
  EXPECT_EQ(s->disk->volume->found.store, store);
  EXPECT_EQ(s->disk->layout, 2u);
  // The floor is 20 GiB plus 2 % of the total the mount reports, far above what this 64 MiB disk
  // holds. The total is read from the mount because a file system can report less than the size
  // asked for.
  EXPECT_EQ(s->disk->floor, disk_floor(mount_at(disk.path()).total));
  ASSERT_TRUE(s->spill) << "a writable disk gets this Mac's spill folder";
  // make_home wrote no spill entry; attaching a writable disk adds one, so the record is read
  // again from the root.
  auto record = Storage::read(root());
  ASSERT_TRUE(record.ok());
  ASSERT_TRUE(record->spill);
  EXPECT_EQ(s->spill->dir, volume::store_root(disk.path(), "D1") + "/spill/" + *record->spill);

  Hash on_disk = put_sealed(*s->disk, key_, "only on the disk");
  Hash in_spill = put_sealed(*s->spill, key_, "spilled");
  Hash on_mac = put_sealed(s->mac, key_, "here");
  EXPECT_EQ(*s->locate(on_disk), s->disk->sharded(on_disk));
  EXPECT_EQ(*s->locate(in_spill), s->spill->sharded(in_spill));
  EXPECT_EQ(*s->locate(on_mac), s->mac.sharded(on_mac));
  // A flat copy has no sealed file beside it here, so locate must fall back to the flat path.
  dir_.write("root/blocks/" + hex_of(hash_of_text("flat")), "flat");
  EXPECT_EQ(*s->locate(hash_of_text("flat")), s->mac.flat(hash_of_text("flat")));
  // With the disk attached all the stores can be searched, so a miss is final and gives ENOENT
  // rather than ENOTCONN.
  auto nowhere = s->locate(hash_of_text("nowhere"));
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().code, ENOENT);
  EXPECT_EQ(nowhere.error().text, kNotFound);
  EXPECT_TRUE(s->still_attached().ok());

  // The set opened earlier is kept in use after the unmount; it still has its disk member and must
  // notice the loss from the folder itself.
  disk.unmount();
  auto stale = s->locate(on_disk);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().code, ENOTCONN) << "the old set sees its disk folder gone";
  EXPECT_FALSE(s->still_attached().ok());
  StderrCapture cap;
  auto reopened = open();
  ASSERT_TRUE(reopened.ok());
  EXPECT_TRUE(reopened->disk_away);
  EXPECT_FALSE(reopened->disk);
  EXPECT_FALSE(reopened->spill);
  EXPECT_EQ(cap.count("pelkos-core: this drive's storage disk is not attached (no mounted disk carries its marker); "
                      "files stream and nothing fetched is kept on any disk, and saves stay on this Mac"),
            1u);
  // The reopened set has no disk member at all, so here the ENOTCONN answer rests on disk_away.
  auto miss = reopened->locate(on_disk);
  ASSERT_FALSE(miss.ok());
  EXPECT_EQ(miss.error().code, ENOTCONN);
  EXPECT_EQ(miss.error().text, kNotConnected);
  EXPECT_FALSE(Stores::same_attachment(*s, *reopened));
  EXPECT_TRUE(reopened->read(on_mac).ok());
}

TEST_F(StoresTest, TwoDisksCarryingTheStoreAreNeitherUsed) {
  auto one = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "One", 8 << 20);
  auto two = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Two", 8 << 20);
  make_home(one);
  // Copying the marked folder gives both disks the same store id. For two such carriers home
  // answers Several with a count of 2, since neither can be told to be the right one.
  fs::copy(one.path() + "/PELK Drive", two.path() + "/PELK Drive", fs::copy_options::recursive);
  StderrCapture cap;
  auto s = open();
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s->disk_away);
  EXPECT_FALSE(s->disk);
  EXPECT_FALSE(s->spill);
  EXPECT_EQ(cap.count("(2 mounted disks carry its marker, so neither is used)"), 1u);
}

TEST_F(StoresTest, AnUnreadableRecordOrDriveIdKeepsSavesOnThisMac) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Disk", 8 << 20);
  make_home(disk);
  // The disk stays mounted and marked, but without the drive id its store folder cannot be matched
  // to this drive, so it counts as away.
  fs::remove(root() + "/id");
  {
    StderrCapture cap;
    auto s = open();
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(s->disk_away);
    EXPECT_EQ(cap.count("not attached (this drive's id could not be read: No such file or directory)"), 1u);
  }
  dir_.write("root/storage", "home nonsense\n");
  // The id file is still missing, yet the whole log is the one line about the record: an
  // unreadable record is reported alone.
  StderrCapture cap;
  auto s = open();
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s->disk_away);
  EXPECT_EQ(cap.text(), "pelkos-core: this drive's storage file could not be read (invalid data); nothing fetched "
                        "is kept on any disk until it can, and saves stay on this Mac\n");
}

TEST_F(StoresTest, AReadOnlyDiskIsReadButNeverWritten) {
  auto disk = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Archive", 64 << 20);
  make_home(disk);
  Hash h;
  {
    // The spill folder is only created while the disk can be written, so a writable set has to be
    // opened before the remount.
    auto writable = open();
    ASSERT_TRUE(writable.ok());
    ASSERT_TRUE(writable->spill);
    h = put_sealed(*writable->disk, key_, "archived");
    put_sealed(*writable->spill, key_, "archived");
  }
  disk.remount(true);
  StderrCapture cap;
  auto s = open();
  ASSERT_TRUE(s.ok()) << s.error().text;
  ASSERT_TRUE(s->disk);
  EXPECT_FALSE(s->disk->volume->writable);
  ASSERT_TRUE(s->spill) << "the existing spill folder is attached for reading";
  EXPECT_FALSE(s->spill->volume->writable);
  EXPECT_EQ(cap.count("pelkos-core: this drive's storage disk is read-only; its offline files are read from it, and "
                      "nothing new is kept on any disk until it can be written"),
            1u);
  EXPECT_TRUE(s->read(h).ok());
  auto removed = s->remove(h);
  ASSERT_TRUE(removed.ok()) << removed.error().text;
  // Stores that may not be written are passed over, so the removal succeeds but answers false, and
  // the file stays on the disk.
  EXPECT_FALSE(*removed);
  EXPECT_TRUE(fs::exists(s->disk->sharded(h)));
}

// Kinds this kernel cannot mount, through a mount list whose type names are recorded ones.
TEST_F(StoresTest, OtherFileSystemsAreAttachedForReadingAndExfatGetsNoNewSpill) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Card", 8 << 20);
  make_home(disk);
  // open would make this folder, but the test goes through reopen_on to hand in its own mount
  // list.
  fs::create_directories(root() + "/blocks");
  struct Row {
    std::string fs_type;
    bool writable;
    bool spill;
  } rows[] = {{"exfat", true, false}, {"msdos", false, false}, {"ntfs", false, false}, {"hfs", true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fs_type);
    // An existing spill folder is attached even for reading only, so the folder and its record
    // entry both go before each row; otherwise a spill from one row would show up in the next.
    fs::remove_all(volume::store_root(disk.path(), "D1") + "/spill");
    Storage record = *Storage::read(root());
    record.spill.reset();
    ASSERT_TRUE(record.write(root()).ok());
    volume::Mount m = mount_at(disk.path());
    // Only the type name changes. The path and device stay those of the mounted tmpfs, so the
    // files beneath can really be reached.
    m.fs_type = r.fs_type;
    StderrCapture cap;
    auto s = Stores::reopen_on(root(), key_, {m});
    ASSERT_TRUE(s.ok()) << s.error().text;
    ASSERT_TRUE(s->disk);
    EXPECT_EQ(s->disk->volume->writable, r.writable);
    EXPECT_EQ(s->spill.has_value(), r.spill);
    EXPECT_EQ(cap.count("storage disk is not APFS, HFS+ or exFAT"), r.fs_type == "msdos" || r.fs_type == "ntfs" ? 1u : 0u);
  }
}

TEST_F(StoresTest, ASaveThatDoesNotFitOnThisMacGoesToSpill) {
  // This Mac's disk: a small tmpfs under its 5 GB save floor.
  auto mac = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "MacDisk", 16 << 20);
  auto disk = MountedDisk::make(MountedDisk::Kind::ext4, dir_.path(), "Roomy", 64 << 20);
  // The drive root itself sits on the 16 MiB disk, so this Mac's free space is far below
  // kSaveFloor from the start.
  fs::create_directories(mac.path() + "/root");
  ASSERT_TRUE(platform::replace_file(mac.path() + "/root/id", "D1").ok());
  auto marked = volume::mark(mount_at(disk.path()), "D1", cipher::Cipher(key_));
  ASSERT_TRUE(marked.ok());
  Storage record;
  record.home = volume::Named{marked->store, "Roomy"};
  ASSERT_TRUE(record.write(mac.path() + "/root").ok());

  auto s = Stores::open(mac.path() + "/root", key_);
  ASSERT_TRUE(s.ok()) << s.error().text;
  ASSERT_TRUE(s->spill);
  // Without room anywhere, this Mac's own refusal is the answer.
  auto nowhere = s->for_unsent(1 << 20);
  ASSERT_FALSE(nowhere.ok());
  const auto* full = nowhere.error().as<cache::CacheError::DiskFull>();
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->mac);
  EXPECT_EQ(full->floor, kSaveFloor);

  auto space = cache::Space::of(s->disk->dir);
  ASSERT_TRUE(space.ok());
  // With mac_only false the ledger and the floor of 0 go to the storage disk, which can then take
  // the save, while this Mac's floor stays at kMacFloor.
  s->set_ledger(false, *space, true, 0);
  EXPECT_EQ(s->disk->floor, 0u);
  EXPECT_EQ(s->mac.floor, kMacFloor);
  auto spilled = s->for_unsent(1 << 20);
  ASSERT_TRUE(spilled.ok()) << spilled.error().text();
  EXPECT_EQ(spilled->store.dir, s->spill->dir);
  // The 1 MiB shows up on the ledger handed in above, so the spill store draws on the same ledger
  // as the disk store.
  EXPECT_EQ((*space)->reserved(), 1u << 20);

  // A spill store that no longer passes its guard is not used.
  fs::rename(s->spill->dir + "/tmp", s->spill->dir + "/tmp.gone");
  EXPECT_FALSE(s->for_unsent(1 << 20).ok());

  // With room on this Mac, the save stays here.
  s->mac.save_floor = 0;
  auto here = s->for_unsent(1 << 20);
  ASSERT_TRUE(here.ok());
  EXPECT_EQ(here->store.dir, s->mac.dir);
}

TEST_F(StoresTest, RemovingAndDroppingPlaintext) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, dir_.path(), "Disk", 8 << 20);
  make_home(disk);
  auto s = open();
  ASSERT_TRUE(s.ok());
  Hash h = put_sealed(*s->disk, key_, "everywhere");
  put_sealed(s->mac, key_, "everywhere");
  put_sealed(*s->spill, key_, "everywhere");
  dir_.write("root/blocks/" + hex_of(h), "everywhere");
  // The block has four files by now: sealed on the disk, in the spill folder and on this Mac, and
  // flat on this Mac. The counter must rise by one for the whole call, not by one for each file.
  uint64_t before = cache::UNLINKS.load();
  auto removed = s->remove(h);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(*removed);
  EXPECT_EQ(cache::UNLINKS.load(), before + 1);
  EXPECT_FALSE(s->here(h));
  // Removing a block that is already gone is no error; it answers false.
  auto again = s->remove(h);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);

  // A shard folder on the disk swapped for a link is refused, not followed.
  Hash linked = hash_of_text("linked");
  std::string shard = platform::folder_of(s->disk->sharded(linked));
  fs::create_directories(dir_.join("decoy"));
  // The decoy file bears the very name that remove would unlink, so following the link would leave
  // the folder empty.
  dir_.write("decoy/" + fs::path(s->disk->sharded(linked)).filename().string(), "x");
  fs::create_directory_symlink(dir_.join("decoy"), shard);
  auto refused = s->remove(linked);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, std::string(volume::kLinkOrFile));
  EXPECT_FALSE(fs::is_empty(dir_.join("decoy")));

  Hash p = hash_of_text("plain");
  dir_.write("root/blocks/" + hex_of(p), "plain");
  // The flat file is the only copy at this point, so dropping it without a sealed copy that opens
  // would lose the block.
  auto no_sealed = s->drop_plaintext(p);
  ASSERT_FALSE(no_sealed.ok());
  EXPECT_EQ(no_sealed.error().text, "its sealed copy did not open");
  EXPECT_TRUE(fs::exists(s->mac.flat(p)));
  put_sealed(s->mac, key_, "plain");
  auto dropped = s->drop_plaintext(p);
  ASSERT_TRUE(dropped.ok());
  EXPECT_TRUE(*dropped);
  EXPECT_FALSE(fs::exists(s->mac.flat(p)));
  EXPECT_FALSE(*s->drop_plaintext(p));

  // A sealed file is described by its sealed name, derived from the key, while a flat file is
  // described by the block hash itself.
  EXPECT_TRUE(s->opens(BlockFile{s->mac.sharded(p), true, seal_name(cipher::Cipher(key_).name_key(), p)}));
  dir_.write("root/blocks/" + hex_of(hash_of_text("q")), "not q");
  // The bytes "not q" do not hash to the block of "q", and they are not sealed either, so neither
  // way of opening accepts them.
  EXPECT_FALSE(s->opens(BlockFile{s->mac.flat(hash_of_text("q")), false, hash_of_text("q")}));
}

// Placers hold the lock shared from writing a block until they have seen it in place; removers take
// it exclusively. Two processes with a placer and a remover each: no placer may see its block
// vanish while it holds the lock.
TEST_F(StoresTest, ConcurrentPlacersAndRemoversNeverRemoveABlockBeingPlaced) {
  // The root's folders and marker are made once before the fork, because the children use
  // open_mac, which needs the blocks folder to exist.
  ASSERT_TRUE(open().ok());
  constexpr int kBlocks = 16;
  constexpr int kRounds = 300;
  auto work = [&](int seed) -> int {
    auto s = Stores::open_mac(root(), key_);
    if (!s) return 2;
    std::atomic<int> lost{0};
    std::atomic<int> failed{0};
    std::thread placer([&] {
      for (int i = 0; i < kRounds; ++i) {
        // The seed shifts the order: in round 0 the first process places block 0 and the second
        // block 5. Both go through the same 16 blocks, so they keep meeting the removers.
        std::string text = "block " + std::to_string((i + seed) % kBlocks);
        Hash h = hash_of_text(text);
        auto lock = cache::in_turn(root(), false);
        if (!lock) {
          ++failed;
          continue;
        }
        std::string t = s->mac.tmp(h);
        auto sealed = cipher::Cipher(key_).seal(h, platform::as_bytes(text));
        // The block is written in full to a temporary file and then put in place, all under the
        // one shared lock.
        auto fd = s->mac.open_tmp(t);
        if (!fd || !platform::write_all(fd->get(), std::span<const uint8_t>(*sealed), t).ok() ||
            !s->mac.place(t, h, false).ok()) {
          ++failed;
          continue;
        }
        // Still holding the lock, the block must stay where it was placed.
        for (int look = 0; look < 20; ++look) {
          // Yielding gives the removers a chance to run between looks; one that ignored the lock
          // would then be seen as a lost block.
          std::this_thread::yield();
          if (!s->mac.holds(h)) {
            ++lost;
            break;
          }
        }
      }
    });
    std::thread remover([&] {
      for (int i = 0; i < kRounds; ++i) {
        auto lock = cache::in_turn(root(), true);
        if (!lock) {
          ++failed;
          continue;
        }
        // Each exclusive turn removes all 16 blocks, starting from a different one each round.
        // Blocks that are not there count as success.
        for (int b = 0; b < kBlocks; ++b) {
          if (!s->remove(hash_of_text("block " + std::to_string((b + i + seed) % kBlocks))).ok()) ++failed;
        }
      }
    });
    placer.join();
    remover.join();
    // A vanished block outranks a failed operation in the exit code, since it is what the test is
    // about.
    return lost > 0 ? 1 : failed > 0 ? 3 : 0;
  };
  std::vector<pid_t> pids;
  for (int c = 0; c < 2; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit so that it neither returns into the test runner nor runs the
    // fixture's destructors on the folder the other processes still use. Threads start only after
    // the fork, inside work.
    if (pid == 0) ::_exit(work(c * 5));
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a block vanished while placed, 3: an operation failed";
  }
}

}  // namespace
}  // namespace pelk::stores
