// The enumerator over scripted replies, for what a real daemon does not readily show: tokens of a
// page whose last record is skipped, a full last page, staging folders hidden at any depth within
// one reply only, anchors that expire without a request, and a change whose present byte is 2.
#include "extensions/provider/core/enumerator.h"

#include <gtest/gtest.h>

#include "extensions/provider/testing/records.h"
#include "extensions/provider/testing/scripted_requester.h"

namespace pelk::provider {
namespace {

using testing::Change;
using testing::Rec;
using testing::ScriptedRequester;

struct Items final : ItemObserver {
  // One entry for each call, so a call with no items can be told from no call.
  std::vector<std::vector<FileProviderItem>> pages;
  // The outer optional says whether the enumeration finished, the inner one holds the next page's
  // token or nothing after the last page.
  std::optional<std::optional<Bytes>> finished;
  std::optional<ProviderError> error;
  void didEnumerateItems(const std::vector<FileProviderItem>& items) override { pages.push_back(items); }
  void finishEnumeratingUpToPage(const std::optional<Bytes>& next) override { finished = next; }
  void finishEnumeratingWithError(const ProviderError& e) override { error = e; }
};

struct ChangesSeen final : ChangeObserver {
  std::vector<std::vector<FileProviderItem>> updates;
  std::vector<std::vector<std::string>> deletions;
  // The new anchor, and whether more changes are waiting behind it.
  std::optional<std::pair<Bytes, bool>> finished;
  std::optional<ProviderError> error;
  void didUpdateItems(const std::vector<FileProviderItem>& items) override { updates.push_back(items); }
  void didDeleteItemsWithIdentifiers(const std::vector<std::string>& ids) override { deletions.push_back(ids); }
  void finishEnumeratingChangesUpToSyncAnchor(const Bytes& anchor, bool more) override { finished = {anchor, more}; }
  void finishEnumeratingWithError(const ProviderError& e) override { error = e; }
};

std::vector<std::string> names(const std::vector<FileProviderItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.name);
  return out;
}

Bytes u64(uint64_t v) {
  Bytes out;
  wire::put_u64(out, v);
  return out;
}

TEST(Enumerator, PagesStartWhereTheTokenSaysAndNameTheLastRecordEvenWhenSkipped) {
  auto daemon = std::make_shared<ScriptedRequester>();
  daemon->on(app::DaemonOp::treePage, [](app::BodyView) {
    // The drive cannot show "..", so record 9 is skipped while still being the last of the page.
    return testing::treeReply(true, {{5, "a.txt"}, {9, ".."}});
  });
  FileProviderEnumerator e(std::string(app::kWorkingSetContainer), daemon, "/s");
  struct PageCase {
    Bytes page;
    uint64_t after;
  };
  // Seven bytes are no token and start from 0 like the initial pages; the eight bytes of 4242 are
  // read back as the id to start after.
  const std::vector<PageCase> pages = {
      {initialPageSortedByName(), 0}, {initialPageSortedByDate(), 0}, {Bytes(7, 1), 0}, {u64(4242), 4242}};
  for (const PageCase& p : pages) {
    Items seen;
    e.enumerateItems(seen, p.page);
    ASSERT_FALSE(seen.error);
    EXPECT_EQ(app::readWireU64(daemon->sent().back().body, 0), p.after);
    EXPECT_EQ(app::readWireU64(daemon->sent().back().body, 8), 1000u);
    ASSERT_EQ(seen.pages.size(), 1u);
    EXPECT_EQ(names(seen.pages[0]), std::vector<std::string>{"a.txt"});
    // The token is 9, not the 5 of the last item shown, so the next page does not meet the skipped
    // record again.
    EXPECT_EQ(seen.finished, std::optional<Bytes>(u64(9)));
  }
}

TEST(Enumerator, AFullPageWithoutMoreIsTheLast) {
  auto daemon = std::make_shared<ScriptedRequester>();
  std::vector<Rec> recs;
  for (uint64_t id = 1; id <= 1000; ++id) recs.push_back({id, "f" + std::to_string(id)});
  // The count equals the page size, yet the "more" byte alone decides that this is the end.
  daemon->on(app::DaemonOp::treePage, [&](app::BodyView) { return testing::treeReply(false, recs); });
  Items seen;
  FileProviderEnumerator(std::string(app::kWorkingSetContainer), daemon, "/s").enumerateItems(seen, {});
  ASSERT_EQ(seen.pages.size(), 1u);
  EXPECT_EQ(seen.pages[0].size(), 1000u);
  ASSERT_TRUE(seen.finished);
  // Finished, with no token inside.
  EXPECT_FALSE(*seen.finished);
}

TEST(Enumerator, StagingFoldersAndWhatTheReplyShowsBelowThemAreHiddenWithinOneReply) {
  auto daemon = std::make_shared<ScriptedRequester>();
  int call = 0;
  daemon->on(app::DaemonOp::treePage, [&](app::BodyView) {
    if (call++ == 0) {
      // The first number is the item's id and the last its parent's. Folder 3 is hidden by its
      // name, 4 and 5 as its children and 6 through 5; 7 stays because its name stops short of the
      // staging prefix.
      return testing::treeReply(true, {{3, ".pelk-pkg-abc", 1, 0, 0, 0},
                                       {4, "Info.plist", 0, 10, 1, 3},
                                       {5, "Sub", 1, 0, 0, 3},
                                       {6, "deep.txt", 0, 1, 1, 5},
                                       {7, ".pelk-pk", 0, 1, 1, 0}});
    }
    return testing::treeReply(false, {{8, "later.txt", 0, 1, 1, 3}});  // its parent is hidden no more
  });
  FileProviderEnumerator e(std::string(app::kWorkingSetContainer), daemon, "/s");
  Items first, second;
  e.enumerateItems(first, {});
  EXPECT_EQ(names(first.pages.at(0)), std::vector<std::string>{".pelk-pk"});
  // The second request gets the second reply. The hidden set began empty again, so parent 3 no
  // longer hides item 8.
  e.enumerateItems(second, *first.finished.value());
  EXPECT_EQ(names(second.pages.at(0)), std::vector<std::string>{"later.txt"});

  daemon->on(app::DaemonOp::changes, [](app::BodyView) {
    // Entries without a second value count as present. Items 3 and 4 are hidden and appear in
    // neither list, while 11 with byte 2 and 12 with byte 0 are both deletions.
    return testing::changeReply(4, 90, false,
                                {{{3, ".pelk-pkg-x", 1, 0, 0, 0}}, {{4, "in.txt", 0, 1, 1, 3}}, {{11, "gone"}, 2},
                                 {{12, "gone too"}, 0}, {{13, "kept.txt", 0, 1, 1, 0}}});
  });
  ChangesSeen changes;
  // Epoch 4 is not zero and the anchor has 16 bytes, so this one does reach the daemon.
  e.enumerateChanges(changes, encodeAnchor(4, 80));
  ASSERT_FALSE(changes.error);
  ASSERT_EQ(changes.updates.size(), 1u);
  EXPECT_EQ(names(changes.updates[0]), std::vector<std::string>{"kept.txt"});
  // Both ids arrive in one call, as decimal strings.
  EXPECT_EQ(changes.deletions, (std::vector<std::vector<std::string>>{{"11", "12"}}));
  EXPECT_EQ(changes.finished, (std::pair<Bytes, bool>{encodeAnchor(4, 90), false}));
}

TEST(Enumerator, AnchorsThatCannotBeTheJournalsExpireWithoutARequest) {
  auto daemon = std::make_shared<ScriptedRequester>();
  FileProviderEnumerator e(std::string(app::kWorkingSetContainer), daemon, "/s");
  // The first has the right length but epoch 0; the other two have the wrong length, 32 being that
  // of a folder's digest.
  for (const Bytes& anchor : {Bytes(16, 0), Bytes(15, 1), Bytes(32, 1)}) {
    ChangesSeen seen;
    e.enumerateChanges(seen, anchor);
    ASSERT_TRUE(seen.error);
    EXPECT_EQ(seen.error->code, kSyncAnchorExpired);
    // No request failed, so there is no daemon error to carry along.
    EXPECT_FALSE(seen.error->underlying);
  }
  EXPECT_TRUE(daemon->sent().empty());
}

TEST(Enumerator, AReplyThatDoesNotEndWithItsLastRecordReportsNothing) {
  auto daemon = std::make_shared<ScriptedRequester>();
  daemon->on(app::DaemonOp::treePage, [](app::BodyView) {
    auto r = testing::treeReply(false, {{5, "a.txt"}});
    // The one record decodes well, but the cursor then stops a byte before the end, and the page
    // is refused as a short read.
    r.push_back(0);
    return r;
  });
  Items seen;
  FileProviderEnumerator(std::string(app::kWorkingSetContainer), daemon, "/s").enumerateItems(seen, {});
  // Not even an empty page was reported: the item decoded before the failure is dropped with the
  // rest.
  EXPECT_TRUE(seen.pages.empty());
  ASSERT_TRUE(seen.error);
  EXPECT_EQ(seen.error->code, kServerUnreachable);
  EXPECT_EQ(seen.error->underlying->description(), "shortRead");
}

TEST(Enumerator, TheTrashNeverChangesAndAsksNothing) {
  auto daemon = std::make_shared<ScriptedRequester>();
  FileProviderEnumerator trash(std::string(app::kTrashContainer), daemon, "/s");
  Items items;
  trash.enumerateItems(items, {});
  // One call with an empty list, not the absence of a call.
  EXPECT_EQ(items.pages, (std::vector<std::vector<FileProviderItem>>{{}}));
  Bytes anchor;
  trash.currentSyncAnchor([&](const Bytes& a) { anchor = a; });
  EXPECT_EQ(anchor, Bytes{0});
  ChangesSeen same, other;
  // The anchor matches the trash's fixed one, so no update is sent.
  trash.enumerateChanges(same, Bytes{0});
  EXPECT_TRUE(same.updates.empty());
  // Another anchor takes the same path as a changed folder: one update call, with nothing in it.
  trash.enumerateChanges(other, Bytes{1});
  EXPECT_EQ(other.updates, (std::vector<std::vector<FileProviderItem>>{{}}));
  // Holds for the items, the anchor and both change calls above.
  EXPECT_TRUE(daemon->sent().empty());
}

}  // namespace
}  // namespace pelk::provider
