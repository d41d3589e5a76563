// The provider's start and the answers it gives without a real daemon: inert domains, the
// containers, identifiers, the pin action, the mapping of failures and the dropped-fields report,
// each with the lines it logs.
#include "extensions/provider/core/extension.h"

#include <gtest/gtest.h>

#include "extensions/provider/core/item_facts.h"
#include "extensions/provider/core/provider_errors.h"
#include "extensions/provider/testing/records.h"
#include "extensions/provider/testing/scripted_requester.h"

namespace pelk::provider {
namespace {

using testing::LogLines;
using testing::ScriptedRequester;

const std::string kDomain = "com.omberlux.pelkos.drive.0123456789abcdefghjkmnpqrs";

struct Signals final : DomainManager {
  std::vector<std::string> signalled;
  Result<std::string, Failure> temporaryDirectory() override { return Err(Failure::ofFile("no folder")); }
  void signalEnumerator(const std::string& c) override { signalled.push_back(c); }
};

struct Made {
  std::shared_ptr<ScriptedRequester> daemon = std::make_shared<ScriptedRequester>();
  std::shared_ptr<Signals> manager = std::make_shared<Signals>();
  std::string connected;
  std::unique_ptr<FileProviderExtension> extension;

  explicit Made(std::string domain = kDomain, std::optional<std::string> container = std::string("/group")) {
    ProviderSetup s;
    s.domainIdentifier = std::move(domain);
    s.displayName = "Work";
    s.container = std::move(container);
    s.manager = manager;
    s.dispatch = [](std::function<void()> work) { work(); };
    s.connect = [this](const std::string& socket) -> std::shared_ptr<const app::DaemonRequesting> {
      connected = socket;
      return daemon;
    };
    s.label = [] { return std::string("studio, 2026-12-28 10.00.00"); };
    extension = std::make_unique<FileProviderExtension>(std::move(s));
  }
};

TEST(ProviderStart, ADrivesDomainIsActiveOnItsSocketAndAnythingElseIsInertWithItsLines) {
  struct Case {
    std::string domain;
    std::optional<std::string> container;
    std::vector<std::string> lines;
  };
  const std::string bad = "com.omberlux.pelkos.drive.0123456789abcdefghjkmnpqr";
  const std::vector<Case> cases = {
      {kDomain, "/group", {}},
      {bad, "/group", {"error: domain " + bad + " is not a drive id the daemon minted; provider is inert"}},
      {kDomain, std::nullopt, {"error: no app group container for com.omberlux.pelkos; provider is inert"}},
      {bad,
       std::nullopt,
       {"error: no app group container for com.omberlux.pelkos; provider is inert",
        "error: domain " + bad + " is not a drive id the daemon minted; provider is inert"}},
  };
  for (const Case& c : cases) {
    LogLines log;
    Made made(c.domain, c.container);
    EXPECT_EQ(made.extension->inert(), !c.lines.empty()) << c.domain;
    EXPECT_EQ(log.provider(), c.lines) << c.domain;
    EXPECT_EQ(made.connected, c.lines.empty() ? "/group/drive-jkmnpqrs.sock" : "");
    EXPECT_TRUE(made.daemon->sent().empty());
  }
}

TEST(ProviderStart, InertItAnswersTheContainersAndRefusesTheRest) {
  LogLines log;
  Made made(kDomain, std::nullopt);
  std::optional<FileProviderItem> root;
  made.extension->itemForIdentifier(std::string(app::kRootContainer), [&](auto item, auto) { root = item; });
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "Work");
  std::optional<ProviderError> lookup;
  made.extension->itemForIdentifier("42", [&](auto, auto e) { lookup = e; });
  ASSERT_TRUE(lookup);
  EXPECT_EQ(lookup->code, kServerUnreachable);
  EXPECT_FALSE(lookup->underlying);
  EXPECT_TRUE(log.has("error: item(for:) 42 failed: notConnected"));
  auto factory = made.extension->enumerator(std::string(app::kWorkingSetContainer));
  ASSERT_FALSE(factory.ok());
  EXPECT_EQ(factory.error().code, kNotAuthenticated);
  EXPECT_FALSE(factory.error().underlying);
  std::optional<ProviderError> pinned;
  made.extension->performAction(kPinAction, {"1"}, [&](auto e) { pinned = e; });
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->code, kServerUnreachable);
  EXPECT_EQ(pinned->underlying->description(), "notConnected");
  EXPECT_TRUE(log.has("error: com.omberlux.pelkos.pin failed: notConnected"));
}

TEST(ProviderItems, TheContainersAreAnsweredWithoutTheDaemon) {
  Made made;
  struct Case {
    std::string asked, identifier, name;
  };
  for (const Case& c : std::vector<Case>{{".root", ".root", "Work"}, {".working-set", ".root", "Work"},
                                         {".trash", ".trash", ".Trash"}}) {
    std::optional<FileProviderItem> item;
    auto progress = made.extension->itemForIdentifier(c.asked, [&](auto i, auto) { item = i; });
    ASSERT_TRUE(item) << c.asked;
    EXPECT_EQ(item->identifier, c.identifier);
    EXPECT_EQ(item->parent, ".root");
    EXPECT_EQ(item->name, c.name);
    EXPECT_TRUE(item->isFolder);
    EXPECT_FALSE(item->size);
    EXPECT_EQ(contentVersionBytes(*item), Bytes{0});
    EXPECT_EQ(itemVersion(*item).contentVersion, Bytes{0});
    EXPECT_EQ(itemVersion(*item).metadataVersion.size(), 32u);
    EXPECT_FALSE(app::versionNumber(contentVersionBytes(*item)));
    EXPECT_EQ(progress->completed(), 1);
  }
  EXPECT_TRUE(made.daemon->sent().empty());
}

TEST(ProviderItems, IdentifiersReadAsDecimalIdsOrTheRoot) {
  Made made;
  made.daemon->on(app::DaemonOp::metadata, [](app::BodyView b) {
    return testing::metadataReply({app::readWireU64(b, 0), "x", 0, 1, 1, 0});
  });
  struct Case {
    std::string identifier;
    uint64_t id;
  };
  for (const Case& c : std::vector<Case>{{"+7", 7}, {"007", 7}, {"7", 7}, {"-7", 0}, {"7 ", 0}, {"", 0}, {"abc", 0}}) {
    std::optional<FileProviderItem> item;
    made.extension->itemForIdentifier(c.identifier, [&](auto i, auto) { item = i; });
    ASSERT_TRUE(item) << c.identifier;
    EXPECT_EQ(item->identifier, c.identifier);
    EXPECT_EQ(app::readWireU64(made.daemon->sent().back().body, 0), c.id) << c.identifier;
  }
}

TEST(ProviderPin, EachItemInTurnStopsAtTheFirstFailureAndOnlySuccessSignals) {
  struct Case {
    std::string action;
    std::vector<std::string> items;
    int failAt;  // 0: none fails
    uint8_t byte;
    int64_t done;
    size_t sent;
    bool signalled;
  };
  const std::vector<Case> cases = {
      {kPinAction, {}, 0, 1, 0, 0, true},
      {kPinAction, {"1", "2", "3", "4", "5"}, 3, 1, 2, 3, false},
      {"com.omberlux.pelkos.free", {"1", "2"}, 0, 0, 2, 2, true},
  };
  for (const Case& c : cases) {
    LogLines log;
    Made made;
    int calls = 0;
    made.daemon->on(app::DaemonOp::pin, [&](app::BodyView) -> Result<Bytes, DaemonError> {
      if (++calls == c.failAt) return Err(DaemonError{DaemonError::daemonError, "no room"});
      return Bytes{};
    });
    std::optional<std::optional<ProviderError>> answer;
    auto progress = made.extension->performAction(c.action, c.items, [&](auto e) { answer = e; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(progress->total(), static_cast<int64_t>(c.items.size()));
    EXPECT_EQ(progress->completed(), c.done) << c.action;
    const auto sent = made.daemon->sent(app::DaemonOp::pin);
    ASSERT_EQ(sent.size(), c.sent);
    for (const auto& s : sent) {
      ASSERT_EQ(s.body.size(), 9u);
      EXPECT_EQ(s.body[8], c.byte);
    }
    EXPECT_EQ(!made.manager->signalled.empty(), c.signalled);
    if (c.signalled) {
      EXPECT_EQ(made.manager->signalled, std::vector<std::string>{".working-set"});
      EXPECT_FALSE(*answer);
    } else {
      ASSERT_TRUE(*answer);
      EXPECT_EQ((*answer)->code, kServerUnreachable);
      EXPECT_EQ((*answer)->underlying->description(), "daemonError(\"no room\")");
      EXPECT_TRUE(log.has("error: com.omberlux.pelkos.pin failed: daemonError(\"no room\")"));
    }
  }
}

TEST(ProviderErrors, ReplacedContentIsMinus2009AndTheRestUnreachableWithTheCause) {
  const ProviderError replaced = providerError(Failure::of(DaemonError::replaced, "reopen"));
  EXPECT_EQ(replaced.code, kVersionNoLongerAvailable);
  EXPECT_FALSE(replaced.underlying);
  const ProviderError framework = providerError(Failure::ofFramework(kVersionNoLongerAvailable));
  EXPECT_EQ(framework.code, kVersionNoLongerAvailable);
  EXPECT_FALSE(framework.underlying);
  const ProviderError reply = providerError(Failure::of(DaemonError::daemonError, "no drive"));
  EXPECT_EQ(reply.code, kServerUnreachable);
  EXPECT_EQ(reply.underlying->description(), "daemonError(\"no drive\")");
  // A collision goes through as it is only on the write paths.
  FileProviderItem holder;
  holder.identifier = "9";
  EXPECT_EQ(providerError(Failure::ofFramework(kFilenameCollision, holder)).code, kServerUnreachable);
  const ProviderError collision = writeError(Failure::ofFramework(kFilenameCollision, holder));
  EXPECT_EQ(collision.code, kFilenameCollision);
  EXPECT_EQ(collision.item->identifier, "9");
}

TEST(ProviderFields, OnlyFieldsBeyondContentsNameAndParentAreReported) {
  Made made;
  struct Case {
    uint64_t mask;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{{7, {}},
                                         {9, {"info: modifyItem 5: dropped unsupported fields 8"}},
                                         {1031, {"info: modifyItem 5: dropped unsupported fields 1024"}}}) {
    LogLines log;
    made.extension->reportDroppedFields(c.mask, "modifyItem 5");
    EXPECT_EQ(log.provider(), c.lines) << c.mask;
  }
}

TEST(ProviderItemFacts, TypesDecorationsAndVersionsOfItems) {
  FileProviderItem folder;
  folder.identifier = "3";
  folder.name = "Cut.FCPBUNDLE";
  folder.isFolder = true;
  folder.size = 96;
  EXPECT_EQ(contentTypeOf(folder), (ContentType{"inode/directory", true}));
  EXPECT_FALSE(documentSize(folder));
  folder.name = "notes.txt";
  EXPECT_EQ(contentTypeOf(folder), (ContentType{"inode/directory", false}));
  EXPECT_EQ(contentTypeFor("notes.txt", false).mime, "text/plain");
  EXPECT_EQ(contentTypeFor("blob.unknownext", false).mime, "application/octet-stream");

  FileProviderItem file;
  file.identifier = "4";
  file.name = "a.txt";
  file.size = 5;
  EXPECT_EQ(documentSize(file), std::optional<uint64_t>(5));
  EXPECT_FALSE(decorations(file));
  EXPECT_EQ(userInfo(file), (std::map<std::string, int>{{"pinned", 0}}));
  file.archived = file.pinned = true;
  EXPECT_EQ(decorations(file), (std::vector<std::string>{kArchivedDecoration, kPinnedDecoration}));
  EXPECT_EQ(capabilities(file), 47u);
  EXPECT_EQ(capabilities(folder), 47u);

  const ItemVersion before = itemVersion(file);
  file.modified = 123;
  EXPECT_EQ(itemVersion(file), before);
  file.name = "b.txt";
  EXPECT_NE(itemVersion(file).metadataVersion, before.metadataVersion);
}

}  // namespace
}  // namespace pelk::provider
