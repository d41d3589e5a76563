// The settings service's shared behaviour: the features still to come, the sentences of what this
// version cannot do (answered later, touching nothing), notifications saved on this device and
// read back, the take-over, and how a page confirms a destructive action with each kind of service.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "app/services/settings/confirm_host_asking.h"
#include "app/services/settings/notification_setting.h"
#include "app/services/settings/settings_soon.h"
#include "app/services/settings/testing/recording_settings_service.h"
#include "platform/desktop/defaults.h"

using namespace pelk::app::views;
using pelk::app::views::testing::RecordingSettingsService;

namespace {

// Waits, bounded, for an answer the service gives on a later turn of the event loop.
bool answeredWithin(const std::optional<SettingsOutcome>& got) {
  // Runs the event loop while it waits, so the service's queued answer can arrive, and returns as
  // soon as it does. False means 5 seconds passed without one, so callers wrap this in QVERIFY.
  return QTest::qWaitFor([&] { return got.has_value(); }, 5000);
}

// An asker that keeps the handler of its one question, for the test to answer.
class HeldAsker : public ConfirmAsking {
 public:
  // Both are plain counts: confirmThen compares asked with its table, and dismissed tells whether
  // the question was taken down and when.
  int asked = 0, dismissed = 0;
  std::function<void(ConfirmAnswer)> handler;
  void ask(const SettingsConfirm&, std::function<void(ConfirmAnswer)> h) override {
    ++asked;
    // Kept, not called, so confirmThen returns with the question still open and the test can look
    // at that state before it answers, or never answer.
    handler = std::move(h);
  }
  void dismiss() override { ++dismissed; }
};

using Unavailable = std::function<void(SettingsService&, SettingsAnswer)>;

}  // namespace

// Lets the callable travel through a QTest column to QFETCH. The macro specializes a Qt template,
// so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Unavailable)

class SettingsServiceTest : public QObject {
  Q_OBJECT

 private slots:
  void soonSet_data() {
    QTest::addColumn<int>("serves");  // -1 unknown, 0 no, 1 yes
    QTest::addColumn<int>("members");
    QTest::addColumn<bool>("moves");
    QTest::newRow("unknown") << -1 << 9 << false;
    QTest::newRow("served") << 1 << 9 << false;
    // The two more than in the other rows are driveMove and defaultDisk. Only a known no adds
    // them; an unknown counts like a yes, so nothing is called missing before it is known to be.
    QTest::newRow("known absent") << 0 << 11 << true;
  }
  void soonSet() {
    QFETCH(int, serves);
    QFETCH(int, members);
    QFETCH(bool, moves);
    // A column of int carries three states: -1 becomes an empty optional, 0 becomes false and 1
    // becomes true.
    const std::optional<bool> servesMoves = serves < 0 ? std::nullopt : std::optional<bool>(serves == 1);
    const std::set<SettingsSoon> soon = liveSoon(servesMoves);
    // The size together with the membership checks below pins the whole set: the nine of the loop
    // make 9, and with the two moves 11, so an unexpected member fails here even though no check
    // names it.
    QCOMPARE(int(soon.size()), members);
    QVERIFY(!soon.count(SettingsSoon::whoCanOpen));
    QCOMPARE(bool(soon.count(SettingsSoon::driveMove)), moves);
    QCOMPARE(bool(soon.count(SettingsSoon::defaultDisk)), moves);
    for (SettingsSoon always : {SettingsSoon::retire, SettingsSoon::askManager, SettingsSoon::accountWeb,
                                SettingsSoon::renameOrg, SettingsSoon::mark, SettingsSoon::orgDefaults,
                                SettingsSoon::linkPolicy, SettingsSoon::transferOwnership, SettingsSoon::billing}) {
      QVERIFY2(soon.count(always), rawValue(always).data());
    }
    // The page reads the same set as the enums' values.
    RecordingSettingsService service;
    // Set before soonList is read, as the list follows this field. Only its length is compared
    // here; names are looked up in aPageHoldsItsCall.
    service.servesMoves = servesMoves;
    QCOMPARE(service.soonList().size(), members);
  }

  void rawNames() {
    // Walks the enum by number from 0 to billing, so each value in that range needs a raw name
    // that parses back to it. An enumerator placed after billing is not reached until this bound
    // moves; the loop below depends on storage in the same way.
    for (int i = 0; i <= int(SettingsSoon::billing); ++i) {
      QCOMPARE(settingsSoonFromRaw(rawValue(SettingsSoon(i))), std::optional(SettingsSoon(i)));
    }
    for (int i = 0; i <= int(SystemSettingsPlace::storage); ++i) {
      QCOMPARE(systemSettingsPlaceFromRaw(rawValue(SystemSettingsPlace(i))), std::optional(SystemSettingsPlace(i)));
    }
    // Parsing is exact: a capital first letter, a trailing space or an underscore spelling is
    // refused by both parsers, not corrected to the nearest name.
    for (const char* other : {"DriveMove", "billing ", "", "login_items", "Storage"}) {
      QCOMPARE(settingsSoonFromRaw(other), std::nullopt);
      QCOMPARE(systemSettingsPlaceFromRaw(other), std::nullopt);
    }
    // The round trip above would still pass if a name changed in both directions at once, so one
    // name of each enum is also held to its literal spelling.
    QCOMPARE(rawValue(SettingsSoon::transferOwnership), std::string_view("transferOwnership"));
    QCOMPARE(rawValue(SystemSettingsPlace::finderExtension), std::string_view("finderExtension"));
  }

  void notAvailableYet_data() {
    QTest::addColumn<Unavailable>("call");
    QTest::addColumn<QString>("sentence");
    alignas(std::max_align_t) static const char opaque[64] = {};
    // The base's body never reads its policy; the page's record of it comes with share links.
    const auto& policy = *reinterpret_cast<const LinkPolicy*>(opaque);
    // Each row pairs one call with its exact sentence. The rows use the form that takes a
    // callback; the form that returns a SettingsCall is tried in callThroughQml.
    QTest::newRow("removeKeptOffline")
        << Unavailable([](SettingsService& s, SettingsAnswer a) { s.removeKeptOffline("d1", "Rushes", a); })
        << QString::fromUtf8("Removing a folder from here arrives in a later version. In Files, right-click it and "
                             "choose PELK DRIVE \u25B8 Make Online Only.");
    QTest::newRow("askManager") << Unavailable([](SettingsService& s, SettingsAnswer a) { s.askManager("d1", a); })
                                << "Asking a manager from here arrives in a later version. Nothing was sent.";
    QTest::newRow("retireDrive") << Unavailable([](SettingsService& s, SettingsAnswer a) { s.retireDrive("", a); })
                                 << "Retiring a drive from the app arrives with Bring it back. Nothing changed.";
    QTest::newRow("bringBack") << Unavailable([](SettingsService& s, SettingsAnswer a) { s.bringBack("d1", a); })
                               << "Bringing a drive back arrives in a later version.";
    QTest::newRow("openAccountWeb") << Unavailable([](SettingsService& s, SettingsAnswer a) { s.openAccountWeb(a); })
                                    << "Sign-in methods and the Recovery Kit arrive on the web in a later version.";
    QTest::newRow("renameOrganization")
        << Unavailable([](SettingsService& s, SettingsAnswer a) { s.renameOrganization("Acme Two", a); })
        << QString::fromUtf8(
               "Renaming the organization from the app arrives in a later version. Its name didn\u2019t change.");
    QTest::newRow("setMark") << Unavailable([](SettingsService& s, SettingsAnswer a) { s.setMark(a); })
                             << QString::fromUtf8("Choosing the organization\u2019s mark arrives in a later version. "
                                                  "Nothing changed.");
    QTest::newRow("setOrgDefaults")
        << Unavailable([](SettingsService& s, SettingsAnswer a) {
             s.setOrgDefaults(OrgDefaults{WhoCanOpen::onlyAdded, 5, 30}, a);
           })
        << "Defaults for new drives and devices arrive in a later version. Nothing changed.";
    QTest::newRow("setLinkPolicy")
        << Unavailable([&policy](SettingsService& s, SettingsAnswer a) { s.setLinkPolicy(policy, a); })
        << "The share-link policy arrives with share links, in a later version. Nothing changed.";
    QTest::newRow("openBilling") << Unavailable([](SettingsService& s, SettingsAnswer a) { s.openBilling(a); })
                                 << "Billing arrives on the web in a later version. Nothing was charged or changed.";
  }
  void notAvailableYet() {
    QFETCH(Unavailable, call);
    QFETCH(QString, sentence);
    RecordingSettingsService service;
    std::optional<SettingsOutcome> got;
    // The callback writes to a local by reference, so the test has to stay in this function until
    // the answer has come or the wait has failed.
    call(service, [&got](const SettingsOutcome& o) { got = o; });
    // Every answer comes after the call has returned, as a page expects of a call it marks busy.
    QVERIFY(!got);
    QVERIFY(answeredWithin(got));
    QCOMPARE(got->kind(), SettingsOutcome::NotAvailableYet);
    QCOMPARE(got->sentence(), sentence);
    QVERIFY(!got->succeeded());
    // The recorder logged no action, so the sentence was the call's whole effect.
    QVERIFY(service.calls.empty());
  }

  // A QML page holds the call: busy until the answer, then the outcome, finished once.
  void callThroughQml() {
    RecordingSettingsService service;
    // The form without a callback returns a call object, which this test owns and deletes. The spy
    // can be attached after the call is made only because the answer waits for a later turn of the
    // event loop.
    std::unique_ptr<SettingsCall> call(service.retireDrive(QStringLiteral("d1")));
    QSignalSpy finished(call.get(), &SettingsCall::finished);
    QVERIFY(call->busy());
    QVERIFY(finished.wait(5000));
    QVERIFY(!call->busy());
    QCOMPARE(call->outcome(), SettingsOutcome::notAvailableYet(
                                  "Retiring a drive from the app arrives with Bring it back. Nothing changed."));
    // The first answer is final: a second one neither emits finished again nor replaces the
    // outcome, so a page never sees a settled call change.
    call->answer(SettingsOutcome::done("late"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(call->outcome().kind(), SettingsOutcome::NotAvailableYet);

    // A kind the service does not know sends nothing.
    SettingsService& page = service;  // the forms a page calls
    // "SaveLanded" differs from the known "saveLanded" only in its first letter. The call still
    // comes back as an object and settles as Failed, so a page needs no separate path for a bad
    // name.
    std::unique_ptr<SettingsCall> unknown(page.setNotification(QStringLiteral("SaveLanded"), true));
    // Polls busy instead of waiting for the signal, which also works if the call has already
    // finished.
    QVERIFY(QTest::qWaitFor([&] { return !unknown->busy(); }, 5000));
    QCOMPARE(unknown->outcome().kind(), SettingsOutcome::Failed);
    QVERIFY(service.calls.empty());
  }

  void setNotification_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("on");
    for (const char* kind : {"deviceWantsToJoin", "saveLanded", "lowOnRoom", "updateReady"}) {
      // Four kinds with two values each make eight rows, named like "saveLanded on".
      for (bool on : {false, true}) QTest::addRow("%s %s", kind, on ? "on" : "off") << QString(kind) << on;
    }
  }
  void setNotification() {
    QFETCH(QString, kind);
    QFETCH(bool, on);
    QTemporaryDir home;
    // The file lies in a temporary directory, so the person's own defaults are not touched and
    // each row starts with none. The objects are declared in the order home, defaults, service, so
    // each outlives the one that uses it.
    pelk::desktop::Defaults defaults(home.filePath(QStringLiteral("defaults.json")).toStdString());
    // The result is dereferenced at once, so the table may hold only names that
    // notificationKindFromRaw knows.
    const NotificationKind k = *notificationKindFromRaw(kind.toStdString());
    // From the other value, so each case shows a change.
    QVERIFY(bool(defaults.set(notifyDefaultsKey(k), !on)));
    RecordingSettingsService service;
    service.defaults = &defaults;
    SettingsService& page = service;
    std::unique_ptr<SettingsCall> call(page.setNotification(kind, on));
    QVERIFY(QTest::qWaitFor([&] { return !call->busy(); }, 5000));
    QCOMPARE(call->outcome(), SettingsOutcome::done("Saved on this device only."));
    // Spells the key out instead of calling notifyDefaultsKey: saveLanded must be stored under
    // "notify.saveLanded", and a changed prefix would lose choices already saved.
    QCOMPARE(defaults.boolValue("notify." + kind.toStdString()), std::optional<bool>(on));
    // Another reader of the same file sees it too.
    pelk::desktop::Defaults again(defaults.path());
    // The second Defaults opens the same path afresh, so the value must have reached the file and
    // not just the first object's memory.
    QCOMPARE(notificationIsOn(k, again), on);
  }

  void takeOver() {
    RecordingSettingsService service;
    service.takeOver();  // nothing installed: nothing happens
    QVERIFY(service.calls.empty());
    int ran = 0;
    // An installed action stays installed: two calls run it twice, so it is not used up by the
    // first.
    service.takeOverAction.install([&ran] { ++ran; });
    service.takeOver();
    QCOMPARE(ran, 1);
    service.takeOver();
    QCOMPARE(ran, 2);
  }

  void confirmThen_data() {
    QTest::addColumn<bool>("confirms");
    QTest::addColumn<int>("answer");  // -1: the question is left unanswered
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("runs");
    // A service that confirms for itself is never preceded by the page's question, so the person
    // is not asked twice.
    QTest::newRow("service confirms") << true << -1 << 0 << true;
    QTest::newRow("page asks, verb") << false << int(ConfirmAnswer::verb) << 1 << true;
    QTest::newRow("page asks, cancel") << false << int(ConfirmAnswer::cancel) << 1 << false;
    // Only the verb counts as a yes; the alternate answer is treated like cancel here.
    QTest::newRow("page asks, alternate") << false << int(ConfirmAnswer::alternate) << 1 << false;
    QTest::newRow("page asks, unanswered") << false << -1 << 1 << false;
  }
  void confirmThen() {
    QFETCH(bool, confirms);
    QFETCH(int, answer);
    QFETCH(int, asked);
    QFETCH(bool, runs);
    RecordingSettingsService service;
    service.confirms = confirms;
    HeldAsker asker;
    std::optional<SettingsOutcome> got;
    pelk::app::views::confirmThen(
        service, &asker, SettingsConfirm::signOutThisDevice(2),
        [&service](SettingsAnswer a) { service.clearCache("d1", std::move(a)); },
        [&got](const SettingsOutcome& o) { got = o; });
    QCOMPARE(asker.asked, asked);
    // Nothing runs before the person answers.
    QCOMPARE(service.calls.empty(), !confirms);
    // The row's -1 is no ConfirmAnswer, so it must not be cast; skipping the handler is what
    // leaves the question unanswered.
    if (answer >= 0) asker.handler(ConfirmAnswer(answer));
    if (!runs) {
      // Gives queued events a turn, so an action started late would show before the checks.
      QTest::qWait(0);
      QVERIFY(service.calls.empty());
      QVERIFY(!got);
      // confirmThen does not dismiss after a no. The window's own host takes its question down
      // itself on cancel, as the next test shows.
      QCOMPARE(asker.dismissed, 0);
      return;
    }
    QCOMPARE(service.calls, std::vector<std::string>{"clearCache"});
    // The question stays up, busy, while the call runs; it goes when the call answers.
    QCOMPARE(asker.dismissed, 0);
    QVERIFY(answeredWithin(got));
    // When the service confirmed for itself no question was put up, so there is none to dismiss.
    QCOMPARE(asker.dismissed, confirms ? 0 : 1);
    QCOMPARE(*got, SettingsOutcome::done(""));
  }

  // With the window's own host: the question stays up, busy, after its verb and goes when the
  // action answers, so no card is left over the window.
  void theHostsQuestionGoesWhenTheActionAnswers() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Pelk.Settings\nConfirmHost {}", QUrl());
    std::unique_ptr<QObject> host(component.create());
    QVERIFY2(host, qPrintable(component.errorString()));
    // The asker works on the host through a plain pointer, so the host is declared first and
    // outlives it.
    ConfirmHostAsking asker(host.get());
    RecordingSettingsService service;
    service.confirms = false;
    std::optional<SettingsOutcome> got;
    pelk::app::views::confirmThen(
        service, &asker, SettingsConfirm::clearCache("Studio", 1'000'000'000, false),
        [&service](SettingsAnswer a) { service.clearCache("d1", std::move(a)); },
        [&got](const SettingsOutcome& o) { got = o; });
    // A non-null confirm property on the host means a question is showing; the checks below follow
    // the question through it.
    QVERIFY(!host->property("confirm").isNull());
    QVERIFY(service.calls.empty());
    // Found by name at run time with a QVariant argument. A mismatch would not stop the build; it
    // would show in the calls check that follows.
    QMetaObject::invokeMethod(host.get(), "answer", Q_ARG(QVariant, QStringLiteral("verb")));
    QCOMPARE(service.calls, std::vector<std::string>{"clearCache"});
    QVERIFY(!host->property("confirm").isNull());
    QVERIFY(answeredWithin(got));
    QVERIFY(host->property("confirm").isNull());

    // Cancel dismisses at once and runs nothing.
    service.calls.clear();
    // Both records are cleared, or the first round's outcome would make the final check of got
    // fail.
    got.reset();
    pelk::app::views::confirmThen(
        service, &asker, SettingsConfirm::clearCache("Studio", 1'000'000'000, false),
        [&service](SettingsAnswer a) { service.clearCache("d1", std::move(a)); },
        [&got](const SettingsOutcome& o) { got = o; });
    QMetaObject::invokeMethod(host.get(), "answer", Q_ARG(QVariant, QStringLiteral("cancel")));
    QVERIFY(host->property("confirm").isNull());
    QTest::qWait(0);
    QVERIFY(service.calls.empty());
    QVERIFY(!got);
  }

  // A QML page keeps the call in a property and reads its outcome and the soon set by name.
  void aPageHoldsItsCall() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Pelk.Settings\n"
                      "QtObject {\n"
                      "  property SettingsService service\n"
                      "  property SettingsCall call: null\n"
                      "  readonly property bool busy: call !== null && call.busy\n"
                      "  readonly property string sentence: call && call.answered ? call.outcome.sentence : \"\"\n"
                      "  readonly property bool failed: call !== null && call.answered && !call.outcome.succeeded\n"
                      "  readonly property bool retireSoon: service.soon.indexOf(\"retire\") >= 0\n"
                      "  readonly property bool whoSoon: service.soon.indexOf(\"whoCanOpen\") >= 0\n"
                      "  function retire() { call = service.retireDrive(\"d1\") }\n"
                      "}",
                      QUrl());
    RecordingSettingsService service;
    // The service is given at creation, so the bindings that read service.soon have it from their
    // first evaluation. The page is declared after the service and goes first.
    std::unique_ptr<QObject> page(
        component.createWithInitialProperties({{"service", QVariant::fromValue(static_cast<QObject*>(&service))}}));
    QVERIFY2(page, qPrintable(component.errorString()));
    QVERIFY(page->property("retireSoon").toBool());
    QVERIFY(!page->property("whoSoon").toBool());
    QMetaObject::invokeMethod(page.get(), "retire");
    // Busy must be true as soon as retire returns, before the event loop turns, or a page could
    // let the same button be pressed again.
    QVERIFY(page->property("busy").toBool());
    QVERIFY(QTest::qWaitFor([&] { return !page->property("busy").toBool(); }, 5000));
    QCOMPARE(page->property("sentence").toString(),
             QStringLiteral("Retiring a drive from the app arrives with Bring it back. Nothing changed."));
    // NotAvailableYet is answered but not succeeded, so the page's failed binding shows it as a
    // failure.
    QVERIFY(page->property("failed").toBool());
  }

  void withoutAHostNothingRunsUnconfirmed() {
    RecordingSettingsService service;
    service.confirms = false;
    bool started = false;
    // With no asker there is nobody to say yes, so the action is not started. The answer callback
    // is null as well, and the call must cope with that.
    pelk::app::views::confirmThen(service, nullptr, SettingsConfirm::clearCache("Studio", 1'000'000'000, false),
                                  [&started](SettingsAnswer) { started = true; }, nullptr);
    QVERIFY(!started);
  }

  void outcomes() {
    const struct {
      SettingsOutcome::Kind kind;
      bool succeeded;
    } cases[] = {{SettingsOutcome::Done, true},    {SettingsOutcome::Started, true},
                 {SettingsOutcome::NotAvailableYet, false}, {SettingsOutcome::Offline, false},
                 {SettingsOutcome::Failed, false}, {SettingsOutcome::Conflict, false}};
    // Done and Started are the two kinds that count as success; the other four do not, Conflict
    // and Offline included.
    for (const auto& c : cases) {
      const SettingsOutcome o(c.kind, "Nothing changed.");
      QCOMPARE(o.succeeded(), c.succeeded);
      QCOMPARE(o, SettingsOutcome(c.kind, "Nothing changed."));
      // Equality covers the sentence as well as the kind; the check after the loop holds the
      // sentence equal and varies the kind.
      QVERIFY(!(o == SettingsOutcome(c.kind, "Your change is kept here.")));
    }
    QVERIFY(!(SettingsOutcome::failed("x") == SettingsOutcome::conflict("x")));
  }
};

// Creates the application object whose event loop the waits above run, then runs the private slots
// as tests, one with a matching _data slot once for each row.
QTEST_MAIN(SettingsServiceTest)
#include "settings_service_test.moc"
