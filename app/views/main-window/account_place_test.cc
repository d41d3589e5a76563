// The window's account place in the whole window's root over the real root view, a real account
// model whose gateway never answers (the test puts it in each state as the model itself would) and
// a devices model at the gateway stand-in: signed out the first run shows its door, a sign-in on
// its way its browser card with Cancel, the wait its code, Check now and Use a different account,
// registering the who card; signed in mid-run the first run stays until it ends, and then the
// window lands on the account place, its title whole in the window's bar, where the devices
// waiting for approval stand over the devices panel, with the heading of someone who runs the
// organisation only for the role "owner" or "admin" as written.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/testing/session_for.h"
#include "app/account/testing/waiting_device.h"
#include "app/design/testing/quick_find.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/testing/root_on_view.h"
#include "app/views/tray/testing/devices_scene.h"
#include "platform/desktop/defaults.h"


namespace {

using namespace pelk::app;
using pelk::app::account::AccountModel;
using pelk::app::account::AccountState;
using pelk::app::account::testing::ModelRig;
using pelk::app::views::testing::allNamed;
using pelk::design::testing::findNamed;

bool spinUntil(const std::function<bool()>& holds) { return account::testing::spinUntil(holds); }


}  // namespace

class AccountPlaceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<pelk::desktop::Defaults> defaults_;
  ModelRig rig_;
  std::unique_ptr<AccountModel> account_;
  views::testing::DevicesScene devices_;
  std::unique_ptr<views::MainWindowView> view_;
  QQuickView window_;
  std::unique_ptr<QQuickItem> root_;
  std::vector<account::Approvals::Pending> waiting_;

  QQuickItem* named(const char* name) { return findNamed(root_.get(), QLatin1String(name)); }
  QQuickItem* shown(const char* name) {
    QQuickItem* item = named(name);
    return item && item->isVisible() ? item : nullptr;
  }
  QString textOf(QQuickItem* under, const char* name) {
    QQuickItem* item = findNamed(under, QLatin1String(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  void click(QQuickItem* item) {
    QTest::mouseClick(&window_, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  // Signed in, and the first run ended as its all-set card's Done ends it.
  void signIn(const std::string& role) {
    account_->setState(AccountState{AccountState::Session{account::testing::sessionFor("https://gw.test", "tok", role)}});
    if (view_->showsFirstRun()) view_->finishFirstRun(QStringLiteral("done"));
  }
  // The first run's card's item named `name`, when shown.
  QQuickItem* onCard(const char* name) {
    QQuickItem* room = shown("firstRun");
    QQuickItem* item = room ? findNamed(room, QLatin1String(name)) : nullptr;
    return item && item->isVisible() ? item : nullptr;
  }
  void waitWithCode() {
    account_->setState(AccountState{AccountState::Waiting{"dev-here", {{"org-acme", "Acme", "member"}}, "7K2Q9D"}});
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    defaults_ = std::make_unique<pelk::desktop::Defaults>(home_.filePath(QStringLiteral("defaults.json")).toStdString());
    // Nothing the model sends is answered: the test sets every state itself.
    rig_.link.holdAt("gw.test");
    account_ = rig_.make("https://gw.test");
    devices_.setProperty("settle", true);
    devices_.setScene(QStringLiteral("mine"));
    QVERIFY(devices_.devices());
    for (uint8_t i = 1; i <= 3; ++i) {
      waiting_.push_back(account::testing::waitingDevice(i, "Computer " + std::to_string(i),
                                                         i == 2 ? "ana@example.test" : "bo@example.test"));
    }

    views::MainWindowModels models;
    models.account = account_.get();
    models.devices = devices_.devices();
    models.safeguards = devices_.safeguards();
    models.defaults = defaults_.get();
    view_ = views::testing::rootView(std::move(models));
    QString error;
    root_ = views::testing::showRoot(window_, view_.get(), error);
    QVERIFY2(root_, qPrintable(error));
    QVERIFY(QTest::qWaitForWindowExposed(&window_));
  }

  void signedOutTheFirstRunShowsItsDoor() {
    QQuickItem* key = nullptr;
    QVERIFY(spinUntil([&] { return (key = onCard("primaryKey")) != nullptr; }));
    QCOMPARE(key->property("text").toString(), QStringLiteral("Sign in"));
    QVERIFY(!named("shell"));
  }

  // A screen reader's press on Sign in, through the key's accessible interface, starts the sign-in
  // as a click does; the browser card's Cancel ends it.
  void aScreenReadersPressOnSignInStartsTheSignIn() {
    QQuickItem* key = nullptr;
    QVERIFY(spinUntil([&] { return (key = onCard("primaryKey")) != nullptr; }));
    // As it is while assistive tools listen: the controls make their accessible parts.
    QAccessible::setActive(true);
    QAccessibleInterface* shownAs = QAccessible::queryAccessibleInterface(key);
    QAccessibleActionInterface* actions = shownAs ? shownAs->actionInterface() : nullptr;
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(spinUntil([&] { return account_->phase() == AccountModel::Phase::SigningIn; }));
    QQuickItem* cancel = nullptr;
    QVERIFY(spinUntil([&] { return (cancel = onCard("cancel")) != nullptr; }));
    click(cancel);
    QVERIFY(spinUntil([&] { return account_->state().signedOut(); }));
    QVERIFY(spinUntil([&] { return onCard("primaryKey") != nullptr && !onCard("cancel"); }));
  }

  void aSignInOnItsWayShowsTheBrowserCardAndItsCancelEndsIt() {
    account_->setState(AccountState{AccountState::SigningIn{}});
    QQuickItem* status = nullptr;
    QVERIFY(spinUntil([&] { return (status = onCard("status")) != nullptr; }));
    QCOMPARE(status->property("text").toString(), QStringLiteral("Finish signing in in your browser."));
    QQuickItem* cancel = onCard("cancel");
    QVERIFY(cancel);
    click(cancel);
    QVERIFY(spinUntil([&] { return account_->state().signedOut(); }));
    QVERIFY(spinUntil([&] { return onCard("primaryKey") != nullptr && !onCard("cancel"); }));
  }

  void waitingShowsTheCodeTheCheckingLineAndItsKeys() {
    waitWithCode();
    account_->setChecking(std::string("PELK isn't answering just now. This device keeps checking."));
    QQuickItem* code = nullptr;
    QVERIFY(spinUntil([&] { return (code = onCard("code")) != nullptr; }));
    QCOMPARE(code->property("code").toString(), QStringLiteral("7K2Q9D"));
    QQuickItem* line = nullptr;
    QVERIFY(spinUntil([&] { return (line = onCard("line")) != nullptr; }));
    QCOMPARE(line->property("text").toString(), QStringLiteral("PELK isn't answering just now. This device keeps checking."));
    QCOMPARE(onCard("primaryKey")->property("text").toString(), QStringLiteral("Check now"));
    QVERIFY(onCard("differentAccount"));
    // The code is on screen, inside the window.
    const QPointF at = code->mapToScene(QPointF(0, 0));
    QVERIFY(at.x() >= 0 && at.y() >= 0 && at.x() + code->width() <= 1280 && at.y() + code->height() <= 800);
    account_->setChecking(std::nullopt);

    // Registering: the who card in the same place.
    account_->setState(AccountState{AccountState::Registering{"dev-here"}});
    account_->setDraft(account::RegistrationDraft{"ana@example.test", std::nullopt, "", false});
    QVERIFY(spinUntil([&] { return onCard("options") != nullptr; }));
    account_->setState(AccountState{AccountState::SignedOut{}});
  }

  void signedInTheWindowLandsOnTheAccountPlaceWithApprovalsOverTheDevices() {
    waitWithCode();
    QVERIFY(spinUntil([&] { return onCard("code") != nullptr; }));
    // Approved mid-run: the first run stays, greeting the organisation, until it ends.
    account_->setState(AccountState{AccountState::Session{account::testing::sessionFor("https://gw.test", "tok", "admin")}});
    QVERIFY(spinUntil([&] { return onCard("primaryKey") != nullptr; }));
    QCOMPARE(onCard("primaryKey")->property("text").toString(), QStringLiteral("Continue"));
    QVERIFY(!named("shell"));
    signIn("admin");
    QQuickItem* page = nullptr;
    QVERIFY(spinUntil([&] { return (page = shown("accountPage")) != nullptr; }));
    QCOMPARE(view_->places()->place(), QStringLiteral("account"));
    QVERIFY(!shown("firstRun"));
    // The bar is made standing on the place: its title is whole in a window with room to spare.
    QQuickItem* title = findNamed(named("windowBar"), QStringLiteral("title"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QStringLiteral("Account"));
    QVERIFY(!title->property("truncated").toBool());
    QVERIFY(title->width() >= title->implicitWidth());
    QVERIFY(!findNamed(page, QStringLiteral("signInSlot"))->isVisible());

    // The account's settings page draws them once its snapshot has the session too.
    QQuickItem* approvals = nullptr;
    QQuickItem* devices = nullptr;
    QVERIFY(spinUntil([&] {
      approvals = findNamed(page, QStringLiteral("approvalsSlot"));
      devices = findNamed(page, QStringLiteral("devicesSlot"));
      return approvals && approvals->isVisible() && devices && devices->isVisible();
    }));
    QCOMPARE(textOf(approvals, "heading"), QStringLiteral("Devices waiting for you"));
    // The approvals stand over the devices panel, 16 apart, and the panel draws the person's devices.
    QVERIFY2(spinUntil([&] {
               return approvals->height() > 0 && devices->height() > 0 &&
                      devices->y() == approvals->y() + approvals->height() + 16;
             }),
             qPrintable(QStringLiteral("approvals at %1 + %2, devices at %3")
                            .arg(approvals->y())
                            .arg(approvals->height())
                            .arg(devices->y())));
    QVERIFY(spinUntil([&] { return findNamed(devices, QStringLiteral("tile:me")) != nullptr; }));
  }

  void oneAndThreeWaitingComputersEachGetARowWithTheirCodeField() {
    signIn("owner");
    QVERIFY(spinUntil([&] { return shown("accountPage") != nullptr; }));
    for (size_t count : {size_t{1}, size_t{3}}) {
      account_->applyPending(std::vector<account::Approvals::Pending>(waiting_.begin(), waiting_.begin() + count), true);
      std::vector<QQuickItem*> fields;
      QVERIFY2(spinUntil([&] {
                 fields.clear();
                 allNamed(named("approvalsSlot"), QStringLiteral("code"), fields);
                 return fields.size() == count;
               }),
               qPrintable(QString::number(count)));
      std::vector<QQuickItem*> asks;
      allNamed(named("approvalsSlot"), QStringLiteral("ask"), asks);
      int askLines = 0;
      for (QQuickItem* ask : asks) askLines += ask->isVisible();
      // Ana's own computer asks nobody for its code.
      QCOMPARE(askLines, count == 1 ? 1 : 2);
    }
  }

  // Three computers waiting over the person's devices make the page taller than the window: the
  // wheel over it scrolls it down until the last device's card stands whole above the window's foot.
  void withThreeWaitingTheWheelScrollsThePageToItsLastDevice() {
    signIn("owner");
    QQuickItem* page = nullptr;
    QVERIFY(spinUntil([&] { return (page = shown("accountPage")) != nullptr; }));
    account_->applyPending(waiting_, true);
    QVERIFY(spinUntil([&] {
      std::vector<QQuickItem*> fields;
      allNamed(named("approvalsSlot"), QStringLiteral("code"), fields);
      return fields.size() == 3;
    }));
    QQuickItem* devices = named("devicesSlot");
    QVERIFY(spinUntil([&] { return findNamed(devices, QStringLiteral("tile:me")) != nullptr; }));
    spinUntil([&] { return page->property("contentHeight").toReal() > page->height(); });
    QVERIFY2(page->property("contentHeight").toReal() > page->height(),
             qPrintable(QStringLiteral("content %1 in %2; column %3, approvals %4, devices %5 (%6)")
                        .arg(page->property("contentHeight").toReal())
                        .arg(page->height())
                        .arg(named("accountColumn")->implicitHeight())
                        .arg(named("approvalsSlot")->height())
                        .arg(devices->height())
                        .arg(devices->implicitHeight())));
    const QPointF over = page->mapToScene(QPointF(page->width() / 2, page->height() / 2));
    const auto bottomOfDevices = [&] { return devices->mapToScene(QPointF(0, devices->height())).y(); };
    for (int turn = 0; turn < 60 && bottomOfDevices() > 800; ++turn) {
      QWheelEvent wheel(over, window_.mapToGlobal(over), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      wheel.setTimestamp(ulong(1000 + 100 * turn));
      QCoreApplication::sendEvent(&window_, &wheel);
      spinUntil([&] { return !page->property("moving").toBool(); });
    }
    QVERIFY2(bottomOfDevices() <= 800, qPrintable(QStringLiteral("the devices end at %1, the page scrolled %2 of %3 in %4")
                                                       .arg(bottomOfDevices())
                                                       .arg(page->property("contentY").toReal())
                                                       .arg(page->property("contentHeight").toReal())
                                                       .arg(page->height())));
    QVERIFY(page->property("contentY").toReal() > 0);
    account_->applyPending({}, true);
    page->setProperty("contentY", 0);
  }

  void theHeadingOfSomeoneWhoRunsTheOrganisationNeedsTheRoleAsWritten() {
    const struct {
      const char* role;
      const char* heading;
    } cases[] = {{"owner", "Devices waiting for you"},
                 {"admin", "Devices waiting for you"},
                 {"Owner", "Your devices waiting to join"},
                 {"member", "Your devices waiting to join"}};
    for (const auto& c : cases) {
      signIn(c.role);
      QVERIFY2(spinUntil([&] { return textOf(named("approvalsSlot"), "heading") == QLatin1String(c.heading); }),
               c.role);
      QCOMPARE(view_->places()->admin(), QLatin1String(c.heading) == QLatin1String("Devices waiting for you"));
    }
  }

  // The root goes while its window still draws: one more frame lets the scene graph free the
  // textures of the cards it held.
  void cleanupTestCase() {
    root_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_.releaseResources();
    (void)window_.grabWindow();
  }

  void aSignOutAfterTheFirstRunShowsTheFirstRunAgain() {
    signIn("owner");
    QVERIFY(spinUntil([&] { return shown("accountPage") != nullptr; }));
    QVERIFY(view_->places()->signedIn());
    account_->setState(AccountState{AccountState::SignedOut{}});
    QVERIFY(spinUntil([&] { return !view_->places()->signedIn() && !view_->places()->admin(); }));
    QVERIFY(spinUntil([&] { return onCard("primaryKey") != nullptr; }));
    QVERIFY(!named("accountPage"));
  }
};

QTEST_MAIN(AccountPlaceTest)
#include "account_place_test.moc"
#include "app/views/main-window/testing/window_plugins.h"
