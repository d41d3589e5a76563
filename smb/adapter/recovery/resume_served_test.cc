// Resumed saves land for real: an earlier run's intents and a save it parked without an answer
// are handed to their landings at stand-up, the built daemon ends up serving each copy's bytes,
// and nothing is left of them in the scratch folder or in the open-file reports.
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include "daemon/service/write/stage_files/intent_text.h"
#include "smb/adapter/recovery/recover_landings.h"
#include "smb/adapter/recovery/recovery_fixture.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_recovery;

class ResumeServed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = served.drive_id();
    folder = served.stage_dir() + "/" + drive.substr(drive.size() - 8);
    std::filesystem::create_directories(folder + "/recovery");
    cell->set(drive);
    direct = Daemon::make({served.drive_socket(), "work", nullptr, nullptr});
    parts = SaveParts{std::make_shared<ScratchPool>(folder, cell),
                      Daemon::make({served.drive_socket(), "work", nullptr, board}),
                      Opens::make(served.drive_socket(), std::nullopt), board, runtime.get_executor()};
  }

  void TearDown() override {
    // Every landing ends before the runtime goes, so no task is left waiting when it does.
    std::vector<uint64_t> files;
    {
      auto held = parts.link->landings().lock();
      for (const auto& [file, landings] : *held) files.push_back(file);
    }
    for (uint64_t file : files) (void)runner.run(parts.link->settle(file));
    runtime.stop();
    runtime.join();
  }

  // A file made on the drive and its content version.
  std::pair<uint64_t, uint64_t> make_item(const std::string& name) {
    auto made = runner.run(direct->create(0, false, name));
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return {0, 0};
    auto item = runner.run(direct->metadata(*made));
    EXPECT_TRUE(item.ok());
    return {*made, item.ok() ? item->version : 0};
  }

  // What the drive serves for the file.
  std::string drive_bytes(uint64_t id) {
    auto item = runner.run(direct->metadata(id));
    if (!item.ok()) return "<no item: " + item.error().io_text() + ">";
    auto read = runner.run(direct->read_at(id, 0, item->size, item->version));
    if (!read.ok()) return "<unreadable: " + read.error().io_text() + ">";
    return std::string(read->begin(), read->end());
  }

  testing::ServedDaemon served{PELKOS_DAEMON_PATH};
  pelk::testing::TempDir support{"support"};
  std::string drive;
  std::string folder;
  std::shared_ptr<SetOnce<std::string>> cell = std::make_shared<SetOnce<std::string>>();
  std::shared_ptr<Board> board = Board::make(support.join("landings"), std::nullopt);
  pelk::testing::LinkRunner runner;
  std::shared_ptr<Daemon> direct;
  asio::thread_pool runtime{2};
  SaveParts parts;
};

TEST_F(ResumeServed, ResumedSavesLandOnTheDriveAndLeaveNothingBehind) {
  const std::string earlier = std::to_string(ended_pid());
  const auto [letter, letter_base] = make_item("letter.txt");
  const auto [notes, notes_base] = make_item("notes.txt");
  const auto [sums, sums_base] = make_item("sums.txt");
  ASSERT_NE(letter, 0u);

  // Two saves an earlier run answered at CLOSE, one of them recording a staging session that this
  // daemon does not hold: the commit may offer to reuse it, and the whole copy still lands.
  write_file(folder + "/" + earlier + "-0.land", stage_files::intent_head(drive, letter, letter_base, 0, "letter.txt"));
  write_file(folder + "/" + earlier + "-0.part", "dear drive");
  write_file(folder + "/" + earlier + "-1.land",
             stage_files::intent_head(drive, notes, notes_base, 0, "notes.txt") + "session 5 4\n");
  write_file(folder + "/" + earlier + "-1.part", "remember the milk");
  // And one it parked when its commit got no answer.
  const std::string parked = folder + "/recovery/" + earlier + "-" + earlier + "-2-0";
  write_file(parked + ".part", "1 + 1 = 2");
  write_file(parked + ".txt", stage_files::parked_note(drive, sums, sums_base, 0, "sums.txt", true, "save for"));

  pelk::testing::StderrCapture err;
  EXPECT_EQ(recover_landings(parts), 3u);
  EXPECT_EQ(err.count("pelkos-smb: resuming the save of "), 3u) << err.text();

  EXPECT_TRUE(pelk::testing::eventually([&] { return parts.link->landings().lock()->empty(); })) << err.text();
  EXPECT_EQ(drive_bytes(letter), "dear drive");
  EXPECT_EQ(drive_bytes(notes), "remember the milk");
  EXPECT_EQ(drive_bytes(sums), "1 + 1 = 2");
  EXPECT_TRUE(pelk::testing::eventually([&] { return names_in(folder) == std::set<std::string>{"recovery"}; }))
      << err.text();
  EXPECT_TRUE(names_in(folder + "/recovery").empty());
  EXPECT_TRUE(pelk::testing::eventually([&] { return open_modes(*parts.opens).empty(); }));
  EXPECT_TRUE(parts.link->open_writers().lock()->empty());
}

}  // namespace
}  // namespace pelk::smb::adapter
