// The landing of saves against the built daemon: a daemon that is down is waited out with
// doubling retries while the board says so, and the save lands whole once it is back; a lost
// answer is asked again at its base without flag bit 0, then as an ordinary save, so it never
// lands twice; a file gone from the drive for good gets its save kept aside; reads come from a
// save still landing; a second save of a file waits for the first and builds on its version,
// which its intent names before the first's copy and intent go; a stopped landing ends at once;
// and a landing whose task went without an end still tells its waiters.
#include "smb/adapter/landing/start_landing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <fmt/format.h>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/intent_text.h"
#include "smb/adapter/board/board_row.h"
#include "smb/adapter/landing/landing_fixture.h"
#include "smb/adapter/landing/landing_reader.h"
#include "smb/adapter/landing/landing_task.h"
#include "smb/adapter/landing/registry.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;

constexpr uint8_t kOpCommit = 14;
constexpr uint8_t kOpPurge = 28;

// Where the manual clock stands, as an offset from its start.
std::chrono::nanoseconds since_start(const ManualTimerClock& clock) {
  return std::chrono::nanoseconds(clock.now() - ManualTimerClock::kStart);
}

std::vector<std::string> lines_starting(const pelk::testing::StderrCapture& err, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& line : err.lines()) {
    if (line.starts_with(head)) out.push_back(line);
  }
  return out;
}

// Waits until the landing has said its n-th retry, then until it waits for `at`. The link's own
// exchanges set alarms on the same clock (a tick a second while one is out), so the alarm alone
// does not tell the landing's wait; the retry line comes just before it.
bool await_retry(const pelk::testing::StderrCapture& err, size_t n, const ManualTimerClock& clock,
                 std::chrono::nanoseconds at) {
  return pelk::testing::eventually([&] { return err.count("and it is tried again in ") >= n; }) &&
         clock.await_alarm(at);
}

bool nothing_left_in(const std::string& folder) {
  return with_extension(folder, {".part", ".land", ".landing"}).empty();
}

TEST_F(LandingServed, ADaemonThatIsDownIsWaitedOutAndTheSaveLandsWholeOnceItIsBack) {
  constexpr uint64_t kSize = 200 * kMiB;
  constexpr uint64_t kContentTime = 1'700'000'000'123;
  const auto [id, base] = make_item("big.bin");
  auto scratch = safe_copy("big.bin", id, base, 1, kSize);
  ASSERT_NE(scratch, nullptr);
  const std::string path = scratch->path();
  ASSERT_TRUE(exists(intent_path(path)));
  served.kill();

  pelk::testing::StderrCapture err;
  auto landing = start_landing(parts, std::move(scratch), OpenMark(opens, id, kOpenWrite));
  EXPECT_EQ(parts.link->landing(id), landing);
  EXPECT_EQ(landing->size(), kSize);

  const std::vector<int> waits = {1, 2, 4, 8, 16, 32, 60, 60};
  std::chrono::seconds at{0};
  for (size_t i = 0; i < waits.size(); ++i) {
    at += std::chrono::seconds(waits[i]);
    ASSERT_TRUE(await_retry(err, i + 1, *clock, at)) << "retry " << i << " waits until " << at.count() << " s";
    EXPECT_EQ(row_of(id), std::make_pair(std::string("waiting"), std::string(kDaemonNotAnswering)));
    if (i + 1 < waits.size()) clock->advance_to(at);
  }
  const auto retries = lines_starting(err, "pelkos-smb: the save of big.bin: it has not landed on the drive (");
  ASSERT_EQ(retries.size(), waits.size()) << err.text();
  for (size_t i = 0; i < waits.size(); ++i) {
    EXPECT_TRUE(retries[i].ends_with(fmt::format(
        "); its bytes are safe on this Mac at {} and it is tried again in {} s", path, waits[i])))
        << retries[i];
  }
  EXPECT_TRUE(exists(path) && exists(intent_path(path)));

  // A time a client set after the file closed is applied once the save has landed.
  landing->set_pending_content_time(kContentTime);
  auto restarted = served.start();
  ASSERT_TRUE(restarted.ok()) << restarted.error();
  clock->advance_to(at);
  const std::optional<uint64_t> landed = over(landing);
  ASSERT_TRUE(landed.has_value()) << err.text();
  EXPECT_NE(*landed, base);
  auto item = runner.run(direct->metadata(id));
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->version, *landed);
  EXPECT_EQ(item->mtime, kContentTime);
  expect_drive_holds(id, 1, kSize);

  EXPECT_EQ(rows(), 0u);
  EXPECT_EQ(parts.link->landing(id), nullptr);
  EXPECT_TRUE(eventually([&] { return nothing_left_in(folder) && open_mode(id) == 0; }))
      << ::testing::PrintToString(names_in(folder));
  EXPECT_TRUE(with_extension(folder + "/recovery", {".part"}).empty());
  EXPECT_EQ(drive_names(), std::vector<std::string>{"big.bin"});
}

TEST_F(LandingServed, ALostAnswerIsAskedAgainAtItsBaseThenAsAnOrdinarySave) {
  struct Case {
    std::string name;
    bool saved_elsewhere;  // another save came between the lost answer and the asking again
  };
  const Case cases[] = {{"same.bin", false}, {"other.bin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto proxy = FaultProxy::start(served.home() + "/proxy-" + c.name + ".sock", served.drive_socket());
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    CommitRelay relay(served.home() + "/relay-" + c.name + ".sock", (*proxy)->path());
    (*proxy)->set(kOpCommit, FaultProxy::Fault::DropReply);
    link_through(relay.path());
    const auto [id, base] = make_item(c.name);
    auto scratch = safe_copy(c.name, id, base, 2, 4 * kMiB);
    ASSERT_NE(scratch, nullptr);
    const std::string path = scratch->path();
    const auto t0 = since_start(*clock);

    pelk::testing::StderrCapture err;
    auto landing = start_landing(parts, std::move(scratch), std::nullopt);
    ASSERT_TRUE(await_retry(err, 1, *clock, t0 + 1s)) << err.text();
    // The daemon installed the save; only its answer was lost.
    EXPECT_EQ((*proxy)->answered(kOpCommit), 1u);
    const uint64_t first = version_of(id);
    EXPECT_NE(first, base);
    EXPECT_EQ(row_of(id), std::make_pair(std::string("unsure"), std::string(kAnswerLost)));
    auto intent = platform::read_file(intent_path(path));
    ASSERT_TRUE(intent.ok());
    EXPECT_TRUE(intent->ends_with(service::stage_files::kUnknownLine)) << *intent;
    EXPECT_EQ(err.count(fmt::format("pelkos-smb: the outcome of committing {} is UNKNOWN (", c.name)), 1u)
        << err.text();
    const auto unsure = lines_starting(err, fmt::format("pelkos-smb: the save of {}: whether it landed is UNKNOWN (",
                                                        c.name));
    ASSERT_EQ(unsure.size(), 1u) << err.text();
    EXPECT_TRUE(unsure[0].ends_with(fmt::format(
        "); its copy is safe on this Mac and the drive is asked again, at the version it started from, so it cannot "
        "land twice; its bytes are safe on this Mac at {} and it is tried again in 1 s",
        path)))
        << unsure[0];

    (*proxy)->clear(kOpCommit);
    uint64_t elsewhere = 0;
    if (c.saved_elsewhere) elsewhere = save_elsewhere(id, first, 3, 3 * kMiB);
    const uint64_t holds = c.saved_elsewhere ? elsewhere : first;
    clock->advance_to(t0 + 1s);
    // The clock stays where it is from here: the third commit follows the refusal at once.
    const std::optional<uint64_t> outcome = over(landing);

    const std::vector<CommitSeen> commits = relay.commits();
    ASSERT_EQ(commits.size(), 3u) << err.text();
    for (const CommitSeen& commit : commits) {
      EXPECT_EQ(commit.id, id);
      EXPECT_EQ(commit.base, base) << "every commit starts from the version the save started from";
      EXPECT_EQ(commit.path, path);
    }
    EXPECT_EQ(commits[0].flags, 0x0F);
    EXPECT_FALSE(commits[0].status.has_value());
    EXPECT_EQ(commits[1].flags, 0x0E) << "asked again without leave to keep a conflict copy";
    EXPECT_EQ(commits[1].status, 0xFE);
    EXPECT_EQ(commits[2].flags, 0x0F);
    EXPECT_EQ(err.count(fmt::format("pelkos-smb: the save of {} whose answer was lost was refused when asked again (",
                                    c.name)),
              1u)
        << err.text();
    EXPECT_EQ(err.count(fmt::format("; the drive holds {} bytes at version {}); asked again as an ordinary save: if "
                                    "the drive already holds these bytes it is answered as landed, otherwise it is "
                                    "kept beside the file as a conflict copy",
                                    c.saved_elsewhere ? 3 * kMiB : 4 * kMiB, holds)),
              1u)
        << err.text();

    EXPECT_EQ(version_of(id), holds) << "the drive got no version from the asking again";
    std::vector<std::string> of_case;
    for (const std::string& name : drive_names()) {
      if (name.find(c.name.substr(0, c.name.size() - 4)) != std::string::npos) of_case.push_back(name);
    }
    if (!c.saved_elsewhere) {
      EXPECT_EQ(outcome, first);
      EXPECT_EQ(commits[2].status, wire::kSuccess);
      EXPECT_EQ(commits[2].version, first);
      EXPECT_EQ(of_case, std::vector<std::string>{c.name}) << "no conflict copy";
      expect_drive_holds(id, 2, 4 * kMiB);
    } else {
      EXPECT_EQ(outcome, std::nullopt);
      EXPECT_EQ(commits[2].status, 0xFB);
      EXPECT_EQ(of_case.size(), 2u) << "the save is kept beside the file";
      EXPECT_EQ(err.count(fmt::format("pelkos-smb: {} was saved by someone else first; this save was KEPT (", c.name)),
                1u)
          << err.text();
      EXPECT_TRUE(seen->kept_notice(0, c.name).has_value());
      expect_drive_holds(id, 3, 3 * kMiB);
    }
    EXPECT_FALSE(row_of(id).has_value());
    EXPECT_TRUE(eventually([&] { return nothing_left_in(folder); })) << ::testing::PrintToString(names_in(folder));
    EXPECT_TRUE(with_extension(folder + "/recovery", {".part"}).empty());
    link_through(served.drive_socket());
  }
}

TEST_F(LandingServed, ASaveWhoseFileWasPurgedFromTheDriveIsKeptAsideUntilThePersonRemovesIt) {
  parts.board = Board::make(support.join("ticking"), runtime.get_executor(), clock);
  auto proxy = FaultProxy::start(served.home() + "/proxy.sock", served.drive_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  ASSERT_TRUE((*proxy)->refuse_connections(true).ok());
  link_through((*proxy)->path());
  const auto [id, base] = make_item("gone.txt");
  auto scratch = safe_copy("gone.txt", id, base, 4, kMiB);
  ASSERT_NE(scratch, nullptr);
  const auto t0 = since_start(*clock);

  pelk::testing::StderrCapture err;
  auto landing = start_landing(parts, std::move(scratch), OpenMark(opens, id, kOpenWrite));
  ASSERT_TRUE(await_retry(err, 1, *clock, t0 + 1s)) << err.text();
  EXPECT_EQ(row_of(id), std::make_pair(std::string("waiting"), std::string(kDaemonNotAnswering)));

  // Deleted, and purged from the Trash, while the landing waits.
  ASSERT_TRUE(runner.run(direct->delete_item(id, 0, {})).ok());
  Bytes purge;
  wire::put_u64(purge, id);
  auto purged = pelk::testing::daemon_request(served.drive_socket(), kOpPurge, purge);
  ASSERT_TRUE(purged.ok() && purged->reply.kind == wire::kSuccess) << (purged.ok() ? purged->text() : purged.error());
  ASSERT_TRUE((*proxy)->refuse_connections(false).ok());
  clock->advance_to(t0 + 1s);
  EXPECT_EQ(over(landing), std::nullopt);

  EXPECT_EQ(lines_starting(err, fmt::format("pelkos-smb: the save of gone.txt was refused (")).size(), 1u)
      << err.text();
  EXPECT_EQ(err.count(fmt::format("), and the drive has no file {} at all (", id)), 1u) << err.text();
  const auto kept_lines = lines_starting(err, "pelkos-smb: KEPT the save of gone.txt at ");
  ASSERT_EQ(kept_lines.size(), 1u) << err.text();
  const auto kept_parts = with_extension(folder + "/recovery", {".part"});
  ASSERT_EQ(kept_parts.size(), 1u);
  const std::string kept = folder + "/recovery/" + *kept_parts.begin();
  EXPECT_EQ(kept_lines[0], fmt::format("pelkos-smb: KEPT the save of gone.txt at {}: the drive has no file {} to land "
                                       "it on, so it is never tried again; the app lists it for the person",
                                       kept, id));
  EXPECT_TRUE(*platform::read_file(kept) == std::string(reinterpret_cast<const char*>(pattern(4, 0, kMiB).data()),
                                                         kMiB));
  auto note = platform::read_file(std::filesystem::path(kept).replace_extension(".txt").string());
  ASSERT_TRUE(note.ok());
  EXPECT_NE(note->find(nowhere_to_land_paragraph(id)), std::string::npos) << *note;
  EXPECT_FALSE(row_of(id).has_value()) << "the landing's row is gone";
  EXPECT_EQ(row_of(id, true), std::make_pair(std::string("kept"), kept));
  EXPECT_TRUE(eventually([&] { return nothing_left_in(folder) && open_mode(id) == 0; }))
      << ::testing::PrintToString(names_in(folder));

  // The person removes the kept copy: the row goes at the board's next pass, 2 s on.
  ASSERT_EQ(::unlink(kept.c_str()), 0);
  EXPECT_TRUE(row_of(id, true).has_value());
  clock->advance(2s);
  EXPECT_TRUE(eventually([&] { return rows() == 0; }));
}

TEST_F(LandingServed, WhileTheDaemonIsDownReadsComeFromTheSaveAndASecondSaveWaitsToBuildOnIt) {
  const auto [id, base] = make_item("notes.txt");
  auto first = safe_copy("notes.txt", id, base, 5, 3 * kMiB);
  ASSERT_NE(first, nullptr);
  const auto t0 = since_start(*clock);
  served.kill();

  pelk::testing::StderrCapture err;
  auto first_landing = start_landing(parts, std::move(first), OpenMark(opens, id, kOpenWrite));
  ASSERT_TRUE(await_retry(err, 1, *clock, t0 + 1s)) << err.text();

  const int64_t began = clock->now();
  clock->advance(250ms);
  auto reader = landing_reader(*parts.link, Item{"notes.txt", id, 0, base, 0, 0}, began);
  ASSERT_TRUE(reader->is_set());
  Bytes read(3 * kMiB + 10);
  auto got = platform::pread_full(reader->get()->get(), read.data(), read.size(), 0, "landing");
  ASSERT_TRUE(got.ok());
  read.resize(*got);
  EXPECT_TRUE(read == pattern(5, 0, 3 * kMiB));
  EXPECT_EQ(err.count("pelkos-smb: opened notes.txt while its save lands, in 250 ms"), 1u) << err.text();
  EXPECT_FALSE(landing_reader(*parts.link, Item{"other.txt", id + 1000, 0, 0, 0, 0}, began)->is_set());

  // A second save of the file, opened while the first still lands.
  auto second = safe_copy("notes.txt", id, base, 6, 2 * kMiB);
  ASSERT_NE(second, nullptr);
  second->earlier_landing = first_landing;
  auto second_landing = start_landing(parts, std::move(second), OpenMark(opens, id, kOpenWrite));
  EXPECT_EQ(parts.link->landing(id), second_landing) << "the newest save is the file's current landing";
  EXPECT_EQ((*parts.link->landings().lock())[id].size(), 2u);

  auto restarted = served.start();
  ASSERT_TRUE(restarted.ok()) << restarted.error();
  clock->advance_to(t0 + 1s);
  const std::optional<uint64_t> v1 = over(first_landing);
  const std::optional<uint64_t> v2 = over(second_landing);
  ASSERT_TRUE(v1.has_value() && v2.has_value()) << err.text();
  EXPECT_NE(*v1, *v2);
  EXPECT_EQ(version_of(id), *v2);
  // Committed against the version the first made: no conflict copy, the second's bytes current.
  EXPECT_EQ(drive_names(), std::vector<std::string>{"notes.txt"});
  expect_drive_holds(id, 6, 2 * kMiB);
  EXPECT_EQ(err.count("KEPT"), 0u) << err.text();
  EXPECT_TRUE(eventually([&] { return nothing_left_in(folder) && open_mode(id) == 0; }))
      << ::testing::PrintToString(names_in(folder));
}

// A save opened while an earlier save of the file still landed was made safe against the version
// the file had then. Once it builds on the earlier save's version, its intent names that version
// before the commit goes out: a run ending before the commit is answered resumes it from there,
// and against the old version the daemon would keep it beside the file as a conflict copy.
TEST_F(LandingServed, ASaveThatWaitedForTheEarlierOneRecordsTheVersionItBuildsOnBeforeItCommits) {
  auto proxy = FaultProxy::start(served.home() + "/proxy.sock", served.drive_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  link_through((*proxy)->path());
  const auto [id, base] = make_item("plan.txt");
  auto first = safe_copy("plan.txt", id, base, 7, kMiB);
  auto second = safe_copy("plan.txt", id, base, 8, kMiB);
  ASSERT_TRUE(first && second);
  const std::string second_intent = intent_path(second->path());
  auto first_landing = start_landing(parts, std::move(first), std::nullopt);
  const std::optional<uint64_t> landed = over(first_landing);
  ASSERT_TRUE(landed.has_value());

  // The daemon stops answering: the second save's commit fails before anything is written.
  ASSERT_TRUE((*proxy)->refuse_connections(true).ok());
  pelk::testing::StderrCapture err;
  const auto t0 = since_start(*clock);
  second->earlier_landing = first_landing;
  auto second_landing = start_landing(parts, std::move(second), std::nullopt);
  ASSERT_TRUE(await_retry(err, 1, *clock, t0 + 1s)) << err.text();
  auto text = platform::read_file(second_intent);
  ASSERT_TRUE(text.ok()) << text.error().text;
  auto intent = service::stage_files::parse_intent(*text);
  ASSERT_TRUE(intent.ok()) << intent.error();
  EXPECT_EQ(intent->version, *landed) << *text;

  ASSERT_TRUE((*proxy)->refuse_connections(false).ok());
  clock->advance_to(t0 + 1s);
  const std::optional<uint64_t> next = over(second_landing);
  ASSERT_TRUE(next.has_value()) << err.text();
  EXPECT_EQ(*next, *landed + 1);
  EXPECT_EQ(drive_names(), std::vector<std::string>{"plan.txt"});
  expect_drive_holds(id, 8, kMiB);
}

// A save opened while the earlier one still landed, and closed once that one had landed, names
// the earlier one's version in its intent from the first: a run ending before its landing starts
// finds no earlier save left to resume before it.
TEST_F(LandingServed, ASaveMadeSafeAfterTheEarlierOneLandedNamesThatVersionInItsIntent) {
  const auto [id, base] = make_item("plan.txt");
  auto first = safe_copy("plan.txt", id, base, 11, kMiB);
  auto second = copy_of("plan.txt", id, base, 12, kMiB);
  ASSERT_TRUE(first && second);
  auto first_landing = start_landing(parts, std::move(first), std::nullopt);
  second->earlier_landing = first_landing;
  const std::optional<uint64_t> landed = over(first_landing);
  ASSERT_TRUE(landed.has_value());

  ASSERT_TRUE(make_safe(*second, true).ok());
  auto text = platform::read_file(intent_path(second->path()));
  ASSERT_TRUE(text.ok()) << text.error().text;
  auto intent = service::stage_files::parse_intent(*text);
  ASSERT_TRUE(intent.ok()) << intent.error();
  EXPECT_EQ(intent->version, *landed) << *text;

  auto second_landing = start_landing(parts, std::move(second), std::nullopt);
  const std::optional<uint64_t> next = over(second_landing);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, *landed + 1);
  EXPECT_EQ(drive_names(), std::vector<std::string>{"plan.txt"});
  expect_drive_holds(id, 12, kMiB);
}

// Between the moment a save lands and the moment the next save of the file has recorded the
// version it builds on, a run that ends must find both saves on disk, so that the next start
// resumes them in order (the first is then answered as already on the drive). The first save's
// copy and intent therefore stay, held by the next save's landing, until that one let go of them.
TEST_F(LandingServed, ASaveThatLandedKeepsItsCopyAndIntentUntilTheNextSaveRecordedItsBase) {
  const auto [id, base] = make_item("plan.txt");
  auto first = safe_copy("plan.txt", id, base, 9, kMiB);
  auto second = safe_copy("plan.txt", id, base, 10, kMiB);
  ASSERT_TRUE(first && second);
  const std::string first_copy = first->path();
  auto first_landing = start_landing(parts, std::move(first), std::nullopt);
  second->earlier_landing = first_landing;
  // Registered as CLOSE registers it; its task has not run yet.
  auto second_landing = register_landing(parts, *second);
  const std::optional<uint64_t> landed = over(first_landing);
  ASSERT_TRUE(landed.has_value());
  EXPECT_TRUE(exists(first_copy));
  EXPECT_TRUE(exists(intent_path(first_copy)));

  asio::co_spawn(runtime, landing_task(parts, std::move(second), std::nullopt, second_landing), asio::detached);
  const std::optional<uint64_t> next = over(second_landing);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, *landed + 1);
  EXPECT_TRUE(eventually([&] { return nothing_left_in(folder); })) << ::testing::PrintToString(names_in(folder));
  EXPECT_EQ(drive_names(), std::vector<std::string>{"plan.txt"});
  expect_drive_holds(id, 10, kMiB);
}

TEST_F(LandingServed, AStoppedLandingEndsAtOnceWithoutAVersion) {
  const auto [id, base] = make_item("dropped.txt");
  auto scratch = safe_copy("dropped.txt", id, base, 7, kMiB);
  ASSERT_NE(scratch, nullptr);
  scratch->stager()->lock()->usable = true;
  const std::string path = scratch->path();
  const auto t0 = since_start(*clock);
  served.kill();

  pelk::testing::StderrCapture err;
  auto landing = start_landing(parts, std::move(scratch), OpenMark(opens, id, kOpenWrite));
  ASSERT_TRUE(await_retry(err, 1, *clock, t0 + 1s)) << err.text();
  landing->stop();
  EXPECT_FALSE(landing->staging()->lock()->usable) << "a stopped landing's staged prefix is not reused";
  // The clock does not move: the stop cut the wait short.
  EXPECT_EQ(over(landing), std::nullopt);
  EXPECT_EQ(parts.link->landing(id), nullptr);
  EXPECT_EQ(rows(), 0u);
  EXPECT_TRUE(eventually([&] { return nothing_left_in(folder) && open_mode(id) == 0; }))
      << ::testing::PrintToString(names_in(folder));
  EXPECT_TRUE(with_extension(folder + "/recovery", {".part"}).empty()) << "a stopped save is not parked";

  auto restarted = served.start();
  ASSERT_TRUE(restarted.ok()) << restarted.error();
  EXPECT_EQ(version_of(id), base);
}

TEST_F(LandingServed, ALandingWhoseTaskWentWithoutItsEndTellsItsWaitersItEndedWithoutAVersion) {
  const auto [id, base] = make_item("vanished.txt");
  auto scratch = safe_copy("vanished.txt", id, base, 8, kMiB);
  ASSERT_NE(scratch, nullptr);
  const std::string path = scratch->path();
  auto landing = register_landing(parts, *scratch);
  EXPECT_TRUE(scratch->stager()->lock()->closing);
  EXPECT_EQ(row_of(id), std::make_pair(std::string("finishing"), std::string()));
  {
    pelk::testing::StderrCapture err;
    // Made and dropped without ever running, as a runtime that goes drops its tasks.
    auto task = landing_task(parts, std::move(scratch), std::nullopt, landing);
  }
  EXPECT_EQ(over(landing), std::nullopt);
  // The copy is not lost: it stays with its intent for the next start.
  EXPECT_TRUE(exists(path) && exists(intent_path(path)));
  (void)deregister_landing(*parts.link, id, landing);
}

TEST_F(LandingServed, DeregisteringRemovesThatVeryLandingAndTakesItsContentTime) {
  auto first = std::make_shared<Landing>("/s/a.part", 1);
  auto second = std::make_shared<Landing>("/s/a.part", 1);
  auto other = std::make_shared<Landing>("/s/b.part", 2);
  {
    auto map = parts.link->landings().lock();
    (*map)[9] = {first, second};
    (*map)[10] = {other};
  }
  first->set_pending_content_time(111);
  first->set_pending_content_time(222);
  EXPECT_EQ(deregister_landing(*parts.link, 9, first), 222u);
  EXPECT_EQ(parts.link->landing(9), second) << "an equal landing is not this one";
  EXPECT_EQ(first->take_pending_content_time(), std::nullopt) << "taken once";
  EXPECT_EQ(deregister_landing(*parts.link, 9, second), std::nullopt);
  EXPECT_EQ(parts.link->landings().lock()->count(9), 0u) << "an empty list goes";
  EXPECT_EQ(parts.link->landing(10), other);
  (void)deregister_landing(*parts.link, 10, other);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
