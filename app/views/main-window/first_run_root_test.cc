// The whole window's root over the real root view and a real account model whose gateway never
// answers (the test puts it in each state as the model itself would): a first run approved
// mid-way stays, its cards pressed one by one, until one of its keys ends it; each exit does what
// it says (Done: the shell; Show me around: the tour's first card over the shell; Make a drive:
// the new-drive state), and the first run is not asked again. The tour's card moves with Next,
// Back and Return, and closes with Skip, Escape, the backdrop and the closing card's Done.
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
#include "app/design/testing/quick_find.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/testing/root_on_view.h"
#include "platform/desktop/defaults.h"

namespace {

using namespace pelk::app;
using pelk::app::account::AccountState;
using pelk::app::account::testing::ModelRig;
using pelk::app::views::testing::allNamed;
using pelk::design::testing::findNamed;

bool spinUntil(const std::function<bool()>& holds) { return account::testing::spinUntil(holds); }


}  // namespace

class FirstRunRootTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<pelk::desktop::Defaults> defaults_;
  ModelRig rig_;
  std::unique_ptr<account::AccountModel> account_;
  std::unique_ptr<views::MainWindowView> view_;
  QQuickView window_;
  std::unique_ptr<QQuickItem> root_;

  QQuickItem* named(const char* name) { return findNamed(root_.get(), QLatin1String(name)); }
  QQuickItem* shown(const char* name) {
    QQuickItem* item = named(name);
    return item && item->isVisible() ? item : nullptr;
  }
  void click(QQuickItem* item) {
    QTest::mouseClick(&window_, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  // The shown, enabled item named `name` under `under` whose text starts with `text` (any text
  // when empty): a card going out can still be drawn beside the one coming in.
  QQuickItem* key(QQuickItem* under, const char* name, const QString& text = {}) {
    std::vector<QQuickItem*> all;
    allNamed(under, QLatin1String(name), all);
    for (QQuickItem* item : all)
      if (item->isVisible() && item->isEnabled() && item->property("text").toString().startsWith(text)) return item;
    return nullptr;
  }
  QQuickItem* cardKey(const char* name, const QString& text = {}) { return key(shown("firstRun"), name, text); }
  QQuickItem* tour() {
    QQuickItem* t = shown("tour");
    return t && t->property("shown").toBool() ? t : nullptr;
  }
  QString tourTitle() {
    QQuickItem* heading = findNamed(named("tour"), QStringLiteral("heading"));
    return heading ? heading->property("title").toString() : QString();
  }
  bool pressCardKey(const char* name, const QString& text) {
    QQuickItem* item = nullptr;
    if (!spinUntil([&] { return (item = cardKey(name, text)) != nullptr; })) return false;
    click(item);
    return true;
  }

  // A first run from the door: the device waits for approval, is approved as `role`, and the
  // person presses Continue under "You're in." and the storage card's Use key once its disk is
  // measured; the all-set card is up.
  void toAllSet(const std::string& role) {
    (void)defaults_->remove("firstRun.storageAsked");
    account_->setState(AccountState{AccountState::SignedOut{}});
    QVERIFY(spinUntil([&] { return cardKey("primaryKey", QStringLiteral("Sign in")) != nullptr; }));
    account_->setState(AccountState{AccountState::Waiting{"dev-here", {{"org-acme", "Acme", "member"}}, "7K2Q9D"}});
    QVERIFY(spinUntil([&] { return cardKey("primaryKey", QStringLiteral("Check now")) != nullptr; }));
    account_->setState(
        AccountState{AccountState::Session{account::testing::sessionFor("https://gw.test", "tok", role)}});
    // Signed in mid-run, the first run stays until it ends.
    QVERIFY(pressCardKey("primaryKey", QStringLiteral("Continue")));
    QVERIFY(!named("shell"));
    QVERIFY(pressCardKey("primaryKey", QStringLiteral("Use ")));
    QVERIFY(spinUntil([&] { return cardKey("showAround") != nullptr; }));
    QVERIFY(!named("shell"));
  }

  void ended() {
    QVERIFY(spinUntil([&] { return shown("shell") != nullptr && !named("firstRun"); }));
    QCOMPARE(defaults_->boolValue("firstRun.storageAsked"), std::optional<bool>(true));
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    defaults_ = std::make_unique<pelk::desktop::Defaults>(home_.filePath(QStringLiteral("defaults.json")).toStdString());
    rig_.link.holdAt("gw.test");
    account_ = rig_.make("https://gw.test");
    views::MainWindowModels models;
    models.account = account_.get();
    models.defaults = defaults_.get();
    view_ = views::testing::rootView(std::move(models));
    QString error;
    root_ = views::testing::showRoot(window_, view_.get(), error);
    QVERIFY2(root_, qPrintable(error));
    QVERIFY(QTest::qWaitForWindowExposed(&window_));
  }

  void signedOutTheSlotShowsTheDoor() {
    QVERIFY(spinUntil([&] { return cardKey("primaryKey", QStringLiteral("Sign in")) != nullptr; }));
    QVERIFY(shown("firstRun"));
    QVERIFY(!named("firstRunSignIn"));
    QVERIFY(!named("shell"));
    QVERIFY(!tour());
  }

  void doneLeadsToTheShell() {
    toAllSet("member");
    QVERIFY(pressCardKey("primaryKey", QStringLiteral("Done")));
    ended();
    QCOMPARE(view_->tourIndex(), -1);
    QVERIFY(!view_->creating());
    QVERIFY(!tour());
  }

  void makeADriveLeadsToTheNewDriveState() {
    toAllSet("owner");
    QVERIFY(pressCardKey("primaryKey", QStringLiteral("Make a drive")));
    ended();
    QVERIFY(view_->creating());
    QVERIFY(!tour());
    // The new-drive sheet comes up over the shell with its step card, and goes with closeCreating.
    QVERIFY(spinUntil([&] { return shown("createDriveSheet"); }));
    QVERIFY(shown("stepCard"));
    view_->closeCreating();
    QVERIFY(spinUntil([&] { return !named("createDriveSheet"); }));
    QVERIFY(!view_->property("createDrive").value<QObject*>());
  }

  // Show me around: the shell with the tour's first card over it, which says how to make a drive
  // appear while none is mounted; Next, Back and Return move it, Escape closes it.
  void showMeAroundPutsTheTourOverTheShell() {
    toAllSet("member");
    QVERIFY(pressCardKey("showAround", QString()));
    ended();
    QVERIFY(spinUntil([&] { return tour() != nullptr; }));
    QCOMPARE(view_->tourIndex(), 0);
    QCOMPARE(tourTitle(), QStringLiteral("Files"));
    QQuickItem* heading = findNamed(named("tour"), QStringLiteral("heading"));
    QCOMPARE(heading->property("lead").toString(), QStringLiteral("Mount a drive and it appears in the Files sidebar."));
    QVERIFY(!key(tour(), "back"));

    QVERIFY(spinUntil([&] { return key(tour(), "primaryKey", QStringLiteral("Next")) != nullptr; }));
    click(key(tour(), "primaryKey", QStringLiteral("Next")));
    QVERIFY(spinUntil([&] { return view_->tourIndex() == 1 && tourTitle() == QLatin1String("The top bar"); }));
    QQuickItem* back = nullptr;
    QVERIFY(spinUntil([&] { return (back = key(tour(), "back")) != nullptr; }));
    click(back);
    QVERIFY(spinUntil([&] { return view_->tourIndex() == 0; }));
    QTest::keyClick(&window_, Qt::Key_Return);
    QVERIFY(spinUntil([&] { return view_->tourIndex() == 1; }));
    QTest::keyClick(&window_, Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return view_->tourIndex() == -1 && !shown("tour"); }));
    QVERIFY(shown("shell"));
  }

  // Opened again from the window's places: Skip, a click on the backdrop beside the card, and the
  // closing card's Done each close it.
  void skipTheBackdropAndTheClosingCardsDoneCloseTheTour() {
    QVERIFY(spinUntil([&] { return shown("shell") != nullptr; }));
    const struct {
      const char* how;
      int from;
    } cases[] = {{"skip", 2}, {"backdrop", 0}, {"closing Done", 4}};
    for (const auto& c : cases) {
      view_->places()->showMeAround();
      QVERIFY2(spinUntil([&] { return tour() != nullptr && view_->tourIndex() == 0; }), c.how);
      for (int i = 0; i < c.from; ++i) view_->tourNext();
      QVERIFY2(spinUntil([&] { return view_->tourIndex() == c.from; }), c.how);
      if (QLatin1String(c.how) == QLatin1String("skip")) {
        QQuickItem* skip = nullptr;
        QVERIFY2(spinUntil([&] { return (skip = key(tour(), "skip")) != nullptr; }), c.how);
        click(skip);
      } else if (QLatin1String(c.how) == QLatin1String("backdrop")) {
        QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(20, 400));
      } else {
        QVERIFY(spinUntil([&] { return tourTitle() == QLatin1String("That is all you need."); }));
        QVERIFY(!key(tour(), "skip"));
        click(key(tour(), "primaryKey", QStringLiteral("Done")));
      }
      QVERIFY2(spinUntil([&] { return view_->tourIndex() == -1 && !shown("tour"); }), c.how);
    }
  }

  void cleanupTestCase() {
    root_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_.releaseResources();
    (void)window_.grabWindow();
  }
};

QTEST_MAIN(FirstRunRootTest)
#include "first_run_root_test.moc"
#include "app/views/main-window/testing/window_plugins.h"
