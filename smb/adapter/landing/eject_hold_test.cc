// The hold of a CLOSE that came while the drive's volume was being ejected, against the built
// daemon: only a fresh mark beside a copy that owes a save and has no intent holds it (a stale
// mark is removed); a share whose tree goes within the hold cuts the save off, parked, the drive
// unchanged, however many trees went; a hold that sees none lands the save; a save that cannot
// be made safe after the hold is parked and said.
#include "smb/adapter/landing/eject_hold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "smb/adapter/landing/landing_fixture.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;

constexpr int64_t kNow = 1'750'000'000'000;  // the wall clock the holds see, ms since 1970

std::string held_line(const std::string& name) {
  return fmt::format(
      "pelkos-smb: the CLOSE of {} came under an eject's mark; it is held until the eject's outcome is known", name);
}

std::string cut_off_line(const std::string& name) {
  return fmt::format("pelkos-smb: {} was cut off mid-write (its volume was ejected before it was finished): NOT saved; "
                     "the file stays its last saved version and the cut-off bytes are kept in recovery/",
                     name);
}

class EjectHold : public LandingServed {
 protected:
  std::string mark_path() const { return folder + "/.ejecting"; }
  // The application's mark, modified `age_ms` before kNow (a negative age lies in the future).
  void put_mark(int64_t age_ms) {
    const int fd = ::open(mark_path().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const int64_t at = kNow - age_ms;
    const struct timespec times[2] = {{at / 1000, (at % 1000) * 1'000'000}, {at / 1000, (at % 1000) * 1'000'000}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  bool hold(std::unique_ptr<Scratch>& scratch, std::optional<OpenMark>& mark) {
    return hold_close_under_eject_mark(parts, scratch, mark, [] { return kNow; });
  }
  void raise_tree_gone() {
    parts.link->tree_gone().modify([](uint64_t& count) { ++count; });
  }
  std::set<std::string> parked() { return with_extension(folder + "/recovery", {".part"}); }
};

TEST_F(EjectHold, OnlyAFreshMarkBesideASaveWithoutAnIntentHoldsTheClose) {
  struct Case {
    const char* name;
    std::optional<int64_t> mark_age_ms;  // none: no mark
    bool intent;
    bool held;
    bool mark_stays;
  };
  const Case cases[] = {
      {"four-seconds.txt", 4000, false, true, true},
      {"six-seconds.txt", 6000, false, false, false},
      {"future.txt", -30'000, false, true, true},
      {"no-mark.txt", std::nullopt, false, false, false},
      {"promised.txt", 4000, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)::unlink(mark_path().c_str());
    if (c.mark_age_ms) put_mark(*c.mark_age_ms);
    const auto [id, base] = make_item(c.name);
    std::unique_ptr<Scratch> scratch =
        c.intent ? safe_copy(c.name, id, base, 10, 4096) : copy_of(c.name, id, base, 10, 4096);
    ASSERT_NE(scratch, nullptr);
    std::optional<OpenMark> mark(OpenMark(opens, id, kOpenWrite));

    pelk::testing::StderrCapture err;
    const size_t parked_before = parked().size();
    EXPECT_EQ(hold(scratch, mark), c.held);
    EXPECT_EQ(exists(mark_path()), c.mark_stays);
    if (c.held) {
      EXPECT_EQ(scratch, nullptr);
      EXPECT_FALSE(mark.has_value());
      EXPECT_EQ(err.lines(), std::vector<std::string>{held_line(c.name)});
      // The eject goes through: the held save is parked.
      raise_tree_gone();
      EXPECT_TRUE(eventually([&] { return err.count(cut_off_line(c.name)) == 1 && parked().size() == parked_before + 1; }))
          << err.text();
    } else {
      EXPECT_NE(scratch, nullptr) << "the CLOSE goes on with its copy";
      EXPECT_TRUE(mark.has_value());
      EXPECT_TRUE(err.lines().empty()) << err.text();
      scratch->set_dirty(false);
    }
  }
}

TEST_F(EjectHold, ATreeThatGoesWithinTheHoldCutsTheSaveOffAndLeavesTheDriveAsItWas) {
  put_mark(1000);
  const auto [id, base] = make_item("cut.bin");
  auto scratch = copy_of("cut.bin", id, base, 11, 2 * kMiB);
  ASSERT_NE(scratch, nullptr);
  const std::string path = scratch->path();
  std::optional<OpenMark> mark(OpenMark(opens, id, kOpenWrite));
  const auto t0 = std::chrono::nanoseconds(clock->now() - ManualTimerClock::kStart);

  pelk::testing::StderrCapture err;
  ASSERT_TRUE(hold(scratch, mark));
  ASSERT_TRUE(clock->await_alarm(t0 + 2s));
  clock->advance(1s);
  // Two trees of the share end within the one hold: one change.
  raise_tree_gone();
  raise_tree_gone();
  ASSERT_TRUE(eventually([&] { return err.count(cut_off_line("cut.bin")) == 1 && !exists(path); })) << err.text();
  EXPECT_TRUE(eventually([&] { return open_mode(id) == 0; }));
  const auto kept = parked();
  ASSERT_EQ(kept.size(), 1u);
  auto bytes = platform::read_file(folder + "/recovery/" + *kept.begin());
  ASSERT_TRUE(bytes.ok());
  EXPECT_TRUE(Bytes(bytes->begin(), bytes->end()) == pattern(11, 0, 2 * kMiB));
  EXPECT_EQ(parts.link->landing(id), nullptr) << "no landing was started";
  EXPECT_EQ(version_of(id), base);
  EXPECT_EQ(err.count(cut_off_line("cut.bin")), 1u) << err.text();

  // A CLOSE held after those trees went is not cut off by them: with none going, it lands.
  put_mark(1000);
  auto again = copy_of("cut.bin", id, base, 12, 2 * kMiB);
  ASSERT_NE(again, nullptr);
  std::optional<OpenMark> again_mark(OpenMark(opens, id, kOpenWrite));
  const auto t1 = std::chrono::nanoseconds(clock->now() - ManualTimerClock::kStart);
  ASSERT_TRUE(hold(again, again_mark));
  ASSERT_TRUE(clock->await_alarm(t1 + 2s));
  clock->advance(2s);
  EXPECT_TRUE(eventually([&] { return version_of(id) != base && with_extension(folder, {".part", ".land"}).empty(); }))
      << err.text();
  expect_drive_holds(id, 12, 2 * kMiB);
  EXPECT_EQ(err.count(cut_off_line("cut.bin")), 1u) << err.text();
}

TEST_F(EjectHold, AHoldThatSeesNoTreeGoMakesTheSaveSafeAndLandsIt) {
  put_mark(4000);
  const auto [id, base] = make_item("kept-on.bin");
  auto scratch = copy_of("kept-on.bin", id, base, 13, 3 * kMiB);
  ASSERT_NE(scratch, nullptr);
  const std::string path = scratch->path();
  std::optional<OpenMark> mark(OpenMark(opens, id, kOpenWrite));
  const auto t0 = std::chrono::nanoseconds(clock->now() - ManualTimerClock::kStart);

  pelk::testing::StderrCapture err;
  ASSERT_TRUE(hold(scratch, mark));
  ASSERT_TRUE(clock->await_alarm(t0 + 2s));
  EXPECT_FALSE(exists(intent_path(path))) << "nothing is promised while the hold waits";
  clock->advance(2s);
  EXPECT_TRUE(eventually([&] { return version_of(id) != base && !exists(path) && !exists(intent_path(path)); }))
      << err.text();
  expect_drive_holds(id, 13, 3 * kMiB);
  EXPECT_TRUE(eventually([&] { return open_mode(id) == 0 && parts.link->landing(id) == nullptr; }));
  EXPECT_TRUE(parked().empty());
  EXPECT_EQ(err.count("cut off"), 0u) << err.text();
}

TEST_F(EjectHold, ASaveThatCannotBeMadeSafeAfterTheHoldIsParkedAndSaid) {
  put_mark(0);
  const auto [id, base] = make_item("unsafe.bin");
  auto scratch = copy_of("unsafe.bin", id, base, 14, kMiB);
  ASSERT_NE(scratch, nullptr);
  const std::string path = scratch->path();
  // The intent's temporary name is taken by a folder, so no intent can be written.
  ASSERT_EQ(::mkdir(intent_temporary_path(path).c_str(), 0700), 0);
  std::optional<OpenMark> mark(OpenMark(opens, id, kOpenWrite));
  const auto t0 = std::chrono::nanoseconds(clock->now() - ManualTimerClock::kStart);

  pelk::testing::StderrCapture err;
  ASSERT_TRUE(hold(scratch, mark));
  ASSERT_TRUE(clock->await_alarm(t0 + 2s));
  clock->advance(2s);
  const std::string head = "pelkos-smb: SAVE NOT SAFE: unsafe.bin could not be made safe on this Mac after its eject "
                           "was refused (";
  ASSERT_TRUE(eventually([&] { return err.count(head) == 1 && !exists(path); })) << err.text();
  for (const std::string& line : err.lines()) {
    if (line.starts_with(head)) {
      EXPECT_TRUE(line.ends_with("); it is kept in recovery/")) << line;
    }
  }
  EXPECT_EQ(parked().size(), 1u);
  EXPECT_EQ(parts.link->landing(id), nullptr);
  EXPECT_TRUE(eventually([&] { return open_mode(id) == 0; }));
  EXPECT_EQ(version_of(id), base);
  EXPECT_EQ(::rmdir(intent_temporary_path(path).c_str()), 0);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
