// A saved file published the whole way: its committed row built from the index, sealed, begun in
// the outbox, sent to the gateway stand-in through the daemon's own client, settled; and its
// per-file manifest put on a moto object store. Both records are then read back from the store as
// another Mac or a rebuild would read them. A process that dies between beginning an op and
// settling its answer sends the same op again after restart, and the authority counts it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/manifest/committed_row.h"
#include "daemon/core/publication/manifest/names.h"
#include "daemon/core/publication/manifest/publish.h"
#include "daemon/core/publication/manifest/ranges.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/gateway/publish.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/remote/s3/r2.h"
#include "testing/crash.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

using index::test::exec;

constexpr const char* kDrive = "drv";
constexpr const char* kPrefix = "d/drv/";
const std::string kPackName = "c/dev/p/" + std::string(64, 'a');

cipher::Key drive_key() {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); i++) k[i] = static_cast<uint8_t>(i * 3 + 1);
  return k;
}

struct PublicationFlow : ::testing::Test {
  static void SetUpTestSuite() {
    std::string why;
    moto = testing::MotoServer::start(&why).release();
    ASSERT_NE(moto, nullptr) << why;
  }
  static void TearDownTestSuite() {
    delete moto;
    moto = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(moto, nullptr);
    std::string why;
    bucket = "flow" + std::to_string(++buckets);
    ASSERT_TRUE(moto->create_bucket(bucket, &why)) << why;
    standin::Options opt;
    opt.db_path = dir.join("gateway.db");
    opt.store_endpoint = moto->endpoint();
    opt.bucket = bucket;
    authority = standin::Standin::start(opt, &why);
    ASSERT_TRUE(authority) << why;
    client = std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(moto->port()), bucket, "k", "s");
    store.emplace(client);

    index::Index ix = drive.open();
    int64_t docs = ix.mkdir_in(0, "Docs").value();
    file = ix.create_file(docs, "Budget.docx").value();
    std::string id = std::to_string(file);
    for (int i = 0; i < 2; i++) {
      std::string hash = "unhex('" + std::string(63, '0') + std::to_string(i + 1) + "')";
      exec(ix.conn(), "INSERT INTO objects (hash, len, resident) VALUES (" + hash + ", 100, 1)");
      exec(ix.conn(), "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + id + ", " +
                          std::to_string(i) + ", " + std::to_string(i * 100) + ", " + hash + ")");
      exec(ix.conn(), "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + hash + ", '" + kPrefix +
                          kPackName + "', " + std::to_string(i * 128) + ", 128)");
    }
    exec(ix.conn(), "UPDATE files SET size = 200, mtime = 1767225600000 WHERE id = " + id);
    public_id = ix.public_id(file).value().value();
  }

  std::unique_ptr<Gateway> gateway() const {
    auto g = Gateway::create(authority->base(), "test-token");
    EXPECT_TRUE(g.ok());
    return g.ok() ? std::make_unique<Gateway>(std::move(g).value()) : nullptr;
  }

  // What the publish loop does before sending: the op in flight, or a new one built from the row.
  outbox::PublishRequest op(index::Index& ix) const {
    if (auto pending = ix.publication_pending(public_id).value()) return *pending;
    auto row = ix.manifest_row(file).value();
    EXPECT_TRUE(row.has_value());
    auto ids = ix.public_ids(file).value();
    uint64_t accepted = ix.published_version(public_id).value();
    auto committed = manifest::committed_row(*row, ids->first, ids->second, kPrefix, 0);
    EXPECT_TRUE(committed.ok()) << committed.error().display();
    committed->version = accepted + 1;
    outbox::Content content;
    content.manifest = manifest::seal_committed(cipher, kPrefix, *committed).value();
    content.packs = committed->packs;
    content.ranges = manifest::declared_ranges(*committed);
    content.digest = manifest::content_digest(*committed);
    auto begun = ix.publication_begin(public_id, accepted, content);
    EXPECT_TRUE(begun.ok()) << begun.error().display();
    return *begun;
  }

  outbox::PublishOutcome send(const Gateway& gw, const outbox::PublishRequest& request) const {
    uint64_t promoted = 0;
    auto out = publish_from(gw, kDrive, request, std::nullopt, promoted, std::nullopt);
    EXPECT_TRUE(out.ok()) << out.error().text();
    return out.ok() ? *out : outbox::PublishOutcome{};
  }

  std::vector<adopt::Change> feed_of_the_file() const {
    auto page = changes(*gateway(), kDrive, std::nullopt, kFeedPage);
    EXPECT_TRUE(page.ok() && page->has_value());
    std::vector<adopt::Change> mine;
    if (page.ok() && page->has_value()) {
      for (const adopt::Change& c : (*page)->changes) {
        if (c.public_id == public_id) mine.push_back(c);
      }
    }
    return mine;
  }

  void die_and_send_again(bool sent_before_dying);

  static inline testing::MotoServer* moto = nullptr;
  static inline int buckets = 0;
  testing::TempDir dir;
  index::test::Drive drive;
  std::string bucket;
  std::unique_ptr<standin::Standin> authority;
  std::shared_ptr<const s3::R2> client;
  std::optional<lease::R2Store> store;
  cipher::Cipher cipher{drive_key()};
  int64_t file = 0;
  std::string public_id;
};

TEST_F(PublicationFlow, ACommittedFileIsAcceptedAndBothItsRecordsReadBackFromTheStore) {
  index::Index ix = drive.open();
  auto owed = ix.manifests_owed(512).value();
  EXPECT_NE(std::find(owed.begin(), owed.end(), file), owed.end());
  EXPECT_EQ(ix.published_version(public_id).value(), 0u);

  auto gw = gateway();
  outbox::PublishRequest sent = op(ix);
  outbox::PublishOutcome answer = send(*gw, sent);
  ASSERT_TRUE(std::holds_alternative<outbox::Accepted>(answer));
  auto settled = ix.publication_settle(sent, answer);
  ASSERT_TRUE(settled.ok()) << settled.error().display();
  EXPECT_EQ(settled->what, decltype(settled->what)(outbox::Settled::Accepted{1}));
  EXPECT_EQ(ix.published_version(public_id).value(), 1u);
  EXPECT_FALSE(ix.publication_pending(public_id).value().has_value());

  // The authority keeps the sealed committed row where its answer says; it opens only as this
  // file's version 1.
  const std::string key = std::get<outbox::Accepted>(answer).manifest_key.value_or("");
  auto held = store->get(key, 1 << 20);
  ASSERT_TRUE(held.ok()) << key;
  auto committed = manifest::open_committed(cipher, kPrefix, public_id, 1, held->bytes);
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(committed->name, "Budget.docx");
  EXPECT_EQ(committed->size, 200u);
  EXPECT_EQ(committed->packs, std::vector<std::string>{kPackName});
  ASSERT_EQ(committed->blocks.size(), 2u);
  EXPECT_EQ(committed->blocks[1].offset, 128u);
  EXPECT_FALSE(manifest::open_committed(cipher, kPrefix, public_id, 2, held->bytes).has_value());
  EXPECT_EQ(feed_of_the_file().size(), 1u);

  // The namespace backup: every owed row gets its sealed body under the drive's manifests/.
  auto pass = manifest::publish(ix, *store, kPrefix, cipher, 512);
  ASSERT_TRUE(pass.ok()) << pass.error().display();
  EXPECT_EQ(pass->owed, 0u);
  EXPECT_GE(pass->written, 1u);
  auto body = store->get(manifest::key(kPrefix, cipher, file), 1 << 20);
  ASSERT_TRUE(body.ok());
  std::string aad = manifest::aad(cipher, file);
  auto opened = cipher.open_snapshot(std::span(reinterpret_cast<const uint8_t*>(aad.data()), aad.size()),
                                     body->bytes);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(manifest::decode(*opened), ix.manifest_row(file).value());
}

// The publishing process dies before settling: right after beginning the op, or once the authority
// has taken it. The op in flight is sent again unchanged and the authority counts it once.
void PublicationFlow::die_and_send_again(bool sent_before_dying) {
  outbox::PublishRequest first;
  {
    index::Index ix = drive.open();
    first = op(ix);
  }
  // The child opens the same index (this process holds none of it meanwhile).
  testing::ChildEnd end = testing::run_child([&] {
    index::Index ix = drive.open();
    outbox::PublishRequest again = op(ix);
    if (sent_before_dying) send(*gateway(), again);
    ::kill(::getpid(), SIGKILL);
  });
  ASSERT_EQ(end.signal, SIGKILL) << end.describe();

  index::Index ix = drive.open();
  outbox::PublishRequest resent = op(ix);
  EXPECT_EQ(resent.op_id, first.op_id);
  EXPECT_EQ(resent.manifest, first.manifest);
  EXPECT_EQ(resent.packs, first.packs);
  outbox::PublishOutcome answer = send(*gateway(), resent);
  ASSERT_TRUE(std::holds_alternative<outbox::Accepted>(answer));
  EXPECT_EQ(std::get<outbox::Accepted>(answer).version, 1u);
  EXPECT_EQ(std::get<outbox::Accepted>(answer).replayed, sent_before_dying);
  ASSERT_TRUE(ix.publication_settle(resent, answer).ok());
  EXPECT_EQ(ix.published_version(public_id).value(), 1u);
  EXPECT_EQ(feed_of_the_file().size(), 1u);
}

TEST_F(PublicationFlow, ADeathAfterBeginningSendsTheSameOpAfterRestart) { die_and_send_again(false); }

TEST_F(PublicationFlow, ADeathAfterAcceptanceIsCountedOnceWhenTheOpIsSentAgain) { die_and_send_again(true); }

}  // namespace
}  // namespace pelk::gateway
