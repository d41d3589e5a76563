// The notifiers through the desktop's notices to a real notification server (dunst on an X server
// and a session bus of its own): what shows, a notice posted again under its identifier replacing
// the one on screen, a pending device's banner removed, and the line written when no server answers.
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "app/spine/mounting/notifiers.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/desktop/testing/notice_server.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

using testing::spinUntil;

class NoticesShown : public ::testing::Test {
 protected:
  NoticesShown() { testing::guiApp(); }

  static QDBusConnection busAt(const std::string& address, const QString& name) {
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
  }
  // dunst settles after each call, so the count is waited for.
  bool displayed(const std::string& count) {
    return spinUntil([&] { return server.dunstctl("count displayed") == count; });
  }

  pelk::testing::TempDir dir;
  desktop::Defaults defaults{dir.path() + "/defaults.json"};
  desktop::testing::LogCapture log;
  desktop::testing::NoticeServer server;
};

TEST_F(NoticesShown, OneIdentifierReplacesTheLastAndAPendingDevicesBannerGoes) {
  ASSERT_TRUE(server.why().empty()) << server.why();
  desktop::DesktopNotices notices(busAt(server.busAddress(), "shown"));
  DesktopNoticeCentre centre(notices);
  Notifiers notifiers(centre, defaults);
  DeviceNotices& devices = notifiers.devices();

  devices.diskRoomNotice(DeviceNotices::kAlmostOutOfRoom, DeviceNotices::kAlmostOutOfRoomTitle, "2 GB left");
  devices.diskRoomNotice(DeviceNotices::kAlmostOutOfRoom, DeviceNotices::kAlmostOutOfRoomTitle, "1 GB left");
  ASSERT_TRUE(displayed("1"));
  const PendingDevice mac{"dev-7", "Studio iMac", "Ada"};
  devices.pendingDeviceNotice(mac, "Omber Design", false);
  ASSERT_TRUE(displayed("2"));
  EXPECT_EQ(log.matching("announced pending device dev-7").size(), 1u);
  EXPECT_TRUE(notices.showing().contains("pending-mac-dev-7"));
  // Account results have no identifier of their own: each is a notice of its own.
  devices.accountResultNotice("Device approved", "Studio iMac can open your drives.");
  devices.accountResultNotice("Device removed", "Old laptop can no longer open your drives.");
  ASSERT_TRUE(displayed("4"));

  devices.forgetPendingDevice(mac.id);
  ASSERT_TRUE(displayed("3"));
  EXPECT_FALSE(notices.showing().contains("pending-mac-dev-7"));
  EXPECT_TRUE(log.matching("not allowed").empty());
}

TEST_F(NoticesShown, WithoutAServerNothingIsPostedAndTheLineSaysWhy) {
  desktop::testing::SecretServiceBus bare(false);
  ASSERT_FALSE(bare.address().empty()) << bare.why();
  desktop::DesktopNotices notices(busAt(bare.address(), "bare"));
  DesktopNoticeCentre centre(notices);
  Notifiers notifiers(centre, defaults);
  const Permission refused = centre.askPermission();
  EXPECT_FALSE(refused.granted);
  EXPECT_FALSE(refused.error.empty());
  notifiers.devices().pendingDeviceNotice({"dev-7", "Studio iMac", "Ada"}, "Omber Design", true);
  const auto lines = log.matching("pending Mac dev-7 not announced (notifications not allowed: " + refused.error +
                                  "); it is still listed on Account");
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(notices.showing().isEmpty());
}

}  // namespace
}  // namespace pelk::mounting
