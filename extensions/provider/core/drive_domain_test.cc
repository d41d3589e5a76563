// Which domains name a drive, the socket each reaches, and how the client meets a socket path of
// either length, a socket nobody listens on and a listener that closes without answering.
#include "extensions/provider/core/drive_domain.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "app/spine/daemon/daemon_client.h"
#include "testing/temp_dir.h"

namespace pelk::provider {
namespace {

// The first 26 characters of the 32-character alphabet. Its last eight, "jkmnpqrs", are what the
// socket name shows.
const std::string kID = "0123456789abcdefghjkmnpqrs";

TEST(DriveDomain, OnlyTheDomainOfAMintedDriveIDNamesADrive) {
  struct Case {
    std::string domain;
    std::optional<std::string> id;
  };
  // The second id brings in "tvwxyz", which kID lacks, so the two accepted cases cover the whole
  // alphabet. The rejected ids of 26 bytes pass the length check and fail on a character; the last
  // two cases have the prefix's length but differ from it in one byte.
  const std::vector<Case> cases = {
      {"com.omberlux.pelkos.drive." + kID, kID},
      {"com.omberlux.pelkos.drive.tvwxyz0123456789abcdefghjk", "tvwxyz0123456789abcdefghjk"},
      {"com.omberlux.pelkos.drive." + kID.substr(1), std::nullopt},                    // 25
      {"com.omberlux.pelkos.drive." + kID + "t", std::nullopt},                        // 27
      {"com.omberlux.pelkos.drive.", std::nullopt},                                    // the bare prefix
      {"com.omberlux.pelkos.drive." + kID.substr(0, 25) + "A", std::nullopt},          // upper case
      {"com.omberlux.pelkos.drive." + kID.substr(0, 25) + "i", std::nullopt},
      {"com.omberlux.pelkos.drive." + kID.substr(0, 25) + "l", std::nullopt},
      {"com.omberlux.pelkos.drive." + kID.substr(0, 25) + "o", std::nullopt},
      {"com.omberlux.pelkos.drive." + kID.substr(0, 25) + "u", std::nullopt},
      {"com.omberlux.pelkos.drive." + kID.substr(0, 25) + " ", std::nullopt},
      {"com.omberlux.pelkos.drive." + kID.substr(0, 24) + "\xC3\xA9", std::nullopt},  // é: 2 bytes, 26 in all
      {"com.omberlux.pelkos.drive." + kID.substr(0, 24) + "e\xCC", std::nullopt},
      {"com.omberlux.pelkos.Drive." + kID, std::nullopt},
      {"com.omberlux.pelkos.drives" + kID, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(driveIDFromDomain(c.domain), c.id) << c.domain;
}

TEST(DriveDomain, TheSocketIsTheDrivesNameInTheContainer) {
  EXPECT_EQ(driveSocketPath("/home/a/.local/share/pelkDrive/group", kID),
            "/home/a/.local/share/pelkDrive/group/drive-jkmnpqrs.sock");
  EXPECT_EQ(driveSocketPath("/srv/group/", kID), "/srv/group/drive-jkmnpqrs.sock");
}

// A listener at `path` that reads one request and then either answers success with "ok" or closes.
class Listener {
 public:
  // Binding and listening finish before the constructor returns, so a client made afterwards finds
  // the socket ready even if the thread has not reached accept yet.
  Listener(const std::string& folder, const std::string& name, bool answer) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bound from inside its folder, so a path longer than the address holds still binds.
    char here[4096];
    EXPECT_TRUE(::getcwd(here, sizeof here));
    EXPECT_EQ(::chdir(folder.c_str()), 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", name.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The working directory belongs to the whole process, so it is put back before the thread
    // starts and before the test uses another path.
    EXPECT_EQ(::chdir(here), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    thread_ = std::thread([this, answer] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      uint8_t header[5];
      size_t got = 0;
      // A stream read may return fewer bytes than asked for, so the loop gathers the five header
      // bytes and stops early at an end or an error.
      while (got < 5) {
        const ssize_t n = ::read(c, header + got, 5 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (answer) {
        // After the leading 0x80 come four bytes of big-endian length, 0, 0, 0, 2, and then the
        // two body bytes that the client returns as its result.
        const uint8_t reply[] = {0x80, 0, 0, 0, 2, 'o', 'k'};
        (void)!::write(c, reply, sizeof reply);
      }
      ::close(c);
    });
  }
  ~Listener() {
    // Waits for the one connection to be served, so a test must connect a client or this blocks in
    // accept. The join precedes the close because the thread still uses fd_.
    thread_.join();
    ::close(fd_);
  }

 private:
  int fd_ = -1;
  std::thread thread_;
};

// Where sun_path has 104 bytes, as on macOS, a path of 103 fits with its terminating null and one
// of 104 does not; Linux has 108.
TEST(ProviderClient, PathsOf103And104BytesBothReachTheirSocket) {
  pelk::testing::TempDir dir("provider-sock");
  for (size_t length : {size_t{103}, size_t{104}}) {
    // A folder whose name makes the whole path exactly `length` bytes.
    const std::string name = "drive-jkmnpqrs.sock";
    // The name has 19 characters and the slash one, so a path of 103 needs a folder of 103 - 19 -
    // 1 = 83 characters.
    const size_t folderLength = length - name.size() - 1;
    // Leaves room for at least one 'f'; without it the unsigned subtraction below could wrap to a
    // huge length.
    ASSERT_GT(folderLength, dir.path().size() + 1);
    const std::string folder = dir.path() + "/" + std::string(folderLength - dir.path().size() - 1, 'f');
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/" + name;
    ASSERT_EQ(path.size(), length);
    Listener listener(folder, name, true);
    app::DaemonClient client(path, kProviderClientSeconds);
    auto r = client.request(app::DaemonOp::metadata, app::Bytes(8, 0));
    ASSERT_TRUE(r.ok()) << length << ": " << r.error().description();
    EXPECT_EQ(*r, (app::Bytes{'o', 'k'}));
  }
}

TEST(ProviderClient, NoListenerIsNotConnectedAndASilentCloseIsAShortRead) {
  pelk::testing::TempDir dir("provider-sock");
  // Nothing was bound at this path, so the request fails at connecting, before a byte is sent.
  app::DaemonClient nobody(dir.path() + "/drive-absent00.sock", kProviderClientSeconds);
  auto absent = nobody.request(app::DaemonOp::metadata, app::Bytes(8, 0));
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().kind, app::DaemonError::notConnected);

  // This listener accepts and then closes, so the client gets past connecting and fails while
  // waiting for the reply.
  Listener closing(dir.path(), "drive-closes00.sock", false);
  app::DaemonClient client(dir.path() + "/drive-closes00.sock", kProviderClientSeconds);
  auto closed = client.request(app::DaemonOp::metadata, app::Bytes(8, 0));
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().kind, app::DaemonError::shortRead);
}

}  // namespace
}  // namespace pelk::provider
