// The window's trash models: one per drive, made once and loaded once after the event that asked,
// every model's change announced again; and a drive's trash page against the built daemon: what a
// deleted file lists with, its time left, and a restore that goes to that drive's own model.
#include "app/views/main-window/drive_trashes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/models/testing/held_requester.h"
#include "app/models/testing/served_save.h"
#include "app/spine/daemon/testing/reply_text.h"
#include "app/views/main-window/drive_trash_live.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using models::TrashModel;
using models::testing::HeldRequester;

// Delivers what is posted to the GUI thread now, without waiting for anything more.
void deliverPosted() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Pieces whose clients are counted per socket; none is given, so a model's load is the
// unavailable note, set on the GUI thread at once: its failed attempts count its loads.
struct CountedPieces {
  std::map<std::string, int> made;
  DriveTrashPieces pieces() {
    DriveTrashPieces p;
    p.clientFor = [this](const std::string& socket) -> DriveTrashPieces::Client {
      ++made[socket];
      return nullptr;
    };
    return p;
  }
};

TEST(DriveTrashes, OneModelPerDriveLoadedOnceAfterTheAskingEvent) {
  guiApp();
  CountedPieces counted;
  DriveTrashes trashes(counted.pieces());
  TrashModel* first = trashes.model("studio", "/run/studio.sock");
  TrashModel* again = trashes.model("studio", "/run/elsewhere.sock");
  EXPECT_EQ(first, again);
  EXPECT_EQ(counted.made, (std::map<std::string, int>{{"/run/studio.sock", 1}}));
  // Nothing loads inside the call that asked.
  EXPECT_EQ(first->failedAttempts(), 0);
  EXPECT_EQ(first->note(), "Connecting\u2026");
  deliverPosted();
  EXPECT_EQ(first->failedAttempts(), 1);
  EXPECT_EQ(first->note(), "Trash unavailable");
  deliverPosted();
  EXPECT_EQ(first->failedAttempts(), 1);

  // Another drive gets a model of its own; the first is kept.
  TrashModel* other = trashes.model("film", "/run/film.sock");
  EXPECT_NE(other, first);
  EXPECT_EQ(trashes.model("studio", "/run/studio.sock"), first);
  EXPECT_EQ(counted.made.size(), 2u);
}

TEST(DriveTrashes, EachChangeOfAnyDrivesModelIsAnnouncedOnce) {
  guiApp();
  CountedPieces counted;
  DriveTrashes trashes(counted.pieces());
  int announced = 0;
  QObject::connect(&trashes, &DriveTrashes::changed, [&] { ++announced; });
  TrashModel* studio = trashes.model("studio", "/run/studio.sock");
  TrashModel* film = trashes.model("film", "/run/film.sock");
  EXPECT_EQ(announced, 0);
  deliverPosted();  // each first load changes its note once
  EXPECT_EQ(announced, 2);
  emit studio->rowsChanged();
  EXPECT_EQ(announced, 3);
  emit film->landedChanged();
  EXPECT_EQ(announced, 4);
  emit film->moreChanged();
  EXPECT_EQ(announced, 5);
}

TEST(DriveTrashes, ARelayEndsWithTheWindowsTrashes) {
  guiApp();
  CountedPieces counted;
  int announced = 0;
  TrashModel* kept = nullptr;
  auto trashes = std::make_unique<DriveTrashes>(counted.pieces());
  QObject::connect(trashes.get(), &DriveTrashes::changed, [&] { ++announced; });
  kept = trashes->model("studio", "/run/studio.sock");
  QPointer<TrashModel> watched(kept);
  trashes.reset();
  EXPECT_TRUE(watched.isNull());  // the models go with it
  deliverPosted();                // and their scheduled loads with them
  EXPECT_EQ(announced, 0);
}

class ServedDriveTrash : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = std::make_shared<DaemonClient>(served.drive_socket(), 30);
  }
  uint64_t save(const std::string& name, const std::string& content) {
    std::string why;
    const uint64_t id = models::testing::saveThroughDaemon(
        *drive, served.stage_dir() + "/staged-" + std::to_string(++saved), name, content, why);
    EXPECT_NE(id, 0u) << name << ": " << why << served.log();
    return id;
  }
  // A deletion naming who made it (none: the daemon is told nobody's name).
  void remove(uint64_t id, const std::string& by = "") {
    Bytes body;
    wire::put_u64(body, id);
    if (!by.empty()) {
      wire::put_u8(body, 0);  // the file alone
      wire::put_u8(body, 0);  // no version seen
      wire::put_u64(body, 0);
      wire::put_u64(body, 0);
      wire::put_text(body, by);
    }
    auto r = drive->request(DaemonOp::del, body);
    ASSERT_TRUE(r.ok()) << app::testing::replyText(r);
  }
  // The daemon's own drive through a client of its socket, any other socket a scripted one.
  DriveTrashPieces pieces() {
    DriveTrashPieces p;
    p.clientFor = [this](const std::string& socket) -> DriveTrashPieces::Client {
      if (socket == served.drive_socket()) return std::make_shared<DaemonClient>(socket, kTrashRequestSeconds);
      return other;
    };
    p.stamp = [] { return std::string("studio-laptop, 2024-05-01 14.03.09"); };
    return p;
  }

  smb::adapter::testing::ServedDaemon served{PELKOS_DAEMON_PATH};
  std::shared_ptr<DaemonClient> drive;
  std::shared_ptr<HeldRequester> other = std::make_shared<HeldRequester>();
  int saved = 0;
};

TEST_F(ServedDriveTrash, ADeletedFileListsAndComesBackThroughItsDrivesModel) {
  remove(save("clip.mov", "frames"));
  remove(save("notes.txt", "lines"), "Ana on Studio");
  DriveTrashes trashes(pieces());
  TrashModel* film = trashes.model("film", "/run/film.sock");
  TrashModel* studio = trashes.model(served.drive_id(), served.drive_socket());
  ASSERT_TRUE(spinUntil([&] { return studio->rows().size() == 2 && film->note() != "Connecting\u2026"; }))
      << studio->note() << served.log();

  DriveTrashLive live(studio);
  const MWTrashValue page = live.trash();
  const uint64_t days = studio->window() / 86'400;
  ASSERT_GE(days, 1u);
  EXPECT_EQ(page.keptFor().toStdString(), "Kept for " + std::to_string(days) + " days");
  EXPECT_EQ(page.count(), "2");
  EXPECT_EQ(page.summary().toStdString().rfind("2 items \u00b7 ", 0), 0u) << page.summary().toStdString();
  EXPECT_EQ(page.headerLine("Studio"), page.summary());
  ASSERT_EQ(page.rows().size(), 2);
  // Newest first.
  const auto named = page.rows()[0].value<TrashRowValue>();
  EXPECT_EQ(named.name(), "notes.txt");
  EXPECT_TRUE(named.detail(QDateTime::currentDateTimeUtc()).endsWith(" \u00b7 deleted by Ana on Studio"));
  const auto row = page.rows()[1].value<TrashRowValue>();
  EXPECT_EQ(row.name(), "clip.mov");
  EXPECT_FALSE(row.isFolder());
  EXPECT_FALSE(row.restoring());
  EXPECT_EQ(row.keyHelp(), "Put clip.mov back where it was");
  // A deletion that named nobody: the daemon keeps its own word for that.
  EXPECT_EQ(row.value().actor, "unknown");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  EXPECT_TRUE(row.detail(now).endsWith(" \u00b7 deleted by someone")) << row.detail(now).toStdString();
  const int64_t expires = static_cast<int64_t>(row.value().expires);
  EXPECT_EQ(row.timeLeft(QDateTime::fromSecsSinceEpoch(expires - 30)), "under a minute left");
  EXPECT_EQ(row.timeLeft(QDateTime::fromSecsSinceEpoch(expires - 61)), "2 min left");
  EXPECT_EQ(row.timeLeft(QDateTime::fromSecsSinceEpoch(expires)), "Leaving now");
  EXPECT_TRUE(row.leaving(QDateTime::fromSecsSinceEpoch(expires)));
  EXPECT_FALSE(row.leaving(QDateTime::fromSecsSinceEpoch(expires - 1)));

  // The restore runs in that drive's model: the page shows it running, then where it landed.
  int published = 0;
  QObject::connect(&live, &DriveTrashLive::trashChanged, [&] { ++published; });
  live.restore(row);
  ASSERT_EQ(live.trash().rows().size(), 2);
  EXPECT_FALSE(live.trash().rows()[0].value<TrashRowValue>().restoring());
  EXPECT_TRUE(live.trash().rows()[1].value<TrashRowValue>().restoring());
  EXPECT_EQ(live.trash().rows()[1].value<TrashRowValue>().keyHelp(), "Restoring clip.mov\u2026");
  ASSERT_TRUE(spinUntil([&] { return live.trash().rows().size() == 1 && !live.trash().landed().isEmpty(); }))
      << studio->landed() << served.log();
  EXPECT_EQ(live.trash().landed(), "clip.mov is back in the top of the drive.");
  EXPECT_GE(published, 2);
  EXPECT_EQ(other->asked(DaemonOp::trashRestore), 0u);
  EXPECT_TRUE(film->landed().empty());

  // Empty again: the page's note and its own header line.
  live.restore(live.trash().rows()[0].value<TrashRowValue>());
  ASSERT_TRUE(spinUntil([&] { return live.trash().rows().empty(); })) << studio->landed() << served.log();
  EXPECT_EQ(live.trash().note(), "Nothing deleted recently");
  EXPECT_EQ(live.trash().headerLine("Studio"), "Deleted from Studio. Restore puts it back where it was.");
  EXPECT_EQ(live.trash().emptyTitle("Studio"), "Nothing in Studio\u2019s Trash");
}

}  // namespace
}  // namespace pelk::app::views
