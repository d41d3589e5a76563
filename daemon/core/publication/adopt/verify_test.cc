// Verifying another Mac's manifest: every check in its order, each with its sentence, on rows sealed
// here with a drive key of the test's.
#include "daemon/core/publication/adopt/verify.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/committed_name.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "platform/crypto.h"

namespace pelk::adopt {
namespace {

using manifest::CommittedBlock;
using manifest::CommittedRow;

// Seven characters; the case for another drive's key cuts them off with substr(7).
const std::string kPrefix = "d/drv1/";
const std::string kDevice = "0a1b2c3d-0000-4000-8000-00000000abcd";
const std::string kOther = "ffffffff-1111-4222-8333-444444444444";
const std::string kFile = "0123456789abcdef0123456789abcdef";
const std::string kFolder = "fedcba9876543210fedcba9876543210";
// Pack names in a row carry no drive prefix, unlike manifest keys, which start with kPrefix.
const std::string kPack = "c/" + kDevice + "/p/" + std::string(64, 'e');

cipher::Key key_of(uint8_t n) {
  cipher::Key k{};
  k.fill(n);
  return k;
}

// A file of 262144 + 100 bytes in two blocks of one pack, version 5.
CommittedRow good_row() {
  // Passes every check of verify(), so a test can break one field and know which check must
  // answer.
  CommittedRow row{.public_id = kFile, .version = 5, .parent_public_id = kFolder, .name = "notes.txt",
                   .size = 262144 + 100, .mtime = 1700000000000};
  row.packs = {kPack};
  // The second block starts at 262144, where the first ends, and its 100 bytes bring the sum to
  // 262244, the row's size. The tiling cases shift an offset by one byte.
  row.blocks = {CommittedBlock{0, 0, {}, 262144, 0, 0, 262172}, CommittedBlock{1, 262144, {}, 100, 0, 262172, 128}};
  return row;
}

std::vector<uint8_t> seal(const CommittedRow& row, const std::string& prefix = kPrefix, uint8_t key = 1) {
  auto sealed = manifest::seal_committed(cipher::Cipher(key_of(key)), prefix, row);
  EXPECT_TRUE(sealed.ok());
  return std::move(sealed).value();
}

// Hashes the sealed bytes, as verify() does, and always writes kPrefix, so form and hash fit even
// when the bytes were sealed under another prefix.
std::string key_for(std::span<const uint8_t> sealed, const std::string& device = kDevice) {
  return kPrefix + "c/" + device + "/m/" + platform::to_hex(platform::sha256(sealed));
}

// One manifest as verification sees it: the identity, the feed's change and the fetched bytes.
struct Trial {
  Identity identity{kPrefix, "11111111-2222-4333-8444-555555555555", cipher::Cipher(key_of(1))};
  CommittedRow row = good_row();
  std::vector<uint8_t> sealed;
  Change change;

  // A trial starts as a manifest that verifies; a case's setup then spoils or varies it.
  Trial() { sealed_as(row); }
  // Seals `r` as this drive would and names it in the change, as the feed would.
  void sealed_as(const CommittedRow& r, const std::string& prefix = kPrefix, uint8_t key = 1) {
    // Kept so that the opened row can be compared with what was sealed.
    row = r;
    sealed = seal(r, prefix, key);
    // The key must come from these very bytes: sealing draws a new nonce, so sealing the same row
    // again gives another hash. File and version stay kFile and 5 whatever the row says.
    change = Change{kFile, 5, false, key_for(sealed), 40, 2, kDevice};
  }
  // Starts from good_row(), not from the trial's current row, so edits do not add up over calls.
  // Sealing and naming again lets the faulty row through the key, hash and opening checks to the
  // content check under test.
  void row_edit(const std::function<void(CommittedRow&)>& edit) {
    CommittedRow r = good_row();
    edit(r);
    sealed_as(r);
  }
};

// A case that breaks two checks expects the sentence of the earlier one, so the table pins the
// order as well as the wording.
TEST(Verify, EachCheckInItsOrderRefusesWithItsSentence) {
  // Well formed as a name, so a key that is otherwise good gets past the check of its form and
  // fails at the hash.
  const std::string wrong(64, 'a');
  const std::string open_text = "it does not open as this file at this version on this drive (key or AAD)";
  // Puts the key between quotes without escaping, so the case whose key holds a quote and a
  // newline writes out its whole sentence instead.
  auto key_text = [](const std::string& key) {
    return "key \"" + key + "\" is not d/<drive>/c/<device>/m/<sha256> on this drive";
  };
  struct Case {
    const char* what;
    std::function<void(Trial&)> setup;
    std::string want;  // {sha} stands for the SHA-256 of the bytes verified (sealing draws a new nonce)
  } cases[] = {
      // 1. the change names a manifest
      {"no manifest key", [](Trial& t) { t.change.manifest_key.reset(); }, "a live change that names no manifest"},
      // 2. the key's form
      {"another drive's key", [](Trial& t) { t.change.manifest_key = "d/drv2/" + t.change.manifest_key->substr(7); },
       key_text("d/drv2/c/" + kDevice + "/m/{sha}")},
      {"a pack's kind letter",
       [&](Trial& t) { t.change.manifest_key = kPrefix + "c/" + kDevice + "/p/" + wrong; },
       key_text(kPrefix + "c/" + kDevice + "/p/" + wrong)},
      {"uppercase digits", [&](Trial& t) { t.change.manifest_key = kPrefix + "c/" + kDevice + "/m/" + std::string(64, 'A'); },
       key_text(kPrefix + "c/" + kDevice + "/m/" + std::string(64, 'A'))},
      {"a 35-character device",
       [&](Trial& t) { t.change.manifest_key = kPrefix + "c/" + kDevice.substr(1) + "/m/" + wrong; },
       key_text(kPrefix + "c/" + kDevice.substr(1) + "/m/" + wrong)},
      {"five segments", [&](Trial& t) { t.change.manifest_key = kPrefix + "c/x/" + kDevice + "/m/" + wrong; },
       key_text(kPrefix + "c/x/" + kDevice + "/m/" + wrong)},
      {"a workspace key", [&](Trial& t) { t.change.manifest_key = kPrefix + "w/" + kDevice + "/m/" + wrong; },
       key_text(kPrefix + "w/" + kDevice + "/m/" + wrong)},
      {"a key needing quotes", [](Trial& t) { t.change.manifest_key = "d/drv1/\"\n"; },
       "key \"d/drv1/\\\"\\n\" is not d/<drive>/c/<device>/m/<sha256> on this drive"},
      // 3. the publishing device; the wrong hash behind it is not reached
      {"another device in the feed",
       [&](Trial& t) {
         // Only the feed's side changes; the key still names kDevice, so two well-formed devices
         // disagree.
         t.change.device = kOther;
         t.sealed.push_back(0);
       },
       "the feed names device \"" + kOther + "\" as its publisher, the key names " + kDevice},
      // 4. the hash, before any attempt to open
      {"bytes that would open under another name",
       [&](Trial& t) { t.change.manifest_key = kPrefix + "c/" + kDevice + "/m/" + wrong; },
       "sha256 of the bytes is {sha}, the key names " + wrong},
      // Bytes that could never open: had they been opened first, the refusal would be the opening's.
      {"bytes that would not open under another name",
       [&](Trial& t) {
         // Fixed bytes, so the expected sentence can hash the same vector itself instead of using
         // {sha}.
         t.sealed = std::vector<uint8_t>(100, 7);
         t.change.manifest_key = kPrefix + "c/" + kDevice + "/m/" + wrong;
       },
       "sha256 of the bytes is " + platform::to_hex(platform::sha256(std::vector<uint8_t>(100, 7))) +
           ", the key names " + wrong},
      // No cipher at hand: a wrong object is refused by its hash all the same.
      {"no cipher, bytes under another name",
       [&](Trial& t) {
         // Were opening tried first, the answer would be open_text, as in the later case that has
         // no cipher but a fitting hash.
         t.identity.cipher.reset();
         t.change.manifest_key = kPrefix + "c/" + kDevice + "/m/" + wrong;
       },
       "sha256 of the bytes is {sha}, the key names " + wrong},
      // 5. opening: the associated data names drive, file and version; the key is the drive's
      {"another version", [](Trial& t) { t.change.version = 6; }, open_text},
      {"another file", [](Trial& t) { t.change.public_id = "00000000000000000000000000000001"; }, open_text},
      {"sealed under another prefix",
       [](Trial& t) {
         // The other prefix goes into the sealing only. The key still starts with d/drv1/ and
         // carries the hash of these bytes, so the refusal can only come from opening.
         t.sealed_as(good_row(), "d/drv2/");
       },
       open_text},
      {"sealed with another drive key", [](Trial& t) { t.sealed_as(good_row(), kPrefix, 2); }, open_text},
      {"no cipher", [](Trial& t) { t.identity.cipher.reset(); }, open_text},
      {"bytes that are no sealed row",
       [](Trial& t) {
         t.sealed = std::vector<uint8_t>(100, 7);
         // Names the bytes by their own hash, so opening is what refuses them; the earlier case
         // with the same bytes stops at the hash.
         t.change.manifest_key = key_for(t.sealed);
       },
       open_text},
      // 6. pack names
      {"a pack with uppercase digits",
       [](Trial& t) { t.row_edit([](CommittedRow& r) { r.packs = {"c/" + kDevice + "/p/" + std::string(64, 'E')}; }); },
       "pack \"c/" + kDevice + "/p/" + std::string(64, 'E') + "\" is not a committed pack name"},
      {"a manifest named as a pack",
       [](Trial& t) { t.row_edit([](CommittedRow& r) { r.packs = {"c/" + kDevice + "/m/" + std::string(64, 'e')}; }); },
       "pack \"c/" + kDevice + "/m/" + std::string(64, 'e') + "\" is not a committed pack name"},
      {"a second pack that is a workspace pack, with a bad name too",
       [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           // The first pack is good, so the loop has to reach the second. The name set next would
           // fail too, but packs are checked first.
           r.packs = {kPack, "w/" + kDevice + "/p/" + std::string(64, 'e')};
           r.name = "..";
         });
       },
       "pack \"w/" + kDevice + "/p/" + std::string(64, 'e') + "\" is not a committed pack name"},
      // 7. the name
      {"name ..", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = ".."; }); },
       "name \"..\" is not one path component"},
      {"name .", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = "."; }); },
       "name \".\" is not one path component"},
      {"empty name", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = ""; }); },
       "name \"\" is not one path component"},
      {"256-byte name", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = std::string(256, 'n'); }); },
       "name \"" + std::string(256, 'n') + "\" is not one path component"},
      {"a slash, with a bad parent too",
       [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           r.name = "a/b";
           r.parent_public_id = "";
         });
       },
       "name \"a/b\" is not one path component"},
      {"a NUL", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = std::string("a\0b", 3); }); },
       "name \"a\\0b\" is not one path component"},
      // 8. the folder's public id
      {"uppercase parent", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.parent_public_id = "0123456789ABCDEF0123456789abcdef"; }); },
       "parent \"0123456789ABCDEF0123456789abcdef\" is not a public id"},
      {"31-digit parent, blocks with a hole too",
       [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           r.parent_public_id = kFolder.substr(1);
           // Moves the second block to 262145, a hole of one byte that tiling would refuse if the
           // parent were not checked before it.
           r.blocks[1].byte_offset += 1;
         });
       },
       "parent \"" + kFolder.substr(1) + "\" is not a public id"},
      // 9. the tiling
      {"a hole", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.blocks[1].byte_offset = 262145; }); },
       "its blocks do not tile the file"},
      {"an overlap, with the wrong size too",
       [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           // One byte before the end of the first block. The lengths do not add up to size 1
           // either, but the total is compared only after the loop over the blocks.
           r.blocks[1].byte_offset = 262143;
           r.size = 1;
         });
       },
       "its blocks do not tile the file"},
      {"a first block past 0", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.blocks[0].byte_offset = 1; }); },
       "its blocks do not tile the file"},
      // 10. the size
      {"one byte more than the blocks", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.size += 1; }); },
       "its blocks do not cover the file size"},
      {"no blocks for a file", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.blocks.clear(); }); },
       "its blocks do not cover the file size"},
  };
  for (const Case& c : cases) {
    Trial t;
    c.setup(t);
    auto r = verify(t.identity, t.change, t.sealed);
    // Stops the whole test, since error() below has meaning only for a refusal.
    ASSERT_FALSE(r.ok()) << c.what;
    std::string want = c.want;
    // Filled in after setup, when the bytes are settled; 5 is the length of {sha}. A sentence
    // without the mark is compared as it stands.
    if (size_t at = want.find("{sha}"); at != std::string::npos) {
      want.replace(at, 5, platform::to_hex(platform::sha256(t.sealed)));
    }
    EXPECT_EQ(r.error(), want) << c.what;
  }
}

// The accepting side of the limits: a name of 255 bytes passes here where 256 are refused above,
// and an empty device in the change skips the device comparison.
TEST(Verify, WellFormedManifestsOpenAsTheirRows) {
  struct Case {
    const char* what;
    std::function<void(Trial&)> setup;
  } cases[] = {
      {"two blocks tiling 262144 + 100 bytes", [](Trial&) {}},
      {"a head, which names no device", [](Trial& t) { t.change.device = ""; }},
      {"a 255-byte name", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = std::string(255, 'n'); }); }},
      {"a name with dots and spaces", [](Trial& t) { t.row_edit([](CommittedRow& r) { r.name = "...  x"; }); }},
      {"a folder with no blocks and size 0",
       [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           r.dir = true;
           r.size = 0;
           r.packs.clear();
           r.blocks.clear();
         });
       }},
      {"a folder's size is not compared with its blocks",
       [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           r.dir = true;
           // The two blocks of good_row() stay and add up to 262244, so a file of this size would
           // be refused. The blocks must still tile, folder or not.
           r.size = 4096;
         });
       }},
      {"an empty file", [](Trial& t) {
         t.row_edit([](CommittedRow& r) {
           // With no blocks the sum stays 0 and equals this size. Clearing the blocks alone, as
           // the refusing test does, leaves 262244 bytes to cover.
           r.size = 0;
           r.packs.clear();
           r.blocks.clear();
         });
       }},
  };
  for (const Case& c : cases) {
    Trial t;
    c.setup(t);
    auto r = verify(t.identity, t.change, t.sealed);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    // Trial::row is the row as last sealed, edits included, so what came out is compared with what
    // went in.
    EXPECT_EQ(*r, t.row) << c.what;
  }
}

// Takes the text after the drive's prefix. Some refused forms keep the 105 characters of a good
// name, so its length alone cannot tell them apart: a device one character too long with a hash
// one too short, or an extra c/ made up for by two digits fewer.
TEST(CommittedNames, OnlyTheExactFormWithItsKindLetter) {
  const std::string hex(64, '0');
  struct Case {
    std::string text;
    // The letter asked for, not the one in the text: a good pack name is refused when a manifest
    // is wanted.
    char kind;
    bool named;
  } cases[] = {
      {"c/" + kDevice + "/m/" + hex, 'm', true},
      {"c/" + kDevice + "/p/" + hex, 'p', true},
      {"c/" + kDevice + "/p/" + hex, 'm', false},
      {"c/" + kDevice + "/m/" + std::string(63, '0') + "A", 'm', false},
      {"c/0A1B2C3D-0000-4000-8000-00000000ABCD/m/" + hex, 'm', false},
      {"c/" + kDevice.substr(1) + "/m/" + hex, 'm', false},
      {"c/" + kDevice + "0/m/" + hex.substr(1), 'm', false},
      {"c/0a1b2c3d00000-4000-8000-00000000abcd/m/" + hex, 'm', false},  // a dash out of place
      {"c/" + kDevice + "/m/" + hex + "/x", 'm', false},
      {"c/c/" + kDevice + "/m/" + hex.substr(2), 'm', false},
      {"w/" + kDevice + "/m/" + hex, 'm', false},
      {"c/" + kDevice + "/m/" + hex.substr(1), 'm', false},
      {"", 'm', false},
  };
  for (const Case& c : cases) {
    auto n = committed_name(c.text, c.kind);
    EXPECT_EQ(n.has_value(), c.named) << c.text;
    // Both accepted texts are built from kDevice and hex, so one expected value serves them; a
    // refused text has nothing to compare.
    if (n) {
      EXPECT_EQ(*n, (CommittedName{kDevice, hex}));
    }
  }
}

}  // namespace
}  // namespace pelk::adopt
