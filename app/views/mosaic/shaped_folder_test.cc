#include "app/views/mosaic/shaped_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include <condition_variable>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/views/mosaic/mw_shape_cache.h"
#include "app/models/items/testing/testing_items.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using testing::fileItem;

// A shape provider whose answers the test gives, one question at a time; it notes what it was
// asked and how many questions were open at most.
class RecordingProvider {
 public:
  MWPreviews previews(std::string source = "/mnt/Studio/Film") {
    MWPreviews p = MWPreviews::none();
    p.source = std::move(source);
    p.shape = [this](const MWItem& item) {
      auto promise = std::make_shared<QPromise<std::optional<MWShape>>>();
      promise->start();
      questions_.push_back({item.id, promise});
      asked.push_back(item.id);
      mostOpen = std::max(mostOpen, open());
      return promise->future();
    };
    return p;
  }
  size_t open() const {
    size_t n = 0;
    for (const Question& q : questions_) n += q.promise ? 1 : 0;
    return n;
  }
  // The item of the oldest open question.
  uint64_t oldest() const {
    for (const Question& q : questions_) {
      if (q.promise) return q.id;
    }
    ADD_FAILURE() << "no open question";
    return 0;
  }
  // Answers the oldest open question about the item, then lets the folder take the answer.
  void answer(uint64_t id, std::optional<MWShape> shape) {
    for (Question& q : questions_) {
      if (q.id != id || !q.promise) continue;
      // Taken out first: the answer may ask the next question at once.
      auto promise = std::move(q.promise);
      q.promise.reset();
      promise->addResult(shape);
      promise->finish();
      QCoreApplication::processEvents();
      return;
    }
    ADD_FAILURE() << "no open question about " << id;
  }

  std::vector<uint64_t> asked;
  size_t mostOpen = 0;

 private:
  struct Question {
    uint64_t id;
    std::shared_ptr<QPromise<std::optional<MWShape>>> promise;
  };
  std::vector<Question> questions_;
};

class LogLines {
 public:
  LogLines() : previous_(desktop::setLogSink([this](std::string_view l) { lines.emplace_back(l); })) {}
  ~LogLines() { desktop::setLogSink(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  desktop::LogSink previous_;
};

MWPage page(const std::string& drive, uint64_t folder, std::vector<MWItem> items) {
  MWPage p;
  p.drive = MWDrive{drive, "Studio"};
  if (folder != 0) p.trail = {{folder, "Film"}};
  p.items = std::move(items);
  return p;
}

// `here` stills on this device from id 1, then `cloud` clips only in the cloud, then a document
// and a subfolder on this device, which are never asked for.
std::vector<MWItem> items(int here, int cloud) {
  std::vector<MWItem> out;
  uint64_t id = 1;
  for (int i = 0; i < here; ++i, ++id) out.push_back(fileItem(id, "IMG_" + std::to_string(id) + ".jpg", Badge::keptOffline));
  for (int i = 0; i < cloud; ++i, ++id) out.push_back(fileItem(id, "Take " + std::to_string(id) + ".mov"));
  out.push_back(fileItem(id++, "Script.pdf", Badge::onThisMac));
  MWItem folder = testing::folderItem(id++, "Sub.mov");
  folder.badge = Badge::keptOffline;
  out.push_back(folder);
  return out;
}

MWShape still(uint64_t id) { return MWShape{0.5 + double(id) / 100, std::nullopt}; }

class ShapedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { guiApp(); }
  // Counts the publications and keeps each one.
  void watch(ShapedFolder& folder) {
    QObject::connect(&folder, &ShapedFolder::shapesChanged, &folder, [&] { published.push_back(folder.shapes()); });
  }
  // A first look that ends only when the test runs it.
  ShapedFolder::Later held() {
    return [this](std::function<void()> call) { firstLooks.push_back(std::move(call)); };
  }
  std::vector<MWShapes> published;
  std::vector<std::function<void()>> firstLooks;
};

TEST_F(ShapedFolderTest, AtMostFourAreAskedAtOnceInPageOrder) {
  RecordingProvider provider;
  ShapedFolder folder(nullptr, held());
  watch(folder);
  folder.show(page("D1", 5, items(10, 0)), provider.previews());
  EXPECT_EQ(provider.asked, (std::vector<uint64_t>{1, 2, 3, 4}));
  // Answered out of order, each answer lets the next item in.
  size_t answered = 0;
  for (uint64_t id : {3, 1, 4, 2, 5, 6, 7, 8, 9, 10}) {
    provider.answer(id, still(id));
    ++answered;
    EXPECT_EQ(provider.open(), std::min<size_t>(4, 10 - answered)) << id;
  }
  EXPECT_EQ(provider.asked, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(provider.mostOpen, 4u);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].size(), 10u);
  EXPECT_EQ(published[0].at(7), still(7));
  EXPECT_EQ(folder.shapesValue().value("7").toMap().value("aspect").toDouble(), still(7).aspect);
  EXPECT_FALSE(folder.shapesValue().value("7").toMap().value("duration").isValid());
}

TEST_F(ShapedFolderTest, ABigFolderPublishesAfterItsFortyEighthAnswerAndAtTheEnd) {
  struct Case {
    int here;
    std::vector<size_t> publishedSizes;
  };
  const Case cases[] = {{47, {47}}, {48, {48, 48}}, {60, {48, 60}}};
  uint64_t folderID = 100;
  for (const Case& c : cases) {
    published.clear();
    RecordingProvider provider;
    ShapedFolder folder(nullptr, held());
    watch(folder);
    folder.show(page("D1", ++folderID, items(c.here, 0)), provider.previews());
    while (provider.open() > 0) provider.answer(provider.oldest(), still(1));
    std::vector<size_t> sizes;
    for (const MWShapes& s : published) sizes.push_back(s.size());
    EXPECT_EQ(sizes, c.publishedSizes) << c.here;
    if (c.here == 48) {
      EXPECT_EQ(published.front(), published.back());
    }
  }
}

TEST_F(ShapedFolderTest, TheGuessesAreReportedOncePerFolder) {
  struct Case {
    std::string drive;
    uint64_t folder;
    int here, cloud;
    std::vector<uint64_t> failing;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"D1", 7, 0, 10, {},
       {"pelkDrive[mosaic] default: mosaic: 10 of 10 shapes guessed in D1/7 (10 in the cloud, no dimensions on the "
        "wire; 0 unreadable headers); clips 16:9, stills 3:2"}},
      // Opened again in the same launch, still guessed: said once only.
      {"D1", 7, 0, 10, {}, {}},
      {"D2", 0, 3, 2, {2},
       {"pelkDrive[mosaic] default: mosaic: 3 of 5 shapes guessed in D2/0 (2 in the cloud, no dimensions on the "
        "wire; 1 unreadable headers); clips 16:9, stills 3:2"}},
      {"D3", 9, 3, 0, {}, {}},  // every shape found
      {"D4", 9, 0, 0, {}, {}},  // no pictures at all
  };
  for (const Case& c : cases) {
    LogLines log;
    published.clear();
    RecordingProvider provider;
    ShapedFolder folder(nullptr, held());
    watch(folder);
    folder.show(page(c.drive, c.folder, items(c.here, c.cloud)), provider.previews());
    while (provider.open() > 0) {
      const uint64_t id = provider.oldest();
      const bool fails = std::find(c.failing.begin(), c.failing.end(), id) != c.failing.end();
      provider.answer(id, fails ? std::nullopt : std::optional<MWShape>(still(id)));
    }
    EXPECT_EQ(provider.asked.size(), size_t(c.here)) << c.drive;
    ASSERT_EQ(published.size(), 1u) << c.drive;
    EXPECT_EQ(published[0].size(), size_t(c.here) - c.failing.size()) << c.drive;
    EXPECT_EQ(log.lines, c.lines) << c.drive;
  }
}

TEST_F(ShapedFolderTest, LeavingPublishesAndLogsNothing) {
  LogLines log;
  RecordingProvider provider;
  ShapedFolder folder(nullptr, held());
  watch(folder);
  folder.show(page("D5", 3, items(6, 2)), provider.previews());
  provider.answer(1, still(1));
  folder.leave();
  for (uint64_t id : {2, 3, 4}) provider.answer(id, still(id));
  EXPECT_EQ(provider.asked, (std::vector<uint64_t>{1, 2, 3, 4, 5}));  // nothing more is started
  provider.answer(5, still(5));
  EXPECT_TRUE(published.empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ShapedFolderTest, ANewTaskKeyGathersAgainAndTheOldAnswersAreDropped) {
  RecordingProvider provider;
  ShapedFolder folder(nullptr, held());
  watch(folder);
  std::vector<MWItem> listed = items(2, 1);
  folder.show(page("D6", 3, listed), provider.previews());
  provider.answer(1, still(1));
  provider.answer(2, still(2));
  ASSERT_EQ(published.size(), 1u);

  // The same key again changes nothing.
  folder.show(page("D6", 3, listed), provider.previews());
  EXPECT_EQ(provider.asked.size(), 2u);

  // The clip arrives on this device: a new key, all three asked again while the old shapes stay.
  listed[2].badge = Badge::keptOffline;
  EXPECT_NE(ShapedFolder::taskKey(page("D6", 3, listed), provider.previews()),
            ShapedFolder::taskKey(page("D6", 3, items(2, 1)), provider.previews()));
  folder.show(page("D6", 3, listed), provider.previews());
  EXPECT_EQ(provider.asked, (std::vector<uint64_t>{1, 2, 1, 2, 3}));
  EXPECT_EQ(folder.shapes().size(), 2u);
  // A new source restarts too; what the replaced gathering still gets is never shown.
  folder.show(page("D6", 3, listed), provider.previews("/mnt/Elsewhere/Film"));
  EXPECT_EQ(provider.asked, (std::vector<uint64_t>{1, 2, 1, 2, 3, 1, 2, 3}));
  for (uint64_t id : {1, 2, 3}) provider.answer(id, MWShape{9, std::nullopt});
  EXPECT_EQ(published.size(), 1u);
  EXPECT_EQ(folder.shapes().at(1), still(1));
  for (uint64_t id : {3, 2, 1}) provider.answer(id, still(id + 10));
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(folder.shapes(), (MWShapes{{1, still(11)}, {2, still(12)}, {3, still(13)}}));
}

TEST_F(ShapedFolderTest, TheFirstLookPublishesWhatCameInSinceTheStart) {
  struct Case {
    std::string name;
    std::vector<uint64_t> answeredBefore;  // of stills 1 to 5, before the first look ends
    std::vector<size_t> publishedSizes;    // once all five are answered
  };
  const Case cases[] = {
      {"some headers in", {2, 1}, {2, 5}},
      {"none in yet: nothing to publish", {}, {5}},
      {"all in: the end published them, the look adds nothing", {1, 2, 3, 4, 5}, {5}},
  };
  for (const Case& c : cases) {
    published.clear();
    firstLooks.clear();
    RecordingProvider provider;
    ShapedFolder folder(nullptr, held());
    watch(folder);
    folder.show(page("D8", 4, items(5, 0)), provider.previews());
    for (uint64_t id : c.answeredBefore) provider.answer(id, still(id));
    ASSERT_EQ(firstLooks.size(), 1u) << c.name;
    firstLooks[0]();
    while (provider.open() > 0) provider.answer(provider.oldest(), still(provider.oldest()));
    std::vector<size_t> sizes;
    for (const MWShapes& s : published) sizes.push_back(s.size());
    EXPECT_EQ(sizes, c.publishedSizes) << c.name;
    EXPECT_EQ(folder.shapes().size(), 5u) << c.name;
  }
  // A look that ends after the folder was left shows nothing of it.
  published.clear();
  firstLooks.clear();
  RecordingProvider provider;
  ShapedFolder folder(nullptr, held());
  watch(folder);
  folder.show(page("D8", 5, items(3, 0)), provider.previews());
  provider.answer(1, still(1));
  folder.leave();
  firstLooks.at(0)();
  EXPECT_TRUE(published.empty());
}

TEST_F(ShapedFolderTest, AFolderShownAnewSettlesAtItsShapesItsFortyEighthAnswerOrItsFirstLook) {
  struct Case {
    std::string name;
    int here;
    size_t answeredFirst;  // answered in page order before the first look may end
    bool lookEnds;
    bool settledAtShow;
    size_t shapesWhenSettled;
  };
  const Case cases[] = {
      {"no picture here to ask about", 0, 0, false, true, 0},
      {"every header in before the look", 3, 3, false, false, 3},
      {"a header slow: the look ends with what came", 3, 1, true, false, 1},
      {"nothing in when the look ends", 3, 0, true, false, 0},
      {"a big folder at its 48th answer", 60, 48, false, false, 48},
  };
  uint64_t folderID = 200;
  for (const Case& c : cases) {
    firstLooks.clear();
    RecordingProvider provider;
    ShapedFolder folder(nullptr, held());
    const MWPage shown = page("D11", ++folderID, items(c.here, 2));
    std::vector<size_t> settledWith;  // the shapes drawn when it settled, once each time
    QObject::connect(&folder, &ShapedFolder::settledChanged, &folder, [&] {
      if (folder.settled(shown)) settledWith.push_back(folder.shapes().size());
    });
    folder.show(shown, provider.previews());
    EXPECT_EQ(folder.settled(shown), c.settledAtShow) << c.name;
    for (size_t i = 0; i < c.answeredFirst; ++i) {
      EXPECT_FALSE(folder.settled(shown)) << c.name << " after " << i << " answers";
      provider.answer(provider.oldest(), still(1));
    }
    if (c.lookEnds) {
      ASSERT_EQ(firstLooks.size(), 1u) << c.name;
      firstLooks[0]();
    }
    EXPECT_TRUE(folder.settled(shown)) << c.name;
    // What comes after keeps it settled.
    while (provider.open() > 0) provider.answer(provider.oldest(), still(2));
    for (auto& look : firstLooks) look();
    EXPECT_EQ(settledWith, std::vector<size_t>{c.shapesWhenSettled}) << c.name;
    EXPECT_TRUE(folder.settled(shown)) << c.name;
  }
}

TEST_F(ShapedFolderTest, ARestartKeepsTheFolderSettledWhileAnotherFolderOrAReturnWaitsAgain) {
  RecordingProvider provider;
  ShapedFolder folder(nullptr, held());
  std::vector<MWItem> listed = items(2, 1);
  const MWPage first = page("D12", 3, listed);
  folder.show(first, provider.previews());
  provider.answer(1, still(1));
  provider.answer(2, still(2));
  ASSERT_TRUE(folder.settled(first));

  // The clip arrives on this device: gathered again, the layout on screen stays.
  listed[2].badge = Badge::keptOffline;
  const MWPage arrived = page("D12", 3, listed);
  folder.show(arrived, provider.previews());
  EXPECT_EQ(provider.open(), 3u);
  EXPECT_TRUE(folder.settled(arrived));

  // Another folder waits for its own shapes; the one before is no longer the one shown.
  const MWPage other = page("D12", 4, items(2, 0));
  folder.show(other, provider.previews());
  EXPECT_FALSE(folder.settled(other));
  EXPECT_FALSE(folder.settled(arrived));
  // A look of the gathering it replaced settles nothing.
  firstLooks.at(1)();
  EXPECT_FALSE(folder.settled(other));
  firstLooks.at(2)();
  EXPECT_TRUE(folder.settled(other));

  // Left and shown again, a folder waits again for what its headers give.
  folder.leave();
  EXPECT_FALSE(folder.settled(other));
  folder.show(other, provider.previews());
  EXPECT_FALSE(folder.settled(other));
}

// Probes of the program's cache: stills answer from their "header" at once, a clip's probe waits
// until the test lets it end and then fails, as an unreadable clip does on every reopen.
class GatedProbes {
 public:
  MWShapeCache::Probes probes() {
    auto still = [this](const std::string& path) -> std::optional<MWShape> {
      std::lock_guard hold(lock_);
      asked_.push_back(path);
      return MWShape{1.25, std::nullopt};
    };
    auto clip = [this](const std::string& path) -> std::optional<MWShape> {
      std::unique_lock hold(lock_);
      asked_.push_back(path);
      opened_.wait(hold, [&] { return clipsLet_ > 0 || allLet_; });
      if (clipsLet_ > 0) --clipsLet_;
      return std::nullopt;
    };
    return {still, clip};
  }
  void letAClipEnd() {
    std::lock_guard hold(lock_);
    ++clipsLet_;
    opened_.notify_all();
  }
  // Every clip waiting or still to come ends: a failed test does not leave the cache waiting on one.
  void letAllEnd() {
    std::lock_guard hold(lock_);
    allLet_ = true;
    opened_.notify_all();
  }
  std::vector<std::string> asked() const {
    std::lock_guard hold(lock_);
    return asked_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable opened_;
  int clipsLet_ = 0;
  bool allLet_ = false;
  std::vector<std::string> asked_;
};

// The previews' provider over a cache, keyed as the browser keys it (drive, item, size, time).
MWPreviews cachedPreviews(MWShapeCache& cache) {
  MWPreviews p = MWPreviews::none();
  p.source = "/mnt/Studio/Film";
  p.shape = [&cache](const MWItem& item) {
    return cache.shape("/mnt/Studio/Film/" + item.name, "D9/" + std::to_string(item.id) + "/0/0.0", kindOf(item));
  };
  return p;
}

TEST_F(ShapedFolderTest, AReopenDrawsAtOnceFromTheCacheWhileAFailingClipIsProbedAgain) {
  GatedProbes probes;
  MWShapeCache cache(probes.probes());
  // Goes before the cache, whose end waits for its probes.
  const std::unique_ptr<GatedProbes, void (*)(GatedProbes*)> release(&probes, [](GatedProbes* p) { p->letAllEnd(); });
  std::vector<MWItem> listed = items(3, 0);
  MWItem clip = fileItem(20, "Broken.mov", Badge::keptOffline);
  listed.insert(listed.begin(), clip);
  const MWPage shown = page("D9", 6, listed);
  {
    ShapedFolder first(nullptr, held());
    watch(first);
    first.show(shown, cachedPreviews(cache));
    ASSERT_TRUE(spinUntil([&] { return probes.asked().size() == 4; }));
    probes.letAClipEnd();
    ASSERT_TRUE(spinUntil([&] { return !published.empty() && published.back().size() == 3; }));
  }
  published.clear();
  ShapedFolder again(nullptr, held());
  watch(again);
  again.show(shown, cachedPreviews(cache));
  // Before show returns, the layout has the stills' shapes; only the clip is read again.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0], (MWShapes{{1, {1.25, std::nullopt}}, {2, {1.25, std::nullopt}}, {3, {1.25, std::nullopt}}}));
  ASSERT_TRUE(spinUntil([&] { return probes.asked().size() == 5; }));
  EXPECT_EQ(probes.asked().back(), "/mnt/Studio/Film/Broken.mov");
  probes.letAClipEnd();
  ASSERT_TRUE(spinUntil([&] { return published.size() == 2; }));
  EXPECT_EQ(published[1], published[0]);
}

TEST_F(ShapedFolderTest, AProviderThatAnswersAtOnceGivesTheFirstLayoutItsShapes) {
  MWPreviews previews = MWPreviews::none();
  previews.source = "/mnt/Studio/Film";
  previews.shape = [](const MWItem& item) {
    return QtFuture::makeReadyFuture(std::optional<MWShape>(still(item.id)));
  };
  ShapedFolder folder(nullptr, held());
  watch(folder);
  folder.show(page("D10", 2, items(6, 2)), previews);
  EXPECT_TRUE(folder.settled(page("D10", 2, items(6, 2))));
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].size(), 6u);
  EXPECT_EQ(published[0].at(4), still(4));
}

TEST(ShapedFolderKeys, FolderAndTaskKeys) {
  RecordingProvider provider;
  MWPage top = page("D1", 0, items(2, 3));
  EXPECT_EQ(ShapedFolder::folderKey(top), "D1/0");
  EXPECT_EQ(ShapedFolder::taskKey(top, provider.previews()), "D1/0/7/4//mnt/Studio/Film");
  MWPage nested = page("D1", 0, {});
  nested.trail = {{5, "Film"}, {12, "Day 1"}};
  EXPECT_EQ(ShapedFolder::folderKey(nested), "D1/12");
  MWPage driveless;
  EXPECT_EQ(ShapedFolder::taskKey(driveless, MWPreviews::none()), "-/0/0/0/");
}

}  // namespace
}  // namespace pelk::app::views
