// Gateway calls seen from the GUI thread: their notifiers, answer checks and results arrive there
// by queued calls, the attempts run elsewhere, the GUI thread keeps running while a call waits,
// and a cancelled call still clears what its wait showed.
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <future>

#include "app/account/devices_sender.h"
#include "app/account/gateway_call.h"
#include "app/account/live_settings_request.h"
#include "app/account/people_request.h"
#include "app/account/testing/scripted_link.h"

using namespace pelk::app::account;
using namespace pelk::app::account::GatewayRetry;
using pelk::app::account::testing::ScriptedLink;

namespace {

// A -1009 failure with requestSent false: failedBeforeSending and isOffline both accept it, so run
// spends its two quick retries on it and then treats the link as down.
AttemptResult offline() { return pelk::Err(AttemptError(Failed{TransportError{-1009, "URLError -1009"}, false})); }

// Pumps this thread's event queue until the condition holds. Results reach the test as queued
// calls, so a plain blocking wait here would keep them from being delivered. The condition is
// asked once more at the end, so the result is the state on return and not the state of the guard.
template <class Holds>
bool until(Holds holds) {
  QDeadlineTimer guard(60000);  // stops a hang; it times nothing
  while (!holds() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return holds();
}

}  // namespace

class GatewayOnTheGuiThread : public QObject {
  Q_OBJECT

 private slots:
  // The first call needs all four script entries: two quick retries use up the second and third,
  // the third failure opens the outage, and the fourth entry answers after the first outage wait.
  // That is why its notifier gets the note and then an empty value.
  void resultsAndNotifiersArriveOnTheGuiThread() {
    QThread* gui = QThread::currentThread();
    bool everyoneOnGui = true;
    // One call on another thread turns the flag false for good. It also stays true when nothing is
    // called, so the counts checked at the end show that callbacks did run.
    auto onGui = [&] { everyoneOnGui = everyoneOnGui && QThread::currentThread() == gui; };

    ScriptedLink link;
    link.script = {offline(), offline(), offline(), Answer{200, "{}"}};
    std::atomic<bool> attemptOnGui{false};
    Link counted = link.link();
    auto inner = counted.attempt;
    counted.attempt = [&, inner](const Request& r, const CancelToken& cancel) {
      if (QThread::currentThread() == gui) attemptOnGui = true;
      return inner(r, cancel);
    };

    std::vector<std::optional<std::string>> offlineLine;
    int checks = 0;
    std::optional<GatewayCallResult> account;
    AccountSide side{this, counted, [&](const std::optional<std::string>& n) { onGui(); offlineLine.push_back(n); },
                     [&](const std::string&, long, const std::string&) { onGui(); ++checks; }};
    gatewayCall(side, {"GET", "/v1/me", {}}, "tok", "https://gw.test", std::string("note"),
                [&](GatewayCallResult r) { onGui(); account = std::move(r); });

    ScriptedLink devicesLink;
    devicesLink.script = {offline()};
    // With a cap of 0 the first outage check, 0 < 0, already fails: the call reports waiting,
    // clears it and ends as Offline without an outage pause.
    devicesLink.cap = 0;
    std::vector<std::optional<std::string>> notes;
    std::optional<DeviceSendResult> device;
    DevicesSender devices({this, devicesLink.link(), [&](const std::optional<std::string>& n) { onGui(); notes.push_back(n); }, {}});
    devices.send({"POST", "/v1/devices/d1/rename", {{"name", "Studio"}}}, {"https://gw.test", "tok", {}}, "rename Studio",
                 [&](DeviceSendResult r) { onGui(); device = r; });

    ScriptedLink settingsLink, peopleLink;
    settingsLink.script = peopleLink.script = {Answer{200, "{}"}};
    SignedIn session;
    session.gateway = "https://gw.test";
    session.token = "tok";
    std::optional<ControlAnswer> settings;
    LiveSettingsRequests service({this, settingsLink.link(), [&] { return std::optional<SignedIn>(session); },
                                  pelk::desktop::appLogger("settings")});
    service.request("GET", "/v1/orgs/o1/guest-mac-limit", std::nullopt, "read the limit",
                    [&](ControlAnswer o) { onGui(); settings = o; });
    std::optional<PeopleWire::Answer> people;
    sendPeopleRequest({this, peopleLink.link(), [&] { return std::optional<SignedIn>(session); },
                       pelk::desktop::appLogger("people")},
                      "GET", "/v1/orgs/o1/people", std::nullopt, {}, "gone", "see the team",
                      [&](PeopleWire::Answer a) { onGui(); people = a; });

    QVERIFY(until([&] { return account && device && settings && people; }));
    QVERIFY(everyoneOnGui);
    QVERIFY(!attemptOnGui);
    QVERIFY(account->ok());
    // The three failed attempts bring no answer to check, so the count is 1 and not 4.
    QCOMPARE(checks, 1);
    QCOMPARE(offlineLine, (std::vector<std::optional<std::string>>{"note", std::nullopt}));
    QCOMPARE(device->kind, DeviceSendResult::Kind::unknown);
    QCOMPARE(notes.size(), size_t{3});  // waiting, cleared, the outage sentence
    QVERIFY(!notes[1].has_value());
    QCOMPARE(settings->kind, ControlAnswer::Kind::ok);
    QVERIFY(std::holds_alternative<PeopleWire::Answer::Ok>(people->value));
  }

  // An attempt run on this thread would block for good, because the promise it waits for is only
  // fulfilled further down on the same thread.
  void theGuiThreadRunsWhileACallWaits() {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Link link;
    link.attempt = [released](const Request&, const CancelToken&) -> AttemptResult {
      released.wait();
      return Answer{200, "{}"};
    };
    link.now = [] { return 0.0; };
    link.wait = [](double, const pelk::app::account::CancelToken&) { return true; };
    std::optional<GatewayCallResult> got;
    gatewayCall({this, link, {}, {}}, {"GET", "/v1/me", {}}, "tok", "https://gw.test", std::nullopt,
                [&](GatewayCallResult r) { got = std::move(r); });
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    // Three ticks need the event loop to turn while the attempt is still blocked, and the attempt
    // cannot return before set_value, so got must be empty on the next check.
    QVERIFY(until([&] { return ticks >= 3; }));
    QVERIFY(!got);
    release.set_value();
    QVERIFY(until([&] { return got.has_value(); }));
    QVERIFY(got->ok());
  }

  void aCancelledCallClearsItsOfflineLine() {
    // The link stays down; the owner cancels while the call waits for it.
    std::atomic<bool> waiting{false};
    Link link;
    link.attempt = [](const Request&, const CancelToken&) { return offline(); };
    link.cap = 120;
    // The clock stands still, so the elapsed time stays 0 and never reaches the cap; the
    // cancellation has to end this call.
    link.now = [] { return 0.0; };
    link.wait = [&](double seconds, const pelk::app::account::CancelToken& cancel) {
      // The quick pauses stay under 0.3 s and 0.9 s and outage waits start at 1 s, so 1 separates
      // the two.
      if (seconds < 1) return true;  // a quick pause
      waiting = true;
      while (!cancel.cancelled()) cancel.sleepFor(1);
      // False tells run that the wait was cancelled; run then reports waiting(false), which
      // becomes the empty value expected at the end, and returns Cancelled.
      return false;
    };
    std::vector<std::optional<std::string>> line;
    std::optional<GatewayCallResult> got;
    auto token = gatewayCall({this, link, [&](const std::optional<std::string>& n) { line.push_back(n); }, {}},
                             {"GET", "/v1/me", {}}, "tok", "https://gw.test", std::string("note"),
                             [&](GatewayCallResult r) { got = std::move(r); });
    // The quick pauses go through the link's wait too: cancel once the outage wait began.
    QVERIFY(until([&] { return waiting.load() || got.has_value(); }));
    token.cancel();
    QVERIFY(until([&] { return got.has_value(); }));
    QVERIFY(!got->ok());
    QVERIFY(got->error() == GatewayCallError(Error(Cancelled{})));
    QCOMPARE(line, (std::vector<std::optional<std::string>>{"note", std::nullopt}));
  }
};

QTEST_GUILESS_MAIN(GatewayOnTheGuiThread)
#include "gateway_gui_test.moc"
