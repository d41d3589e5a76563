// A whole-file replacement stopped anywhere, by a crash at any step or a kill at any moment, leaves
// the old bytes or the new bytes under the file's name, never a mix, and nothing else a reader
// could take for the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "testing/crash.h"
#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

using testing::TempDir;

const std::string kOld(200 * 1024, 'o');
const std::string kNew(700 * 1024, 'N');  // eleven pieces: many places to stop in between

void check_left_whole(const TempDir& dir, const std::string& what) {
  auto got = read_file(dir.join("record"));
  ASSERT_TRUE(got) << what;
  EXPECT_TRUE(*got == kOld || *got == kNew) << what << ": " << got->size() << " bytes, a mix";
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string name = e.path().filename();
    EXPECT_TRUE(name == "record" || is_replace_temporary(name, "record")) << what << ": stray " << name;
  }
}

TEST(DurableReplaceCrash, EveryFaultPointLeavesOldOrNew) {
  TempDir probe_dir;
  probe_dir.write("record", kOld);
  auto points = testing::count_fault_points([&] { (void)replace_file(probe_dir.join("record"), kNew); });
  ASSERT_GE(points["replace_file.wrote"], 10u);
  ASSERT_EQ(points["replace_file.renamed"], 1u);

  std::mt19937_64 rng(20261215);
  std::vector<std::pair<std::string, uint64_t>> all;
  for (const auto& [name, n] : points)
    for (uint64_t hit = 1; hit <= n; ++hit) all.emplace_back(name, hit);

  // Every place once, then random ones with a random action, at least 50 runs in all.
  size_t runs = std::max<size_t>(all.size(), 50);
  for (size_t i = 0; i < runs; ++i) {
    auto [point, hit] = i < all.size() ? all[i] : all[rng() % all.size()];
    auto action = rng() % 2 ? fault::Action::kill : fault::Action::exit;
    TempDir dir;
    dir.write("record", kOld);
    auto end = testing::run_child([&] { (void)replace_file(dir.join("record"), kNew); },
                                  testing::FaultArm{point, hit, action});
    std::string what = point + " #" + std::to_string(hit);
    EXPECT_TRUE(end.crashed_at_fault()) << what << ": " << end.describe();
    check_left_whole(dir, what);
    // Until the rename the name holds the old bytes; from it on, the new.
    EXPECT_EQ(*read_file(dir.join("record")) == kNew, point == "replace_file.renamed") << what;
  }
}

TEST(DurableReplaceCrash, KilledAtRandomMomentsLeavesOldOrNew) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 30; ++i) {
    TempDir dir;
    dir.write("record", kOld);
    fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) {
        (void)replace_file(dir.join("record"), kNew);
        (void)replace_file(dir.join("record"), kOld);
      }
    }
    ::usleep(static_cast<useconds_t>(rng() % 20000));
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    check_left_whole(dir, "kill after a random delay, run " + std::to_string(i));
  }
}

}  // namespace
}  // namespace pelk::platform
