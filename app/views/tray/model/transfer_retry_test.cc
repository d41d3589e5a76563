// The transfer retry against scripted sockets in a group container of the test's: the fleet names
// the drives, each drive's socket answers the pin as the case scripts it, and the log says how it
// ended. The drive colours' files: their names from a folder, the pictures the application
// carries, the icons' place and a quiet removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/spine/mounting/drive_colours.h"
#include "app/models/drive_colour_files.h"
#include "app/views/tray/model/transfer_retry.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/desktop/app_log.h"
#include "testing/frame_peer.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using pelk::testing::FramePeer;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

constexpr uint8_t kDrivesOp = 8;
constexpr uint8_t kPinOp = 5;
constexpr char kStudioId[] = "01HZXKQ8V4M2TCRN7DWA5PBE3G";
// The socket's name carries the last eight characters of kStudioId, WA5PBE3G.
constexpr char kStudioSocket[] = "drive-WA5PBE3G.sock";

struct Drive {
  std::string id;
  std::string name;
};

// Builds the body of the fleet's reply: a u32 count, then three texts for each drive, its id, its
// name and an empty third one. An empty vector gives just the count 0.
Bytes driveList(const std::vector<Drive>& drives) {
  Bytes b;
  wire::put_u32(b, uint32_t(drives.size()));
  for (const Drive& d : drives) {
    wire::put_text(b, d.id);
    wire::put_text(b, d.name);
    wire::put_text(b, "");
  }
  return b;
}

// File 0x0102030405060708, kept offline.
const Bytes kPinOfCut = {1, 2, 3, 4, 5, 6, 7, 8, 1};

// Captures log lines for as long as it lives and puts the previous sink back on destruction. The
// sink holds `this`, so the object must stay where it was built. `lines` is declared before
// `previous`, so it already exists when the sink is installed.
struct LogLines {
  std::vector<std::string> lines;
  desktop::LogSink previous;
  LogLines() : previous(desktop::setLogSink([this](std::string_view l) { lines.emplace_back(l); })) {}
  ~LogLines() { desktop::setLogSink(std::move(previous)); }
};

// The file id has eight different bytes, so a pin body in the wrong byte order could not equal
// kPinOfCut, which has the most significant byte first.
models::Transfer stoppedDownload(const std::string& drive) {
  models::Transfer t;
  t.drive = drive;
  t.fileID = 0x0102030405060708;
  t.size = 9'000'000;
  t.local = 1'000'000;
  t.path = "/Footage/cut.mov";
  t.flags = models::kStoppedKeptOffline;
  return t;
}

// Stands in for the fleet and the drives with scripted peers in a temporary folder. Members are
// destroyed in reverse order, so the client goes before its peer and the folder holding the
// sockets goes last.
class RetryAgainstPeers : public ::testing::Test {
 protected:
  pelk::testing::TempDir container{"retry"};
  std::unique_ptr<FramePeer> fleetPeer;
  std::unique_ptr<DaemonClient> fleet;

  void serveDrives(const std::vector<Drive>& drives) {
    // The old peer must go first: assigning straight away would build the new one while the old
    // still held the same socket path.
    fleetPeer.reset();
    fleetPeer = std::make_unique<FramePeer>(container.join("pelkos.sock"));
    const Bytes body = driveList(drives);
    // The handler outlives this function, so it captures the body by value. A request with another
    // operation or a non-empty body gets the error frame, which makes the list come out empty and
    // the test fail.
    fleetPeer->answer_each([body](const PeerRequest& r) {
      return std::vector<PeerFrame>{r.op == kDrivesOp && r.body.empty() ? PeerFrame{0x80, body} : PeerFrame{0xFF, {}}};
    });
    fleet = std::make_unique<DaemonClient>(fleetPeer->path(), 30);
  }
  // A drive's own socket, answering every request with `frame`.
  std::unique_ptr<FramePeer> driveSocket(const std::string& name, const PeerFrame& frame) {
    auto peer = std::make_unique<FramePeer>(container.join(name));
    peer->answer_each([frame](const PeerRequest&) { return std::vector<PeerFrame>{frame}; });
    return peer;
  }
  // Lends the raw client pointer, so the result is good only until serveDrives replaces the client
  // or the fixture ends.
  RetryPlaces places() const { return {fleet.get(), container.path()}; }
};

// Lengths 7 and 8 sit on either side of the refusal limit, and 0 and 40 lie well away from it.
// Archive is listed before Studio, so code that took the first drive instead of matching the name
// would pin through the wrong socket.
TEST_F(RetryAgainstPeers, TheReplysLengthSaysAcceptedOrRefused) {
  serveDrives({{"01HZXKQ8V4M2TCRN7DWA5PBE9Q", "Archive"}, {kStudioId, "Studio"}});
  struct Case {
    size_t replyBytes;
    std::string line;
  };
  const Case cases[] = {
      {0, "pelkDrive[host] default: try again on /Footage/cut.mov"},
      {7, "pelkDrive[host] default: try again on /Footage/cut.mov"},
      {8, "pelkDrive[host] error: try again on /Footage/cut.mov refused: over the cache budget"},
      {40, "pelkDrive[host] error: try again on /Footage/cut.mov refused: over the cache budget"},
  };
  for (const Case& c : cases) {
    // Built anew for each case and destroyed at the end of the pass, so the request count starts
    // from zero. The filler bytes do not matter, as only the reply's length is judged.
    auto own = driveSocket(kStudioSocket, PeerFrame{0x80, Bytes(c.replyBytes, 0xEE)});
    // The other drive's socket is there too; the pin must not go to it.
    auto other = driveSocket("drive-WA5PBE9Q.sock", PeerFrame{0x80, {}});
    LogLines log;
    retryTransfer(stoppedDownload("Studio"), places());
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line}) << c.replyBytes;
    // Must stop the test on a mismatch, since the next lines index the first request.
    ASSERT_EQ(own->requests().size(), 1u) << c.replyBytes;
    EXPECT_EQ(own->requests()[0].op, kPinOp);
    EXPECT_EQ(own->requests()[0].body, kPinOfCut);
    EXPECT_TRUE(other->requests().empty());
  }
}

// Covers two failures that reach the same log line: an error the daemon sends back, whose text is
// quoted in the description, and a connection that cannot be made.
TEST_F(RetryAgainstPeers, TheDaemonsErrorIsLoggedWithItsDescription) {
  serveDrives({{kStudioId, "Studio"}});
  {
    auto own = driveSocket(kStudioSocket, PeerFrame{0xFF, Bytes{'n', 'o', ' ', 's', 'u', 'c', 'h', ' ', 'f', 'i', 'l', 'e'}});
    LogLines log;
    retryTransfer(stoppedDownload("Studio"), places());
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "pelkDrive[host] error: try again on /Footage/cut.mov failed: daemonError(\"no such file\")"});
  }
  // The drive is listed but its socket is gone.
  LogLines log;
  // The block above destroyed the drive's peer while the fleet still lists Studio, so the name
  // matches once and the failure comes from the pin request itself.
  retryTransfer(stoppedDownload("Studio"), places());
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"pelkDrive[host] error: try again on /Footage/cut.mov failed: notConnected"});
}

// Each case breaks one condition for sending: no match, two matches, near matches differing by
// case or a trailing space, a silent fleet, or no container. The logged count tells them apart
// only in part, as a silent fleet also reads 0.
TEST_F(RetryAgainstPeers, NothingIsSentUnlessExactlyOneServedDriveHasTheName) {
  struct Case {
    const char* what;
    std::vector<Drive> drives;
    bool fleetAnswers;
    bool container;
    std::string line;
  };
  const std::string prefix = "pelkDrive[host] error: try again on /Footage/cut.mov sent nothing: ";
  const Case cases[] = {
      {"no longer served", {{"01HZXKQ8V4M2TCRN7DWA5PBE9Q", "Archive"}}, true, true,
       prefix + "0 served drive(s) are named Studio"},
      {"two of one name", {{kStudioId, "Studio"}, {"01HZXKQ8V4M2TCRN7DWA5PBE9Q", "Studio"}}, true, true,
       prefix + "2 served drive(s) are named Studio"},
      {"the name compared exactly", {{kStudioId, "studio"}, {"01HZXKQ8V4M2TCRN7DWA5PBE9Q", "Studio "}}, true, true,
       prefix + "0 served drive(s) are named Studio"},
      {"the fleet not answering", {{kStudioId, "Studio"}}, false, true, prefix + "0 served drive(s) are named Studio"},
      {"no container", {{kStudioId, "Studio"}}, true, false, prefix + "1 served drive(s) are named Studio"},
  };
  for (const Case& c : cases) {
    serveDrives(c.drives);
    // Both sockets would accept a pin, so their empty request lists show that nothing was sent,
    // not merely that nobody answered.
    auto own = driveSocket(kStudioSocket, PeerFrame{0x80, {}});
    auto twin = driveSocket("drive-WA5PBE9Q.sock", PeerFrame{0x80, {}});
    RetryPlaces where = places();
    if (!c.fleetAnswers) {
      // Stops the peer but keeps the client, so the request is made and fails. The null client is
      // a separate path, tried after the loop.
      fleetPeer.reset();
      where.fleet = fleet.get();
    }
    // The drive is still found, so the line reads 1 although nothing is sent: here the count is
    // not the reason.
    if (!c.container) where.container.reset();
    LogLines log;
    retryTransfer(stoppedDownload("Studio"), where);
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line}) << c.what;
    EXPECT_TRUE(own->requests().empty()) << c.what;
    EXPECT_TRUE(twin->requests().empty()) << c.what;
  }
  // Without a shared client at all, as without a group container.
  LogLines log;
  // `prefix` is reused because a null client ends in the same line as a fleet that lists no such
  // drive.
  retryTransfer(stoppedDownload("Studio"), RetryPlaces{nullptr, std::nullopt});
  EXPECT_EQ(log.lines, std::vector<std::string>{prefix + "0 served drive(s) are named Studio"});
}

// Longer ids are cut to their last eight characters; ab12 has only four, so it is used whole
// instead of being cut or padded.
TEST_F(RetryAgainstPeers, AnIdShorterThanEightNamesItsSocketWhole) {
  serveDrives({{"ab12", "Studio"}});
  auto own = driveSocket("drive-ab12.sock", PeerFrame{0x80, {}});
  LogLines log;
  retryTransfer(stoppedDownload("Studio"), places());
  EXPECT_EQ(log.lines, std::vector<std::string>{"pelkDrive[host] default: try again on /Footage/cut.mov"});
  ASSERT_EQ(own->requests().size(), 1u);
  EXPECT_EQ(own->requests()[0].body, kPinOfCut);
}

// amber is written after cobalt yet comes first, which shows the sorting. The text file is left
// out, and ember is too because subfolders are not searched. A missing folder gives an empty list,
// not an error.
TEST(DriveColourFiles, NamesArePicturesOfTheFolderWithoutTheirExtensionInOrder) {
  pelk::testing::TempDir art("art");
  art.write("cobalt.png", "x");
  art.write("amber.png", "x");
  art.write("notes.txt", "x");
  art.write("sub/ember.png", "x");
  EXPECT_EQ(driveColourNamesIn(art.path()), (std::vector<std::string>{"amber", "cobalt"}));
  EXPECT_EQ(driveColourNamesIn(art.join("missing")), std::vector<std::string>{});
}

TEST(DriveColourFiles, TheCarriedNamesAreTheColoursTheLoaderDraws) {
  const std::vector<std::string>& names = driveColourNames();
  ASSERT_EQ(names.size(), 32u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const std::string& name : names) {
    EXPECT_FALSE(mounting::driveColourPNG(QString::fromStdString(name)).isNull()) << name;
  }
  // Comparing addresses checks that repeated calls return the same list, so a reference kept by a
  // caller is not to a fresh copy.
  EXPECT_EQ(&driveColourNames(), &names);
}

TEST(DriveColourFiles, AnIconIsAFileOfTheIconsFolderOnlyWithAContainer) {
  pelk::testing::TempDir home("home");
  const desktop::AppPlaces places = desktop::AppPlaces::forHome(home.path());
  EXPECT_EQ(driveIconURL(places, "cobalt"), places.shared().group() + "/icons/cobalt.icns");
  // None of these is a plain file name: each is empty, a dot name or has a separator, and joined
  // to the folder could lead out of it or to no icon.
  for (const char* name : {"", "..", "../../.ssh/key", "a/b", "."}) {
    EXPECT_EQ(driveIconURL(places, name), std::nullopt) << name;
  }
  // A group container that is a link is not ours to claim.
  pelk::testing::TempDir other("other");
  const desktop::AppPlaces linked = desktop::AppPlaces::forHome(other.path());
  std::filesystem::create_directories(linked.shared().support());
  // The link points at a folder that exists, so the refusal comes from its being a link and not
  // from a missing target.
  std::filesystem::create_directory_symlink(home.path(), linked.shared().group());
  EXPECT_EQ(driveIconURL(linked, "cobalt"), std::nullopt);
}

// Goes through a missing file, a file, a folder and the same folder once more. The folder still
// holds old/pitch.icns when it is removed, so removal has to be recursive. The log is captured
// throughout, because quiet means that even the missing items leave no line.
TEST(DriveColourFiles, RemovingQuietly) {
  pelk::testing::TempDir dir("remove");
  const std::string icon = dir.write("icons/cobalt.icns", "icns");
  const std::string folder = dir.join("icons");
  dir.write("icons/old/pitch.icns", "icns");
  LogLines log;
  removeItemQuietly(dir.join("icons/missing.icns"));
  removeItemQuietly(icon);
  EXPECT_FALSE(std::filesystem::exists(icon));
  removeItemQuietly(folder);
  EXPECT_FALSE(std::filesystem::exists(folder));
  removeItemQuietly(folder);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace pelk::app::views
