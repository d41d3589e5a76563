/*
 * Runs the cache against stub probes that log the paths they receive, so a hit and a probe differ
 * in the log as well as in the answer. Each test builds its recorder before its cache: locals go
 * in reverse order, so the cache waits for its pool while the recorder its probes point to still
 * exists.
 */
#include "app/views/mosaic/mw_shape_cache.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace pelk::app::views {
namespace {

// Probes that answer from a table and note every path they are asked for.
class RecordingProbes {
 public:
  // Probes append from pool threads while the test thread reads, so both sides take the lock, and
  // the log is returned as a copy.
  std::vector<std::string> asked() const {
    std::lock_guard hold(lock_);
    return asked_;
  }
  MWShapeCache::Probes probes() {
    auto probe = [this](const std::string& path) -> std::optional<MWShape> {
      std::lock_guard hold(lock_);
      asked_.push_back(path);
      if (path.ends_with("broken.jpg")) return std::nullopt;
      if (path.ends_with(".mov")) return MWShape{0.5625, 65.0};
      return MWShape{0.75, std::nullopt};
    };
    return {probe, probe};
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> asked_;
};

// Blocks until the future is finished. The log entry and any cache insert come before that, so
// both can be checked straight afterwards.
std::optional<MWShape> answer(QFuture<std::optional<MWShape>> future) {
  future.waitForFinished();
  return future.result();
}

TEST(MWShapeCache, AShapeIsProbedOnceAndAFailureEveryTime) {
  RecordingProbes recording;
  MWShapeCache cache(recording.probes());
  struct Case {
    std::string path, key;
    MWKind kind;
    std::optional<MWShape> shape;
    std::vector<std::string> askedAfter;
  };
  // The rows run in order on one cache, and askedAfter is the whole log so far: the second row
  // repeats the first row's list because it is a hit.
  const Case cases[] = {
      {"/d/IMG.jpg", "D/1/10/1.0", MWKind::still, MWShape{0.75, std::nullopt}, {"/d/IMG.jpg"}},
      {"/d/IMG.jpg", "D/1/10/1.0", MWKind::still, MWShape{0.75, std::nullopt}, {"/d/IMG.jpg"}},
      {"/d/Intro.mov", "D/2/10/1.0", MWKind::video, MWShape{0.5625, 65.0}, {"/d/IMG.jpg", "/d/Intro.mov"}},
      {"/d/broken.jpg", "D/3/10/1.0", MWKind::still, std::nullopt, {"/d/IMG.jpg", "/d/Intro.mov", "/d/broken.jpg"}},
      {"/d/broken.jpg", "D/3/10/1.0", MWKind::still, std::nullopt,
       {"/d/IMG.jpg", "/d/Intro.mov", "/d/broken.jpg", "/d/broken.jpg"}},
      // The same file changed: a new key, probed again.
      {"/d/IMG.jpg", "D/1/11/2.0", MWKind::still, MWShape{0.75, std::nullopt},
       {"/d/IMG.jpg", "/d/Intro.mov", "/d/broken.jpg", "/d/broken.jpg", "/d/IMG.jpg"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(cache.shape(c.path, c.key, c.kind)), c.shape) << c.key;
    EXPECT_EQ(recording.asked(), c.askedAfter) << c.key;
  }
  EXPECT_EQ(cache.cached("D/2/10/1.0"), (MWShape{0.5625, 65.0}));
  EXPECT_EQ(cache.cached("D/3/10/1.0"), std::nullopt);
}

TEST(MWShapeCache, AHitAnswersAtOnce) {
  RecordingProbes recording;
  MWShapeCache cache(recording.probes());
  answer(cache.shape("/d/IMG.jpg", "k", MWKind::still));
  // Only the key matches: a lookup that minded the path would probe and add /elsewhere/IMG.jpg to
  // the log.
  QFuture<std::optional<MWShape>> hit = cache.shape("/elsewhere/IMG.jpg", "k", MWKind::still);
  ASSERT_TRUE(hit.isFinished());
  EXPECT_EQ(hit.result(), (MWShape{0.75, std::nullopt}));
  EXPECT_EQ(recording.asked(), std::vector<std::string>{"/d/IMG.jpg"});
}

TEST(MWShapeCache, OtherKindsAreNeverProbed) {
  RecordingProbes recording;
  MWShapeCache cache(recording.probes());
  for (MWKind kind : {MWKind::folder, MWKind::audio, MWKind::project, MWKind::timeline, MWKind::spreadsheet,
                      MWKind::document, MWKind::other}) {
    QFuture<std::optional<MWShape>> none = cache.shape("/d/Script.pdf", "D/9/1/0.0", kind);
    // Finished without a wait, since these kinds start no pool task.
    ASSERT_TRUE(none.isFinished());
    EXPECT_EQ(none.result(), std::nullopt);
  }
  EXPECT_TRUE(recording.asked().empty());
  EXPECT_EQ(cache.cached("D/9/1/0.0"), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
