// The window's alerts over a real Safeguards, the file manager extension's model and the settings
// navigator: the column appearing and going with its inputs, the refusal hidden while a question is
// open and shown as the card's warning instead, "Dismiss" cancelling the question and so clearing
// the refusal, the card's answers reaching the safeguards, the typed name kept there, and the
// buttons' sign-in and storage settings.
#include "app/views/main-window/window_alerts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/models/finder_extension_model.h"
#include "app/models/testing/manual_waits.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"
#include "app/services/settings/model/settings_navigator.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using A = spine::Safeguard::Action;
using K = spine::Safeguard::Kind;
using Status = models::FinderExtensionModel::Status;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "window_alerts_test";
  static char* argv[] = {name, nullptr};
  static auto* a = new QCoreApplication(argc, argv);  // kept to the end of the program
  return *a;
}

// Opens questions of any tier, as no kind carries the gravest actions yet.
class Opening : public spine::Safeguards {
 public:
  using Safeguards::open;
};

class WindowAlertsTest : public ::testing::Test {
 protected:
  WindowAlertsTest() { app(); }

  spine::Safeguards::Question deleteDrive() {
    spine::Safeguards::Question q;
    q.title = "Delete Design Team?";
    q.cost = "Its 1,204 files leave every computer of the team.";
    q.verb = "Delete Drive";
    q.name = "Design Team";
    q.go = [this](const spine::SafeguardAnswer&) { ran.push_back("go"); };
    q.alternate = spine::Safeguards::Alternate{"Archive Instead", [this](const spine::SafeguardAnswer&) { ran.push_back("alternate"); }};
    q.cancelled = [this] { ran.push_back("cancelled"); };
    return q;
  }

  models::testing::ManualWaits waits;
  models::FinderExtensionModel finder{true, [] { return true; }, [] {}, waits.factory()};
  Opening sg;
  SettingsNavigator navigator;
  int toAccount = 0;
  std::vector<std::string> ran;
  WindowAlerts alerts{AlertModels{.safeguards = &sg, .finder = &finder, .navigator = &navigator},
                      [] { return std::optional<std::string>("d-1"); }, [this] { ++toAccount; }};
};

// The agents' model writes its status after a registration pass or a look of its watch; the
// column says it while an agent is down, and nothing while the agents are on their way.
TEST(WindowAlertsAgents, TheColumnSaysTheAgentsAreDownOnceTheirStatusSaysSo) {
  app();
  pelk::testing::TempDir units("alerts-units");
  // A manager whose tool does not run and whose units are not there: the pass ends "Not connected".
  spine::DaemonAgent agent(spine::AgentManager{units.path() + "/no-tool", {}, units.path() + "/none"});
  WindowAlerts alerts{AlertModels{.agent = &agent}, [] { return std::nullopt; }, [] {}};
  EXPECT_FALSE(alerts.shown()) << "Connecting\u2026 says the agents are on their way";
  EXPECT_EQ(alerts.property("agents").toString(), "");
  QSignalSpy changed(&alerts, &WindowAlerts::changed);
  agent.registerAgents();
  ASSERT_EQ(agent.status(), "Not connected");
  EXPECT_TRUE(alerts.shown());
  EXPECT_EQ(alerts.property("agents").toString(), "Not connected");
  EXPECT_GE(changed.count(), 1);
}

TEST_F(WindowAlertsTest, TheColumnComesAndGoesWithTheExtensionsStatus) {
  QSignalSpy changed(&alerts, &WindowAlerts::changed);
  EXPECT_FALSE(alerts.shown());
  finder.setStatus(Status::unknown);
  EXPECT_FALSE(alerts.shown());
  finder.setStatus(Status::disabled);
  EXPECT_TRUE(alerts.shown());
  EXPECT_EQ(alerts.property("refusal").toString(), "");
  EXPECT_FALSE(alerts.property("sessionEnded").toBool());
  EXPECT_EQ(alerts.property("reach").toMap().value("headline").toString(), "");
  EXPECT_EQ(alerts.property("finder").value<QObject*>(), &finder);
  finder.setStatus(Status::enabled);
  EXPECT_FALSE(alerts.shown());
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(WindowAlertsTest, DismissCancelsTheQuestionWhichClearsTheRefusal) {
  sg.refuse("This button asked the wrong question, so nothing ran.");
  ASSERT_TRUE(alerts.shown());
  EXPECT_EQ(alerts.property("refusal").toString(), "This button asked the wrong question, so nothing ran.");
  EXPECT_FALSE(alerts.asking());
  alerts.dismissRefusal();
  EXPECT_EQ(sg.refusal(), "");
  EXPECT_FALSE(alerts.shown());
}

TEST_F(WindowAlertsTest, ARefusalWhileAQuestionIsOpenIsTheCardsWarningNotAnAlert) {
  sg.open(K::Eject, A::deleteDrive, deleteDrive());
  ASSERT_TRUE(alerts.asking());
  QVariantMap card = alerts.property("confirm").toMap();
  EXPECT_EQ(card.value("title").toString(), "Delete Design Team?");
  EXPECT_EQ(card.value("body").toString(), "Its 1,204 files leave every computer of the team.");
  EXPECT_EQ(card.value("verb").toString(), "Delete Drive");
  EXPECT_EQ(card.value("typeName").toString(), "Design Team");
  EXPECT_EQ(card.value("alternate").toString(), "Archive Instead");
  EXPECT_TRUE(card.value("destructive").toBool());
  EXPECT_EQ(card.value("extra").toStringList(), QStringList());

  // The card's field writes the safeguards' typed name; a wrong one is refused there.
  QSignalSpy typed(&alerts, &WindowAlerts::typedChanged);
  alerts.setProperty("typed", "Design");
  EXPECT_EQ(sg.typed(), "Design");
  EXPECT_EQ(typed.count(), 1);
  alerts.answer("verb");
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(alerts.shown());
  card = alerts.property("confirm").toMap();
  EXPECT_EQ(card.value("extra").toStringList(), QStringList{"Type Design Team exactly to continue."});

  sg.setTyped("Design Team");
  EXPECT_EQ(alerts.property("typed").toString(), "Design Team");
  alerts.answer("verb");
  EXPECT_EQ(ran, std::vector<std::string>{"go"});
  EXPECT_FALSE(alerts.asking());
  EXPECT_FALSE(alerts.shown());
}

TEST_F(WindowAlertsTest, TheCardsAnswersReachTheSafeguards) {
  const struct {
    const char* choice;
    const char* typed;
    std::vector<std::string> ran;
  } cases[] = {
      {"alternate", "Design Team", {"alternate"}},
      {"cancel", "", {"cancelled"}},
      {"something else", "Design Team", {}},
  };
  for (const auto& c : cases) {
    ran.clear();
    sg.open(K::Eject, A::deleteDrive, deleteDrive());
    sg.setTyped(c.typed);
    alerts.answer(c.choice);
    EXPECT_EQ(ran, c.ran) << c.choice;
    EXPECT_EQ(alerts.asking(), c.ran.empty()) << c.choice;
    sg.cancel();
  }
}

TEST_F(WindowAlertsTest, SignInAgainGoesToTheAccountAndFreeUpSpaceAsksForStorage) {
  alerts.signInAgain();
  EXPECT_EQ(toAccount, 1);
  alerts.freeUpSpace();
  EXPECT_EQ(navigator.section(), SettingsSection::storage);
  EXPECT_EQ(navigator.takeAsked(), (WindowAsk{WindowAsk::Settings{SettingsSection::storage}}));
}

}  // namespace
}  // namespace pelk::app::views
