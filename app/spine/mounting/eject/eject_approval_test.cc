// The approval of the application's own unmounts: its lines, the mark and its removals, the
// dissenter's register and unregister, and the daemon's answer to op 31 through a stand-in.
#include "app/spine/mounting/eject/eject_approval.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/frame_peer.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

const std::string kVolume = "/Volumes/pelk/01hzx3q9k7abcdefghjkmnpqrs";

TEST(EjectApproval, TheLineSaysWhatTheDaemonStillOwes) {
  EXPECT_EQ(ejectApprovalLine(kVolume, std::vector<app::Saving>{}),
            kVolume + ": nothing staged and no commit in flight; approving the eject");
  // Only the number of pairs reaches the line, so the values inside them do not matter here.
  EXPECT_EQ(ejectApprovalLine(kVolume, std::vector<app::Saving>{{4, 100}, {9, 200}}),
            kVolume + ": approving the eject with 2 save(s) still owed; each lands from its copy on this device");
  EXPECT_EQ(ejectApprovalLine(kVolume, std::nullopt),
            kVolume + ": PELK Drive did not answer inside 250 ms; approving the eject");
  EXPECT_EQ(ejectMarkPath("/h/stage", kVolume), "/h/stage/jkmnpqrs/.ejecting");
  // The trailing slash is dropped, and a name shorter than eight characters is used whole.
  EXPECT_EQ(ejectMarkPath("/h/stage", "/Volumes/pelk/abc/"), "/h/stage/abc/.ejecting");
}

TEST(EjectApproval, TheMarkIsMadeInTheStageFolderAndRemovedAfterThreeOrTenSeconds) {
  pelk::testing::TempDir home{"mark"};
  const std::string stage = home.join("stage");
  const std::string mark = ejectMarkPath(stage, kVolume);
  std::vector<std::pair<int64_t, std::function<void()>>> later;
  // Keeps each piece of delayed work with its delay instead of sleeping, so the test can run the 3
  // and 10 second removals by hand.
  const After record = [&](int64_t ms, std::function<void()> work) { later.emplace_back(ms, std::move(work)); };
  desktop::testing::LogCapture log;
  const auto app_log = desktop::appLogger("eject");

  // No stage folder for the drive: nothing at all.
  markEjecting(mark, [] { return true; }, record, app_log);
  // An empty list shows that the early return came before either removal was scheduled.
  EXPECT_TRUE(later.empty());
  ASSERT_TRUE(platform::make_private_folder(stage).ok());
  ASSERT_TRUE(platform::make_private_folder(platform::folder_of(mark)).ok());

  // With the volume still mounted the first removal takes the mark and the second finds nothing;
  // with it gone the first leaves the mark and the second takes it.
  for (bool still_mounted : {true, false}) {
    later.clear();
    markEjecting(mark, [&] { return still_mounted; }, record, app_log);
    struct stat st {};
    ASSERT_EQ(::stat(mark.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].first, 3000);
    EXPECT_EQ(later[1].first, 10000);
    later[0].second();
    EXPECT_EQ(::access(mark.c_str(), F_OK) == 0, !still_mounted) << "at 3 s only a volume still mounted loses it";
    later[1].second();
    EXPECT_NE(::access(mark.c_str(), F_OK), 0) << "at 10 s it goes in any case";
  }
  // Neither the missing folder nor the two marks that were made left a line in the log.
  EXPECT_TRUE(log.lines().empty());
  // A mark that cannot be made is said, and the eject goes on.
  ASSERT_EQ(::mkdir(mark.c_str(), 0700), 0);
  later.clear();
  // The mark's name now belongs to a folder, which open refuses to open for writing, even for
  // root.
  markEjecting(mark, [] { return true; }, record, app_log);
  EXPECT_EQ(log.matching("could not mark " + mark + ": a Force Eject now may save a half-written file").size(), 1u);
  // The failed open does not stop the two removals from being scheduled.
  EXPECT_EQ(later.size(), 2u);
}

// Supplies a Config whose functions record what the dissenter does on its own thread. The test
// reads the lists without the lock because each call on the dissenter returns only after its work
// has run. It must outlive the dissenter, since the functions hold a pointer to it.
struct Recorded {
  std::mutex lock;
  std::vector<std::string> lines;
  std::vector<std::string> marked;
  std::vector<std::thread::id> threads;
  // Starts as a daemon that owes nothing, which is not the same as none, a daemon that did not
  // answer.
  std::optional<std::vector<app::Saving>> owed = std::vector<app::Saving>{};
  EjectDissenter::Config config() {
    EjectDissenter::Config c;
    // Two volumes, so that the registering line also shows its ", " separator.
    c.volumes = [] { return std::vector<std::string>{kVolume, "/run/user/0/gvfs/smb-share:port=14459,server=127.0.0.1"}; };
    c.saving = [this] {
      std::lock_guard hold(lock);
      return owed;
    };
    c.mark = [this](const std::string& v) {
      std::lock_guard hold(lock);
      marked.push_back(v);
      threads.push_back(std::this_thread::get_id());
    };
    c.log = [this](const std::string& l) {
      std::lock_guard hold(lock);
      lines.push_back(l);
    };
    return c;
  }
};

TEST(EjectDissenterTest, RegistersOnceAndApprovesOnlyTheSuitesVolumesWhileRegistered) {
  Recorded r;
  {
    EjectDissenter dissenter(r.config());
    // The flag is already off, so unregistering first writes no line, and the approval after it is
    // ignored.
    dissenter.unregisterApproval();
    dissenter.approve(kVolume);
    EXPECT_TRUE(r.lines.empty()) << "nothing is seen while unregistered";
    dissenter.registerApproval();
    // The second call finds the flag set and returns, which is why one line is expected below.
    dissenter.registerApproval();
    EXPECT_TRUE(dissenter.registered());
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], "eject approval registered; guarding " + kVolume +
                              ", /run/user/0/gvfs/smb-share:port=14459,server=127.0.0.1");

    // This path is not among the config's volumes, so it is neither marked nor logged.
    dissenter.approve("/media/usb-stick");
    EXPECT_EQ(r.lines.size(), 1u);
    EXPECT_TRUE(r.marked.empty());

    dissenter.approve(kVolume);
    // The config reads owed anew at each approval, so changing it between calls changes the next
    // line.
    r.owed = std::vector<app::Saving>{{1, 10}, {2, 20}};
    dissenter.approve(kVolume);
    r.owed = std::nullopt;
    dissenter.approve(kVolume);
    // One line from registering and one from each of the three approvals.
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[1], kVolume + ": nothing staged and no commit in flight; approving the eject");
    EXPECT_EQ(r.lines[2], kVolume + ": approving the eject with 2 save(s) still owed; each lands from its copy on this device");
    EXPECT_EQ(r.lines[3], kVolume + ": PELK Drive did not answer inside 250 ms; approving the eject");
    EXPECT_EQ(r.marked, std::vector<std::string>(3, kVolume));
    EXPECT_NE(r.threads[0], std::this_thread::get_id()) << "approvals run on the dissenter's thread";
  }
  // Released: unregistered first.
  EXPECT_EQ(r.lines.back(), "eject approval unregistered");
}

TEST(EjectDissenterTest, TheApplicationsConfigAsksTheDaemonWhatIsOwed) {
  pelk::testing::TempDir home{"owed"};
  const auto places = desktop::AppPlaces::forHome(home.path());
  ASSERT_TRUE(places.shared().claim_group().ok());
  {
    pelk::testing::FramePeer peer{places.shared().daemon_socket()};
    // Two saves: a count of 2 and two pairs; one byte more decodes to nothing.
    app::Bytes two{0, 0, 0, 2};
    // Two pairs of two 8-byte numbers make 32 bytes, 36 with the count in front.
    for (int i = 0; i < 32; ++i) two.push_back(static_cast<uint8_t>(i));
    std::atomic<int> asked{0};
    peer.answer_each([&](const pelk::testing::PeerRequest&) {
      app::Bytes body = two;
      // asked++ gives the old value, so the second request is the one answered with 37 bytes.
      if (asked++ == 1) body.push_back(0);
      return std::vector<pelk::testing::PeerFrame>{{0x80, body}};
    });
    const auto config = EjectDissenter::Config::forApp(places);
    auto owed = config.saving();
    ASSERT_TRUE(owed.has_value());
    EXPECT_EQ(owed->size(), 2u);
    // The peer did answer this time; the extra byte alone turns the reply into none.
    EXPECT_FALSE(config.saving().has_value());
    ASSERT_TRUE(peer.await_answered(2));
    EXPECT_EQ(peer.requests()[0].op, 31);
    EXPECT_TRUE(peer.requests()[0].body.empty());
  }
  // The daemon gone: no answer, within the client's quarter second.
  EXPECT_FALSE(EjectDissenter::Config::forApp(places).saving().has_value());
}

}  // namespace
}  // namespace pelk::mounting
