// The stand-in as the authority of publications, seen through the daemon's own gateway client: the
// answers it gives, the feed records an accepted version leaves and the manifests it stores.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/gateway/publish.h"
#include "daemon/remote/s3/r2.h"
#include "platform/crypto.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::standin {
namespace {

using outbox::PublishOutcome;

constexpr const char* kDrive = "drv";
constexpr const char* kDevice = "test-token";  // the stand-in names the device by its token

// An outcome as a line, so that a mismatch shows what came back.
std::string shown(const PublishOutcome& o) {
  struct Show {
    std::string operator()(const outbox::Accepted& a) const {
      return "accepted " + std::to_string(a.version) + " " + a.manifest_key.value_or("(no key)") +
             (a.replayed ? " replayed" : "");
    }
    std::string operator()(const outbox::Conflict& c) const { return "conflict " + std::to_string(c.version); }
    std::string operator()(const outbox::Fenced& f) const { return "fenced " + std::to_string(f.incarnation); }
    std::string operator()(const outbox::Missing& m) const {
      std::string out = "missing";
      for (const auto& p : m.packs) out += " " + p;
      return out;
    }
    std::string operator()(const outbox::Promoting& p) const {
      return "promoting " + std::to_string(p.promoted) + "/" + std::to_string(p.total);
    }
  };
  return std::visit(Show{}, o);
}

// One moto store for the whole suite; every test has its own stand-in and bucket.
struct PublicationsFixture : ::testing::Test {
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
    bucket = "pub" + std::to_string(++buckets);
    ASSERT_TRUE(moto->create_bucket(bucket, &why)) << why;
    Options opt;
    opt.db_path = dir.join("gateway.db");
    opt.store_endpoint = moto->endpoint();
    opt.bucket = bucket;
    s = Standin::start(opt, &why);
    ASSERT_TRUE(s) << why;
    auto g = gateway::Gateway::create(s->base(), kDevice);
    ASSERT_TRUE(g.ok());
    gw.emplace(std::move(g).value());
    store.emplace("127.0.0.1:" + std::to_string(moto->port()), bucket, "k", "s");
  }

  outbox::PublishRequest request(std::string file, uint64_t expected, size_t manifest_bytes = 40) {
    outbox::PublishRequest r;
    r.public_id = std::move(file);
    r.op_id = "op-" + std::to_string(++ops);
    r.expected = expected;
    r.manifest.resize(manifest_bytes);
    for (size_t i = 0; i < manifest_bytes; i++) r.manifest[i] = static_cast<uint8_t>(i * 7 + ops);
    r.packs = {"d/drv/c/dev/p/" + std::string(64, 'a'), "d/drv/c/dev/p/" + std::string(64, 'b')};
    return r;
  }

  // The outcome of publishing r through the daemon's client, shown as a line ("" on an error).
  std::string publish(const outbox::PublishRequest& r, uint64_t* promoted = nullptr) {
    uint64_t none = 0;
    gateway::Workspace ws{&*store, workspace()};
    auto out = gateway::publish_from(*gw, kDrive, r, ws, promoted ? *promoted : none, std::nullopt);
    EXPECT_TRUE(out.ok()) << out.error().text();
    return out.ok() ? shown(*out) : "";
  }

  // This device's workspace, where a manifest too large to send inline is staged.
  static std::string workspace() { return std::string("d/") + kDrive + "/w/" + kDevice + "/"; }

  static std::string committed_key(const outbox::PublishRequest& r) {
    return std::string("d/") + kDrive + "/c/" + kDevice + "/m/" + platform::to_hex(platform::sha256(r.manifest));
  }

  std::vector<adopt::Change> feed() {
    auto page = gateway::changes(*gw, kDrive, std::nullopt, gateway::kFeedPage);
    EXPECT_TRUE(page.ok() && page->has_value()) << (page.ok() ? "gone" : page.error().text());
    return page.ok() && page->has_value() ? (*page)->changes : std::vector<adopt::Change>{};
  }

  static inline testing::MotoServer* moto = nullptr;
  static inline int buckets = 0;
  testing::TempDir dir;
  std::string bucket;
  std::unique_ptr<Standin> s;
  std::optional<gateway::Gateway> gw;
  std::optional<s3::R2> store;
  int ops = 0;
};

TEST_F(PublicationsFixture, ReplayingAnAcceptedOpAnswersItsVersionAgainAsReplayed) {
  auto live = request("file-a", 0);
  EXPECT_EQ(publish(live), "accepted 1 " + committed_key(live));
  EXPECT_EQ(publish(live), "accepted 1 " + committed_key(live) + " replayed");

  auto gone = request("file-a", 1);
  gone.kind = outbox::Kind::Tombstone;
  gone.manifest.clear();
  EXPECT_EQ(publish(gone), "accepted 2 (no key)");
  EXPECT_EQ(publish(gone), "accepted 2 (no key) replayed");
  EXPECT_EQ(feed().size(), 2u);  // replays add nothing to the feed
}

TEST_F(PublicationsFixture, EachForcedAnswerArrivesAsItsOutcomeAndTheStateItLeavesDecidesTheRetry) {
  using Adjust = std::function<void(outbox::PublishRequest&)>;
  struct Case {
    Forced answer;
    std::string file;
    std::string want;         // with {key} for the request's committed manifest key
    uint64_t promoted_after;  // the caller's promotion counter, 2 before
    Adjust retry;             // how the publisher answers it before sending again
    std::string retry_want;
  };
  const Adjust same = [](outbox::PublishRequest&) {};
  const Case cases[] = {
      // Another Mac's version 1 won: the publisher rebuilds on it as a new op.
      {Forced::Conflict, "file-c", "conflict 1", 2,
       [this](outbox::PublishRequest& r) {
         r.expected = 1;
         r.op_id = "op-rebuilt";
       },
       "accepted 2 {key}"},
      {Forced::Missing, "file-m", "missing d/drv/c/dev/p/" + std::string(64, 'a') + " d/drv/c/dev/p/" +
           std::string(64, 'b'), 2, same, "accepted 1 {key}"},
      {Forced::Promote, "file-p", "promoting 0/2", 0, same, "accepted 1 {key}"},
      // Accepted with its answer lost: sending it again is a genuine replay of the same version.
      {Forced::Replayed, "file-r", "accepted 1 {key} replayed", 2, same, "accepted 1 {key} replayed"},
      // The feed moved on: the publisher walks, then sends under the new incarnation.
      {Forced::Fenced, "file-f", "fenced 2", 2, [](outbox::PublishRequest& r) { r.incarnation = 2; },
       "accepted 1 {key}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto with_key = [](std::string text, const outbox::PublishRequest& r) {
      if (size_t at = text.find("{key}"); at != std::string::npos) text.replace(at, 5, committed_key(r));
      return text;
    };
    auto r = request(c.file, 0);
    uint64_t promoted = 2;
    s->force_publications(c.answer);
    EXPECT_EQ(publish(r, &promoted), with_key(c.want, r));
    EXPECT_EQ(promoted, c.promoted_after);
    c.retry(r);
    EXPECT_EQ(publish(r, &promoted), with_key(c.retry_want, r));
  }
  // The rival's version, the rebuilt one and one version of every other file; nothing twice.
  std::vector<std::string> published;
  for (const auto& change : feed()) published.push_back(change.public_id + " " + std::to_string(change.version));
  EXPECT_EQ(published,
            (std::vector<std::string>{"file-c 1", "file-c 2", "file-m 1", "file-p 1", "file-r 1", "file-f 1"}));
}

TEST_F(PublicationsFixture, TwoPublicationsOfOneFileAreVersionsOneAndTwoInTheFeedAndTheHeads) {
  auto v1 = request("file-v", 0);
  auto v2 = request("file-v", 1);
  EXPECT_EQ(publish(v1), "accepted 1 " + committed_key(v1));
  EXPECT_EQ(publish(v2), "accepted 2 " + committed_key(v2));

  auto changes = feed();
  ASSERT_EQ(changes.size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(changes[i].public_id, "file-v");
    EXPECT_EQ(changes[i].version, i + 1);
    EXPECT_FALSE(changes[i].tombstone);
    EXPECT_EQ(changes[i].manifest_key, committed_key(i == 0 ? v1 : v2));
    EXPECT_EQ(changes[i].seq, i + 1);
    EXPECT_EQ(changes[i].first_seq, 1u);  // the file's first version
    EXPECT_EQ(changes[i].device, kDevice);
  }
  auto heads = gateway::heads(*gw, kDrive, std::nullopt, gateway::kFeedPage);
  ASSERT_TRUE(heads.ok()) << heads.error().text();
  ASSERT_EQ(heads->heads.size(), 1u);
  EXPECT_EQ(heads->heads[0].version, 2u);
  EXPECT_EQ(heads->heads[0].manifest_key, committed_key(v2));

  auto stale = request("file-v", 1);  // built on version 1, which is no longer the head
  EXPECT_EQ(publish(stale), "conflict 2");
}

TEST_F(PublicationsFixture, AnAcceptedManifestIsStoredAtItsKeyWhetherSentInlineOrStaged) {
  auto small = request("file-s", 0);
  auto big = request("file-b", 0, gateway::kInlineManifest + 1);
  EXPECT_EQ(publish(small), "accepted 1 " + committed_key(small));
  EXPECT_EQ(publish(big), "accepted 1 " + committed_key(big));
  for (const auto* r : {&small, &big}) {
    auto got = store->get(committed_key(*r), 2 * gateway::kInlineManifest);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_TRUE(got->bytes == r->manifest) << r->public_id;
  }
  const std::string staged = gateway::staged_manifest_key(workspace(), big.manifest);
  EXPECT_EQ(*store->head_len(staged), std::nullopt);  // the publisher removed it once decided

  // A staged manifest that is not in the workspace publishes nothing.
  auto unstaged = request("file-u", 0, gateway::kInlineManifest + 1);
  auto answer = gw->post(std::string("/v1/drives/") + kDrive + "/publications", gateway::publish_body(unstaged));
  ASSERT_TRUE(answer.ok()) << answer.error().text();
  EXPECT_EQ(answer->status, 422);
  EXPECT_NE(answer->body.find("no staged manifest at " + staged.substr(0, staged.rfind('/') + 1)),
            std::string::npos)
      << answer->body;
  EXPECT_EQ(feed().size(), 2u);
}

// Another machine reads a published file's blocks from the committed pack keys, so accepting a
// version puts each workspace pack at its committed key, whether named in full or relative to the
// drive's prefix; a pack already committed, or never staged, is left as it is.
TEST_F(PublicationsFixture, AnAcceptedVersionPromotesItsStagedPacksToTheirCommittedKeys) {
  const std::string drive = std::string("d/") + kDrive + "/";
  const std::string full = "c/dev/p/" + std::string(64, 'a'), relative = "c/dev/p/" + std::string(64, 'b');
  const std::string committed = "c/dev/p/" + std::string(64, 'c'), unstaged = "c/dev/p/" + std::string(64, 'd');
  auto put = [&](const std::string& key, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ASSERT_TRUE(store->put_with(key, bytes, s3::send_limit_for(bytes.size()), std::nullopt, nullptr).ok()) << key;
  };
  auto text_at = [&](const std::string& key) -> std::string {
    auto got = store->get(key, 64);
    return got.ok() ? std::string(got->bytes.begin(), got->bytes.end()) : "(none)";
  };
  auto workspace_twin = [&](const std::string& pack) { return drive + "w/" + pack.substr(2); };
  put(workspace_twin(full), "pack a");
  put(workspace_twin(relative), "pack b");
  put(workspace_twin(committed), "pack c, staged again");
  put(drive + committed, "pack c");
  auto r = request("file-p", 0);
  r.packs = {drive + full, relative, committed, unstaged};
  ASSERT_EQ(publish(r), "accepted 1 " + committed_key(r));
  EXPECT_EQ(text_at(drive + full), "pack a");
  EXPECT_EQ(text_at(drive + relative), "pack b");
  EXPECT_EQ(text_at(drive + committed), "pack c");
  EXPECT_EQ(text_at(drive + unstaged), "(none)");
}

}  // namespace
}  // namespace pelk::standin
