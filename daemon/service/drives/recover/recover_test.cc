/*
 * Runs recover_with against a fleet whose drive folders live in a temporary directory, and judges
 * a recovery by what it leaves in the files, the slots and the key table. The fixture mounts once
 * while the key table is still empty, which leaves photos and books waiting. Each test then builds
 * a request body with add_entry, runs the operation and checks the reply. One test covers success,
 * one the refusals, and one the table's earlier contents.
 */
#include "daemon/service/drives/recover/recover_with.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/drives/open/drive_key.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "testing/x25519_pair.h"

namespace pelk::service::recover {
namespace {

const std::string kPhotos = "01hq3v8k2m5n7p9r4s6t8w0aaa";
const std::string kBooks = "01hq3v8k2m5n7p9r4s6t8w0bbb";
const std::string kServed = "01hq3v8k2m5n7p9r4s6t8w0ccc";

envelope::Key filled(uint8_t b) {
  envelope::Key k{};
  k.fill(b);
  return k;
}

// Request keeps only a pointer to the progress writer, which is why the writer is static: a local
// one would be gone once this returns.
wire::Request request(std::vector<uint8_t> body) {
  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  wire::Request r;
  r.body = std::move(body);
  r.progress = &progress;
  return r;
}

// Two drives waiting on a key whose envelopes hold only a stanza sealed to the recovery key, and a
// third served from a bare key. Opening goes through the real drive-key procedure, with this
// test's own table of handed-down keys.
class Recovery : public ::testing::Test {
 protected:
  // The folders are filled before the fleet exists, because mounting opens drives from what is on
  // disk. With no handed-down keys yet, photos and books cannot be opened and stay pending, while
  // served opens from its 32-byte key file.
  Recovery() {
    configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }});
    waiting_drive("photos", kPhotos, filled(0x11));
    waiting_drive("books", kBooks, filled(0x22));
    dir.write("served/id", kServed);
    dir.write("served/key", std::string(32, '\x33'));
    fleet = std::make_unique<Fleet>(
        std::vector<SlotPlan>{{kPhotos, "Photos", dir.join("photos"), {}},
                              {kBooks, "Books", dir.join("books"), {}},
                              {kServed, "Served", dir.join("served"), {}}},
        64, 4, [this](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
          PELK_ASSIGN(std::string id, drive_id(r.root));
          PELK_ASSIGN(OpenedKey found, drive_key(r.root, id, r.name, keys));
          auto d = std::make_shared<Daemon>();
          d->name = d->label = r.name;
          d->root = r.root;
          d->id = id;
          // The opener keeps the unwrapped key in the record, which lets a test compare a mounted
          // drive's key with the one sealed for it.
          d->key = found.key;
          return d;
        });
    testing::StderrCapture quiet;
    fleet->mount_pending();
  }

  // The envelope gets a single stanza and no bare key file is written beside it, so the folder
  // cannot open until a recovery supplies the shared secret.
  void waiting_drive(const std::string& folder, const std::string& id, const envelope::Key& key) {
    envelope::Envelope e(id);
    EXPECT_TRUE(e.add_x25519(recovery_name(), recovery.public_key(), key).ok());
    dir.write(folder + "/id", id);
    dir.write(folder + "/key.envelope", e.render());
  }
  std::string recovery_name() const { return envelope::device_recipient(recovery.public_key()); }
  std::string mac_name() const { return envelope::device_recipient(mac.public_key()); }
  std::string envelope_text(const std::string& folder) const {
    return *platform::read_file(dir.join(folder + "/key.envelope"));
  }
  // An entry as the app sends it, with the recovery stanza's shared secret worked out from the
  // recovery key (or the one given).
  void add_entry(wire::Bytes& body, const std::string& folder, const std::string& id,
                 std::optional<envelope::Key> shared = std::nullopt, std::string mac_recipient = "") const {
    // The secret is agreed with the sender key of this folder's own recovery stanza. Passing
    // another value as `shared` gives an entry that is well formed but fails the proof. The fields
    // below must keep the order read_entries takes them in: drive, recovery name, recovery public
    // key, shared secret, Mac name, Mac public key.
    auto parsed = envelope::Envelope::parse(envelope_text(folder));
    envelope::Key agreed = shared.value_or(recovery.agree(*parsed->x25519_sender_public(recovery_name())));
    wire::put_text(body, id);
    wire::put_text(body, recovery_name());
    body.insert(body.end(), recovery.public_key().begin(), recovery.public_key().end());
    body.insert(body.end(), agreed.begin(), agreed.end());
    wire::put_text(body, mac_recipient.empty() ? mac_name() : mac_recipient);
    body.insert(body.end(), mac.public_key().begin(), mac.public_key().end());
  }

  // The fleet's opener captures this fixture and uses `keys`, so `fleet` is declared last: members
  // are destroyed in reverse order, and it goes before what it uses.
  testing::TempDir dir;
  testing::X25519Pair recovery;
  testing::X25519Pair mac;
  handover::DeviceKeys keys;
  std::unique_ptr<Fleet> fleet;
};

// One request takes both paths through sealing: photos has its envelope written, books has it
// skipped.
TEST_F(Recovery, WaitingDrivesAreSealedToThisMacAndMountedAndTheRecoveryValuesAreNotKept) {
  // Books already holds this Mac's stanza: nothing is written for it, and it still mounts.
  {
    envelope::Envelope books = *envelope::Envelope::parse(envelope_text("books"));
    ASSERT_TRUE(books.add_x25519(mac_name(), mac.public_key(), filled(0x22)).ok());
    dir.write("books/key.envelope", books.render());
  }
  // Both copies are taken after the block above rewrote books, so the later comparisons measure
  // only what recover_with did.
  const std::string photos_before = envelope_text("photos");
  const std::string books_before = envelope_text("books");
  wire::Bytes body;
  add_entry(body, "photos", kPhotos);
  add_entry(body, "books", kBooks);
  testing::StderrCapture err;
  wire::OpResult r = recover_with(*fleet, request(body), keys);
  ASSERT_TRUE(r.ok()) << wire::text_of(r.error());
  // Two big-endian u32: 2 drives opened, 0 still waiting.
  EXPECT_EQ(*r, (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(err.count("pelkos-daemon: OP_RECOVER: 2 drive(s) opened from a recovery key and sealed to this Mac; 0 still "
                      "waiting"),
            1u);
  EXPECT_EQ((*fleet->slot(0)->serving())->key, filled(0x11));
  EXPECT_EQ((*fleet->slot(1)->serving())->key, filled(0x22));
  EXPECT_EQ(envelope_text("books"), books_before);

  // Photos keeps its recovery stanza as it was and gains one this Mac's own key opens.
  const std::string photos = envelope_text("photos");
  // With position 0, rfind can match only at the start, so this holds only if the old text is an
  // unchanged prefix of the new.
  EXPECT_EQ(photos.rfind(photos_before, 0), 0u);
  auto sealed = envelope::Envelope::parse(photos);
  ASSERT_TRUE(sealed.ok());
  ASSERT_EQ(sealed->stanzas.size(), 2u);
  // Opens the new stanza with a secret agreed from this Mac's own pair, so no recovery value plays
  // a part.
  auto opened = sealed->open_with_x25519_shared(mac_name(), mac.agree(*sealed->x25519_sender_public(mac_name())),
                                                mac.public_key());
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, filled(0x11));
  // The table was empty before the call, so putting it back means erasing both lent entries.
  EXPECT_FALSE(keys.find(kPhotos));
  EXPECT_FALSE(keys.find(kBooks));
}

// Each case must fail before the sealing step, so files, slots and key table are checked once,
// after the whole loop. Kind 0xFF is a plain sentence; 0xF7 is the E134 refusal.
TEST_F(Recovery, RefusedRecoveriesWriteNothingAndMountNothing) {
  const std::string photos_before = envelope_text("photos");
  const std::string books_before = envelope_text("books");
  auto entry = [&](const std::string& folder, const std::string& id, std::optional<envelope::Key> shared = std::nullopt,
                   std::string mac_recipient = "") {
    wire::Bytes body;
    add_entry(body, folder, id, shared, mac_recipient);
    return body;
  };
  auto both = [](wire::Bytes first, const wire::Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // Dropping one byte leaves 31 for the final key, one short of the 32 that key_of needs.
  wire::Bytes cut = entry("photos", kPhotos);
  cut.pop_back();
  struct Case {
    std::string name;
    wire::Bytes body;
    uint8_t kind;
    std::string text;
  };
  const std::string no_key = "E134: this key opens no drive here (";
  // In the last two cases the first entry is good and the second is not, which shows that photos
  // is not sealed before the entry after it has been checked. The served entry borrows the photos
  // envelope to work out its secret, as the served folder has none; it is refused for its slot
  // before the secret is tried.
  for (const Case& c : std::vector<Case>{
           {"empty", {}, 0xFF, "a recovery carried no drives"},
           {"cut short", cut, 0xFF, "short body"},
           {"no drive named", entry("photos", ""), 0xFF,
            "a recovery must name a drive, the recovery recipient and this Mac's recipient"},
           {"another Mac's name", entry("photos", kPhotos, std::nullopt, "mac-0123456789abcdef"), 0xF7,
            no_key + "the Mac name sent is not the name of the key sent with it)"},
           {"served already", both(entry("photos", kPhotos), entry("photos", kServed)), 0xF7,
            no_key + kServed + " is not waiting on a key on this Mac)"},
           {"a bad secret second", both(entry("photos", kPhotos), entry("books", kBooks, filled(0x5a))), 0xF7,
            no_key + "Books: the key does not match the copy sealed to " + recovery_name() + ")"},
       }) {
    testing::StderrCapture err;
    wire::OpResult r = recover_with(*fleet, request(c.body), keys);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(wire::kind_of(r.error()), c.kind) << c.name;
    EXPECT_EQ(wire::text_of(r.error()), c.text) << c.name;
    // The summary line is logged only after the mount, so a refusal must not produce it.
    EXPECT_EQ(err.count("OP_RECOVER"), 0u) << c.name;
  }
  EXPECT_EQ(envelope_text("photos"), photos_before);
  EXPECT_EQ(envelope_text("books"), books_before);
  EXPECT_TRUE(fleet->slot(0)->pending());
  EXPECT_TRUE(fleet->slot(1)->pending());
  EXPECT_FALSE(keys.find(kPhotos));
}

// The recovery values are lent for the mount alone: what this Mac had handed down for the drives
// before (a key that did not open them) is there again afterwards, as is every other drive's.
TEST_F(Recovery, ThisMacsEarlierHandedDownKeysAreKept) {
  // The two entries differ in their last value, 0x44 against 0x45, so restoring one in place of
  // the other would show.
  const handover::DeviceKey earlier = handover::DeviceKey::of(mac_name(), mac.public_key(), filled(0x44));
  const handover::DeviceKey elsewhere = handover::DeviceKey::of(mac_name(), mac.public_key(), filled(0x45));
  // The temporary from locked() ends with the statement, so the table is free again before
  // recover_with locks it.
  keys.locked().keys[kPhotos] = earlier;
  keys.locked().keys[kServed] = elsewhere;
  wire::Bytes body;
  add_entry(body, "photos", kPhotos);
  testing::StderrCapture err;
  wire::OpResult r = recover_with(*fleet, request(body), keys);
  ASSERT_TRUE(r.ok()) << wire::text_of(r.error());
  // Only photos was named: 1 opened, and books is the 1 still waiting.
  EXPECT_EQ(*r, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1}));
  ASSERT_TRUE(keys.find(kPhotos));
  // Photos was overwritten with the recovery values for the mount and then put back; served was
  // not named and must not have been touched.
  EXPECT_EQ(*keys.find(kPhotos), earlier);
  ASSERT_TRUE(keys.find(kServed));
  EXPECT_EQ(*keys.find(kServed), elsewhere);
}

}  // namespace
}  // namespace pelk::service::recover
