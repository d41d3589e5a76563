// Where the devices panel spends its answers: a removal from one organisation runs only with the
// removal's genuine answer about that device, and every question's go hands its answer to the
// model's checks, so an answer about another device, of another kind or for another action sends
// nothing. Against the gateway stand-in, which records what reached it. And the cards of computers
// enrolled under one name, each saying when it was added.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/account/testing/qt_loop.h"
#include "app/spine/tokens/action_token.h"
#include "app/views/tray/devices_panel_feed.h"
#include "app/views/tray/testing/devices_scene.h"

namespace pelk::app::views {
namespace {

using spine::Safeguard::Action;
using spine::Safeguard::Kind;

class DevicesPanelSpending : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "devices_panel_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    scene.setProperty("settle", true);
    scene.setScene(QStringLiteral("mine"));
    ASSERT_FALSE(scene.devices()->working());
    feed.setDevices(scene.devices());
    feed.setSafeguards(scene.safeguards());
  }
  // Waits for the model's call to end, then lists what reached the gateway; a call that never
  // ends fails the test instead of hanging it.
  QStringList settledSends() {
    EXPECT_TRUE(account::testing::spinUntil([&] { return !scene.devices()->working(); }))
        << "the devices model's call did not end";
    return scene.sent();
  }
  account::ControlPlane::Device device(const char* id) { return *scene.devices()->device(id); }

  testing::DevicesScene scene;
  DevicesPanelFeed feed;
};

TEST_F(DevicesPanelSpending, ARemovalFromOneOrganisationNeedsItsOwnAnswer) {
  const struct {
    const char* what;
    AnswerToken answer;
  } refused[] = {
      {"about another device", spine::mintAnswer(Kind::RemoveMac, Action::removeMacFromOrg, std::string("d-studio"))},
      {"of another kind", spine::mintAnswer(Kind::Revoke, Action::removeMacFromOrg, std::string("t-edit"))},
      {"for another action", spine::mintAnswer(Kind::RemoveMac, Action::signOutAnotherDevice, std::string("t-edit"))},
      {"without an action", AnswerToken{}},
  };
  for (const auto& c : refused) {
    DevicesPanelFeed::spendRemoveFromOrg(scene.devices(), device("t-edit"), "o1", c.answer);
    EXPECT_FALSE(scene.devices()->working()) << c.what;
  }
  EXPECT_TRUE(settledSends().isEmpty());

  DevicesPanelFeed::spendRemoveFromOrg(scene.devices(), device("t-edit"), "o1",
                                       spine::mintAnswer(Kind::RemoveMac, Action::removeMacFromOrg, std::string("t-edit")));
  EXPECT_EQ(settledSends(), QStringList{QStringLiteral("POST /v1/devices/t-edit/revoke {\"org_id\":\"o1\"}")});
}

TEST_F(DevicesPanelSpending, EachQuestionsGoRunsTheChecks) {
  const std::function<void()> asks[] = {
      [&] { feed.signOut(QStringLiteral("d-studio")); },
      [&] { feed.remove(QStringLiteral("d-studio")); },
      [&] { feed.removeFromOrg(QStringLiteral("d-travel"), QStringLiteral("o1")); },
      [&] { feed.teamSignOut(QStringLiteral("t-edit")); },
      [&] { feed.teamRemove(QStringLiteral("t-edit"), QStringLiteral("o1")); },
  };
  for (const auto& ask : asks) {
    ask();
    const auto& pending = scene.safeguards()->pending();
    ASSERT_TRUE(pending);
    // The answer the question would give, but about this device.
    pending->question.go(spine::mintAnswer(pending->kind, pending->action, std::string("me")));
    EXPECT_FALSE(scene.devices()->working()) << spine::Safeguard::rawValue(pending->action);
    scene.safeguards()->cancel();
  }
  EXPECT_TRUE(settledSends().isEmpty());

  // Confirmed, the same question sends its call.
  feed.teamSignOut(QStringLiteral("t-edit"));
  scene.safeguards()->confirm(false);
  EXPECT_EQ(settledSends(), QStringList{QStringLiteral("POST /v1/devices/t-edit/sign-out {}")});
}

// This computer and two more of the person's enrolled under one name, and two of a colleague's
// likewise: each card but this device's (its tag sets it apart) says when its computer was added,
// so no two of them read the same.
TEST(DevicesPanelCards, CardsOfComputersUnderOneNameSayWhenEachWasAdded) {
  static int argc = 1;
  static char name[] = "devices_panel_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  testing::DevicesScene scene;
  scene.setProperty("settle", true);
  scene.setScene(QStringLiteral("twins"));
  ASSERT_FALSE(scene.devices()->working());
  DevicesPanelFeed feed;
  feed.setDevices(scene.devices());

  QStringList cards;
  int tiles = 0;
  for (const QVariant& shelf : feed.shelves()) {
    for (const QVariant& tile : shelf.toMap()["tiles"].toList()) {
      const QVariantMap t = tile.toMap();
      ++tiles;
      if (t["thisDevice"].toBool()) {
        EXPECT_EQ(t["note"].toString(), "");
        continue;
      }
      EXPECT_TRUE(t["note"].toString().startsWith("Added ")) << t["id"].toString().toStdString();
      EXPECT_TRUE(t["accessibleName"].toString().contains(t["note"].toString())) << t["id"].toString().toStdString();
      cards << t["name"].toString().toLower() + " " + t["lineText"].toString() + " " + t["note"].toString();
    }
  }
  EXPECT_EQ(tiles, 5);
  cards.removeDuplicates();
  EXPECT_EQ(cards.size(), 4) << cards.join(" | ").toStdString();
}

}  // namespace
}  // namespace pelk::app::views
