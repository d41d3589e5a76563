// What the account views read from the model and call on it: the waiting card in each waiting
// case, the waiting devices kept by id, the finished answers listed, and the approvals reached by
// device id.
#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include "app/account/approval_code.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/session_for.h"
#include "app/account/testing/waiting_device.h"

namespace pelk::app::account {
namespace {

using testing::ModelRig;
using testing::waitingDevice;

AccountState signedIn() { return AccountState{AccountState::Session{testing::sessionFor("https://gw.test", "tok")}}; }

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(AccountViews, TheWaitingCardFollowsTheWait) {
  ModelRig rig;
  auto model = rig.make(std::string("https://gw.test"));
  int changes = 0;
  QObject::connect(model.get(), &AccountModel::waitingCardChanged, [&] { ++changes; });
  EXPECT_TRUE(model->waitingCard().isEmpty());

  const struct {
    std::optional<std::string> code;
    QString shown, spoken;
  } codes[] = {
      {"ABCDEF", "ABC DEF", "Code A B C D E F"},
      {"ABCDE", "ABCDE", "Code A B C D E"},
      {"ABCDEFG", "ABCDEFG", "Code A B C D E F G"},
      {std::nullopt, "", ""},
  };
  for (const auto& c : codes) {
    model->setState(AccountState{AccountState::Waiting{"dev-here", {{"org-acme", "Acme", "member"}}, c.code}});
    const QVariantMap card = model->waitingCard();
    EXPECT_EQ(card["code"].toString(), c.shown);
    EXPECT_EQ(card["spokenCode"].toString(), c.spoken);
    EXPECT_FALSE(card["title"].toString().isEmpty());
  }
  // One pending organisation with nobody of the person's own to approve names it.
  EXPECT_EQ(model->waitingCard()["joining"].toString(), "You're joining Acme.");
  changes = 0;
  Standing owned;
  owned.orgs = {{"org-acme", "Acme", "owner", "pending", {}, false}};
  model->setStanding(owned);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(model->waitingCard()["joining"].toString(), "");

  // The sign-in ran out: the card is the ran-out copy, and only then is the wait paused so.
  EXPECT_FALSE(model->ranOut());
  const QVariantMap before = model->waitingCard();
  changes = 0;
  model->setHold(AccountHold{AccountHold::SignInRanOut{}});
  EXPECT_TRUE(model->ranOut());
  EXPECT_GE(changes, 1);
  EXPECT_NE(model->waitingCard()["title"], before["title"]);

  model->setState(signedIn());
  EXPECT_FALSE(model->ranOut());
  EXPECT_TRUE(model->waitingCard().isEmpty());
}

TEST(AccountViews, WaitingDevicesAreKeptByTheirId) {
  ModelRig rig;
  auto model = rig.make(std::string("https://gw.test"));
  PendingDevicesList* list = model->pendingDevices();
  QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model->setState(signedIn());
  EXPECT_FALSE(model->pendingKnown());

  const Approvals::Pending a = waitingDevice(1, "Alpha", "bo@example.test"),
                           b = waitingDevice(2, "Bravo", "ANA@Example.TEST"),
                           c = waitingDevice(3, "Charlie", "cy@example.test");
  model->applyPending({a, b}, true);
  EXPECT_TRUE(model->pendingKnown());
  ASSERT_EQ(list->rowCount(), 2);
  const QPersistentModelIndex rowA = list->index(0), rowB = list->index(1);
  // The person's own device, whatever the letter case of its e-mail, and another's with its line.
  EXPECT_TRUE(rowB.data(PendingDevicesList::OwnRole).toBool());
  EXPECT_FALSE(list->index(0).data(PendingDevicesList::OwnRole).toBool());
  EXPECT_EQ(rowA.data(PendingDevicesList::AskLineRole).toString(),
            "Ask bo@example.test for the code on Alpha. If nobody is setting up a device, decline it.");

  // A later list without Alpha, with Charlie before Bravo and Bravo renamed: Bravo's row is the
  // same row, moved and updated.
  Approvals::Pending renamed = b;
  renamed.name = "Bravo Two";
  model->applyPending({c, renamed}, true);
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_FALSE(rowA.isValid());
  ASSERT_TRUE(rowB.isValid());
  EXPECT_EQ(rowB.row(), 1);
  EXPECT_EQ(rowB.data(PendingDevicesList::NameRole).toString(), "Bravo Two");
  EXPECT_EQ(list->index(0).data(PendingDevicesList::DeviceIdRole).toString(), q(c.id));
  EXPECT_EQ(list->index(0).data(PendingDevicesList::EmailRole).toString(), "cy@example.test");

  // Signed out the person owns no device; the emptied list empties the rows.
  model->setState(AccountState{AccountState::SignedOut{}});
  EXPECT_FALSE(rowB.data(PendingDevicesList::OwnRole).toBool());
  model->refreshPending(false);
  EXPECT_FALSE(model->pendingKnown());
  EXPECT_EQ(list->rowCount(), 0);
}

// The person's device list holds the devices waiting too, so it is read again whenever a device
// joins or leaves the waiting list, and only then: a list read again unchanged, or with a device
// renamed, leaves it as it was.
TEST(AccountViews, ADeviceJoiningOrLeavingTheWaitReadsTheDeviceListAgain) {
  ModelRig rig;
  auto model = rig.make(std::string("https://gw.test"));
  const Approvals::Pending a = waitingDevice(1, "Alpha", "bo@example.test"),
                           b = waitingDevice(2, "Bravo", "ana@example.test");
  Approvals::Pending renamed = a;
  renamed.name = "Alpha Two";
  model->setState(signedIn());
  const struct {
    const char* what;
    std::vector<Approvals::Pending> list;
    bool reads;
  } steps[] = {
      {"the first read, nobody waiting", {}, false},
      {"one arrives", {a}, true},
      {"the same list again", {a}, false},
      {"it is renamed", {renamed}, false},
      {"a second arrives", {renamed, b}, true},
      {"the same two in another order", {b, renamed}, false},
      {"one leaves", {b}, true},
      {"the last leaves", {}, true},
  };
  for (const auto& step : steps) {
    const int before = rig.refreshDevices;
    model->applyPending(step.list, true);
    EXPECT_EQ(rig.refreshDevices - before, step.reads ? 1 : 0) << step.what;
  }
}

TEST(AccountViews, FinishedAnswersListedByIdWhileNotWaitingAgain) {
  ModelRig rig;
  auto model = rig.make(std::string("https://gw.test"));
  model->setState(signedIn());
  const Approvals::Pending a = waitingDevice(1, "Alpha"), b = waitingDevice(2, "Bravo");
  int changes = 0;
  QObject::connect(model.get(), &AccountModel::shownResultsChanged, [&] { ++changes; });
  using Shown = std::vector<std::pair<std::string, std::string>>;
  auto shown = [&] {
    Shown rows;
    for (const QVariant& row : model->shownResults()) {
      rows.push_back({row.toMap()["id"].toString().toStdString(), row.toMap()["text"].toString().toStdString()});
    }
    return rows;
  };
  // Bravo is answered while still listed: its answer waits, hidden, until the list drops it.
  model->applyPending({b}, true);
  model->recordResult(b, "Bravo was declined.", "t", model->generation());
  model->recordResult(a, "Alpha is added.", "t", model->generation());
  EXPECT_EQ(shown(), (Shown{{a.id, "Alpha is added."}}));
  changes = 0;
  model->applyPending({}, true);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(shown(), (Shown{{a.id, "Alpha is added."}, {b.id, "Bravo was declined."}}));
  changes = 0;
  model->dismissResult(q(a.id));
  EXPECT_GE(changes, 1);
  EXPECT_EQ(shown(), (Shown{{b.id, "Bravo was declined."}}));
  changes = 0;
  model->dismissResult("dev_unknown");
  EXPECT_EQ(changes, 0);
}

TEST(AccountViews, ApprovalsReachTheListedDeviceById) {
  ModelRig rig;
  rig.link.holdAt("gw.test");
  auto model = rig.make(std::string("https://gw.test"));
  model->setState(signedIn());
  const Approvals::Pending device = waitingDevice(4, "Desk");
  const QString code = q(approvalCode(device.recipient, device.nonce));
  model->applyPending({device}, true);

  EXPECT_TRUE(model->codeMatches(q(device.id), code.toLower()));
  EXPECT_FALSE(model->codeMatches("dev_unknown", code));
  EXPECT_EQ(model->codeMismatchLine(q(device.id), code.left(5) + (code[5] == 'Z' ? "Y" : "Z")),
            "That isn't the code on Desk. Type the six characters it shows.");
  EXPECT_EQ(model->codeMismatchLine(q(device.id), code.left(2)), "");
  EXPECT_EQ(model->codeMismatchLine("dev_unknown", "ZZZZZZ"), "");

  // Unknown ids and wrong codes start nothing; the wrong code says so.
  model->approveDevice("dev_unknown", code);
  model->declineDevice("dev_unknown");
  EXPECT_FALSE(model->working());
  model->approveDevice(q(device.id), "ZZZZZZ");
  EXPECT_FALSE(model->working());
  EXPECT_EQ(model->note(), "That isn't the code on Desk. Type the six characters it shows.");

  // The right code starts adding it, held at the gateway.
  model->approveDevice(q(device.id), code);
  EXPECT_TRUE(model->working());
  EXPECT_TRUE(testing::spinUntil([&] { return rig.link.held(); }));
}

// Two computers of one person enrolled under one host name wait in rows that show the same name
// and e-mail: the code read off either computer, typed in either row, is that computer's, and
// approves it.
TEST(AccountViews, TheCodeOfALookAlikeTypedInARowApprovesThatDevice) {
  ModelRig rig;
  rig.link.holdAt("/v1/devices/dev_2/approve");
  auto model = rig.make(std::string("https://gw.test"));
  model->setState(signedIn());
  const Approvals::Pending first = waitingDevice(1, "vm", "you@example.test"),
                           second = waitingDevice(2, "VM ", "You@example.test"),
                           stranger = waitingDevice(3, "vm", "you@example.test");
  const QString secondCode = q(approvalCode(second.recipient, second.nonce));
  model->applyPending({first, second}, true);

  EXPECT_TRUE(model->codeMatches(q(first.id), secondCode));
  EXPECT_EQ(model->codeMismatchLine(q(first.id), secondCode), "");
  const QString strangerCode = q(approvalCode(stranger.recipient, stranger.nonce));
  EXPECT_FALSE(model->codeMatches(q(first.id), strangerCode));
  EXPECT_EQ(model->codeMismatchLine(q(first.id), strangerCode),
            "That isn't the code on vm. Type the six characters it shows.");

  model->approveDevice(q(first.id), secondCode);
  EXPECT_TRUE(model->working());
  EXPECT_TRUE(testing::spinUntil([&] { return rig.link.held(); }));
}

}  // namespace
}  // namespace pelk::app::account
