// The cache model's low-space notices through the desktop's notices to a real notification server
// (dunst on an X server and a session bus of its own): each is shown once while the disk stays low,
// "Almost out of space" and then "Saves are paused" under identifiers of their own.
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "app/spine/mounting/notifiers.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/models/cache_model.h"
#include "platform/desktop/testing/notice_server.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using mounting::testing::spinUntil;

void putU64(Bytes& b, uint64_t v) {
  for (int i = 7; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// An op-6 reply with nothing cached and a disk-room record in `state`.
Bytes figuresWithRoom(models::DiskRoom::State state, uint64_t free) {
  Bytes b;
  for (uint64_t v : {uint64_t{10'000'000'000}, uint64_t{0}, uint64_t{0}, uint64_t{0}}) putU64(b, v);
  for (int i = 0; i < 2; ++i) {
    b.push_back(0);
    b.push_back(0);
  }
  putU64(b, 500'000'000'000);
  putU64(b, 1'000'000'000);
  for (uint64_t v : {free, uint64_t{2'000'000'000}, uint64_t{5'000'000'000}, uint64_t{0}}) putU64(b, v);
  b.push_back(uint8_t(state));
  return b;
}

TEST(CacheNotices, EachLowSpaceNoticeShowsOnce) {
  mounting::testing::guiApp();
  desktop::testing::NoticeServer server;
  ASSERT_TRUE(server.why().empty()) << server.why();
  pelk::testing::TempDir dir{"cache-notices"};
  desktop::Defaults defaults{dir.path() + "/defaults.json"};
  desktop::DesktopNotices notices(QDBusConnection::connectToBus(QString::fromStdString(server.busAddress()), "cache"));
  mounting::DesktopNoticeCentre centre(notices);
  mounting::Notifiers notifiers(centre, defaults);
  CacheServices s;
  s.lowOnRoomOn = [] { return true; };
  s.post = [&](int kind, const std::string& title, const std::string& body) {
    notifiers.devices().diskRoomNotice(kind, title, body);
  };
  s.volume = "Data";
  CacheModel m(std::move(s));
  m.applyFigures(figuresWithRoom(models::DiskRoom::State::savesLow, 6'000'000'000));
  m.applyFigures(figuresWithRoom(models::DiskRoom::State::savesLow, 5'900'000'000));
  ASSERT_TRUE(spinUntil([&] { return server.dunstctl("count displayed") == "1"; }));
  EXPECT_TRUE(notices.showing().contains("com.omberlux.pelkos.diskRoom.2"));
  m.applyFigures(figuresWithRoom(models::DiskRoom::State::savesPaused, 1'000'000'000));
  m.applyFigures(figuresWithRoom(models::DiskRoom::State::savesPaused, 900'000'000));
  ASSERT_TRUE(spinUntil([&] { return server.dunstctl("count displayed") == "2"; }));
  EXPECT_TRUE(notices.showing().contains("com.omberlux.pelkos.diskRoom.3"));
}

}  // namespace
}  // namespace pelk::app::views
