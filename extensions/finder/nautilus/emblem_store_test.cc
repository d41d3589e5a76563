// The module's emblem store: what the file manager is answered, and which requests go on to
// pelk-finder, over the sequences the file manager and pelk-finder produce.
#include "extensions/finder/nautilus/emblem_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct StoreDeleter {
  void operator()(PelkEmblemStore* store) const { pelk_emblem_store_free(store); }
};
using Store = std::unique_ptr<PelkEmblemStore, StoreDeleter>;

// One step: the file manager asks (answered emblem, forwarded?), pelk-finder sets an identifier
// (did it change?), the module invalidates, or the item's last info goes away.
struct Step {
  enum Kind { kRequest, kSet, kInvalidated, kFinalised } kind;
  std::string value;        // the identifier set, or the emblem the request is answered with
  bool result = false;      // forwarded / changed
};

const char kUri[] = "smb://127.0.0.1:14459/drive/Reports/q3.pdf";

TEST(EmblemStore, AnswersFromMemoryAndForwardsOnlyRealRequests) {
  using K = Step::Kind;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"first request has nothing yet and is forwarded", {{K::kRequest, "", true}}},
      {"a set emblem answers later requests at once, each still forwarded",
       {{K::kSet, "downloading-3", true}, {K::kRequest, "pelk-downloading-3", true},
        {K::kRequest, "pelk-downloading-3", true}}},
      {"the refresh an invalidation causes is answered and not forwarded, once",
       {{K::kSet, "cloud", true}, {K::kInvalidated}, {K::kRequest, "pelk-cloud", false},
        {K::kRequest, "pelk-cloud", true}}},
      {"the same identifier again is no change, so nothing is invalidated",
       {{K::kSet, "pinned", true}, {K::kSet, "pinned", false}, {K::kSet, "cached", true},
        {K::kRequest, "pelk-cached", true}}},
      {"an empty identifier removes ours; removing nothing is no change",
       {{K::kSet, "uploading-0", true}, {K::kSet, "", true}, {K::kRequest, "", true}, {K::kSet, "", false}}},
      // Without this the first request after the folder is shown again would be swallowed and
      // the item would keep a stale emblem until the next poll.
      {"a mark left when the last info went away does not swallow the next request",
       {{K::kSet, "cloud", true}, {K::kInvalidated}, {K::kFinalised}, {K::kRequest, "pelk-cloud", true}}},
      // The identifier becomes an icon name looked up in the theme.
      {"an identifier that is not a plain name is refused and the old emblem kept",
       {{K::kSet, "cloud", true}, {K::kSet, "../../evil", false}, {K::kSet, "cloud.png", false},
        {K::kSet, "-x", false}, {K::kSet, "a b", false}, {K::kRequest, "pelk-cloud", true}}},
      // pelk-finder's identifiers keep their case ("inUse", "remoteUpload-3"), as the emblems' files do.
      {"the identifiers pelk-finder sends are names, capitals included",
       {{K::kSet, "inUse", true}, {K::kRequest, "pelk-inUse", true}, {K::kSet, "remoteUpload-3", true},
        {K::kRequest, "pelk-remoteUpload-3", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store store(pelk_emblem_store_new());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      switch (s.kind) {
        case K::kRequest: {
          const char* emblem = reinterpret_cast<const char*>(1);
          EXPECT_EQ(pelk_emblem_store_request(store.get(), kUri, &emblem) != FALSE, s.result);
          EXPECT_EQ(emblem ? std::string(emblem) : std::string(), s.value);
          break;
        }
        case K::kSet:
          EXPECT_EQ(pelk_emblem_store_set(store.get(), kUri, s.value.c_str()) != FALSE, s.result);
          break;
        case K::kInvalidated: pelk_emblem_store_mark_invalidated(store.get(), kUri); break;
        case K::kFinalised: pelk_emblem_store_forget_info(store.get(), kUri); break;
      }
    }
  }
}

TEST(EmblemStore, ItemsAreKeptApart) {
  Store store(pelk_emblem_store_new());
  const char* a = "file:///run/user/0/gvfs/smb-share:server=127.0.0.1,port=14459,share=drive/a";
  const char* b = "file:///run/user/0/gvfs/smb-share:server=127.0.0.1,port=14459,share=drive/b";
  ASSERT_TRUE(pelk_emblem_store_set(store.get(), a, "pinned"));
  pelk_emblem_store_mark_invalidated(store.get(), a);
  const char* emblem = nullptr;
  // b's real request is not taken for a's refresh.
  EXPECT_TRUE(pelk_emblem_store_request(store.get(), b, &emblem));
  EXPECT_EQ(emblem, nullptr);
  EXPECT_FALSE(pelk_emblem_store_request(store.get(), a, &emblem));
  EXPECT_STREQ(emblem, "pelk-pinned");
}

}  // namespace
