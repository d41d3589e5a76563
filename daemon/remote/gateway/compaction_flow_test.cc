// One of this Mac's packs compacted the whole way against a moto object store and the gateway
// stand-in through the daemon's own compaction client: the manifest the authority names is read
// from the store, the new pack is uploaded, the switch is recorded by the authority, the index's
// locations move, and a reader of the old pack finds its bytes through the recorded relocation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/read_through.h"
#include "daemon/core/durability/compact/run.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/compaction.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/remote/s3/r2.h"
#include "platform/crypto.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

constexpr const char* kDrive = "drv";
constexpr const char* kPrefix = "d/drv/";
const std::string kPack = "c/dev/p/" + std::string(64, 'b');

cipher::Key drive_key() {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); i++) k[i] = static_cast<uint8_t>(i * 5 + 2);
  return k;
}

struct Sealed {
  cipher::Hash hash{};
  std::vector<uint8_t> bytes;
};

TEST(CompactionFlow, APackIsCompactedThroughTheGatewayAndItsOldRangesReadThroughTheRelocation) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  ASSERT_NE(moto, nullptr) << why;
  ASSERT_TRUE(moto->create_bucket("compaction", &why)) << why;
  testing::TempDir dir;
  standin::Options opt;
  opt.db_path = dir.join("gateway.db");
  opt.store_endpoint = moto->endpoint();
  opt.bucket = "compaction";
  auto standin = standin::Standin::start(opt, &why);
  ASSERT_TRUE(standin) << why;
  auto client = std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(moto->port()), "compaction", "k", "s");
  lease::R2Store store(client);
  auto gw = Gateway::create(standin->base(), "test-token");
  ASSERT_TRUE(gw.ok());
  DriveCompaction authority(*gw, kDrive);
  const cipher::Cipher cipher(drive_key());

  index::test::Drive drive_dir;
  index::Index ix = drive_dir.open();
  index::test::exec(ix.conn(), "INSERT INTO files (id, parent, name, dir, size) VALUES (1, 0, 'mine', 0, 0)");

  // Three blocks: the first this Mac's own file needs, the second another Mac's published version
  // uses, the third nobody.
  std::vector<Sealed> blocks;
  std::vector<uint8_t> pack;
  for (uint8_t i = 0; i < 3; i++) {
    std::vector<uint8_t> plain(i == 2 ? 4000 : 300, static_cast<uint8_t>(i + 1));
    Sealed s{cipher::block_hash(plain), {}};
    s.bytes = cipher.seal(s.hash, plain).value();
    auto& c = ix.conn();
    const sql::Blob hash{std::span<const uint8_t>(s.hash.data(), s.hash.size())};
    ASSERT_TRUE(c.run("INSERT INTO objects (hash, len, resident) VALUES (?1, ?2, 0)", hash,
                      static_cast<int64_t>(plain.size())).ok());
    ASSERT_TRUE(c.run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)", hash,
                      kPrefix + kPack, static_cast<int64_t>(pack.size()), static_cast<int64_t>(s.bytes.size())).ok());
    if (i == 0) {
      ASSERT_TRUE(c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (1, 0, 0, ?1)", hash).ok());
    }
    pack.insert(pack.end(), s.bytes.begin(), s.bytes.end());
    blocks.push_back(std::move(s));
  }
  ASSERT_TRUE(store.put(kPrefix + kPack, pack).ok());
  const uint64_t second_at = blocks[0].bytes.size();
  const uint32_t second_len = static_cast<uint32_t>(blocks[1].bytes.size());

  manifest::CommittedRow row;
  row.public_id = "theirs";
  row.version = 3;
  row.name = "theirs.txt";
  row.size = 300;
  row.packs = {kPack};
  row.blocks.push_back(manifest::CommittedBlock{0, 0, blocks[1].hash, 300, 0, second_at, second_len});
  const std::string manifest_key = std::string(kPrefix) + "committed/theirs/v3";
  ASSERT_TRUE(store.put(manifest_key, manifest::seal_committed(cipher, kPrefix, row).value()).ok());
  standin->add_reference(kDrive, kPack, "theirs", 3, manifest_key);

  compact::Drive drive{ix, store, authority, cipher, kPrefix, "dev", [] { return int64_t{1'767'225'600'000}; }};
  compact::Outcome outcome = compact::run(drive, kPack, pack.size() / 2);
  ASSERT_TRUE(std::holds_alternative<compact::Compacted>(outcome))
      << std::get<compact::CompactError>(outcome).display();
  const compact::Relocation& made = std::get<compact::Compacted>(outcome).relocation;
  EXPECT_EQ(made.ranges, (std::vector<compact::Range>{{0, blocks[0].bytes.size()}, {second_at, second_len}}));

  // The new pack is in the store under its workspace key; the authority serves the relocation.
  const std::string fresh_hex = made.new_pack.substr(made.new_pack.rfind('/') + 1);
  auto uploaded = store.get(std::string(kPrefix) + "w/dev/p/" + fresh_hex, 1 << 20);
  ASSERT_TRUE(uploaded.ok()) << uploaded.error().text();
  EXPECT_EQ(uploaded->bytes.size(), blocks[0].bytes.size() + second_len);
  auto served = authority.relocations({kPack});
  ASSERT_TRUE(served.ok()) << served.error();
  EXPECT_EQ(*served, std::vector<compact::Relocation>{made});
  // Both used blocks now lie in the new pack; the unused one's location is gone.
  EXPECT_EQ(index::test::text_of(ix.conn(), "SELECT group_concat(at) FROM (SELECT okey || '@' || offset AS at "
                                            "FROM locations ORDER BY offset)"),
            kPrefix + made.new_pack + "@0," + kPrefix + made.new_pack + "@" + std::to_string(second_at));

  // Once the new pack is committed (the gateway's promotion copies it) and the old one collected,
  // a reader of the old pack's second block finds it in the new one.
  ASSERT_TRUE(store.put(kPrefix + made.new_pack, uploaded->bytes).ok());
  ASSERT_TRUE(store.remove(kPrefix + kPack).ok());
  auto read = compact::read_through(
      [&](const std::string& key, uint64_t offset, uint32_t length) { return store.get_range(key, offset, length); },
      [&](const std::vector<std::string>& packs) { return authority.relocations(packs); }, kPrefix + kPack,
      second_at, second_len);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, blocks[1].bytes);
}

}  // namespace
}  // namespace pelk::gateway
