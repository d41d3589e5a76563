// Safeguards over every rule of its asks, confirmations and refusals, the answers its work gets,
// and forged-token notices from another thread.
#include "app/spine/tokens/safeguards.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/in_process_notices.h"
#include "app/spine/tokens/spend_check.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::spine {
namespace {

using A = Safeguard::Action;
using K = Safeguard::Kind;

// Qt allows one application object per process, so the first call makes it and later calls return
// the same one. QCoreApplication keeps a reference to argc and the argv pointer, which is why all
// three are static: as locals they would dangle once this returned.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "safeguards_tests";
  static char* argv[] = {name, nullptr};
  static auto* a = new QCoreApplication(argc, argv);  // kept to the end of the program
  return *a;
}

// Runs the event loop until nothing is queued.
void settle() {
  // One pass can run a queued call that queues another, so several passes are made. With nothing
  // queued each returns at once, and a test that expects no work costs no waiting.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A Safeguards that can open a question of any tier, as no kind carries tier 2 or 3 yet.
class Opening : public Safeguards {
 public:
  using Safeguards::open;
};

// The fixture builds the log capture before the Safeguards and destroys it after, so lines logged
// at either end of its life are still caught. The counters start at zero for each test, because
// gtest makes a new fixture every time.
class SafeguardsTest : public ::testing::Test {
 protected:
  SafeguardsTest() { app(); }
  // A question whose work and cancellation are counted.
  Safeguards::Question question(const std::string& cost, const std::string& name = "") {
    // The callbacks capture the fixture, so every question made here adds to the same counters,
    // whichever one ran or was dropped. A test that needs to tell two questions apart replaces a
    // callback.
    Safeguards::Question q;
    q.title = "Eject Work?";
    q.cost = cost;
    q.name = name;
    q.cancelled = [this] { ++cancelled; };
    q.go = [this](const SafeguardAnswer& a) {
      ++ran;
      answers.push_back(a);
    };
    return q;
  }
  desktop::testing::LogCapture log;
  Opening sg;
  int ran = 0;
  int cancelled = 0;
  std::vector<SafeguardAnswer> answers;
};

// Covers five actions against every kind. Each round first opens a valid eject question, so the
// refusal has something to drop, then asks with the uncarried action through the door that suits
// the kind.
TEST_F(SafeguardsTest, ActionsNoKindCarriesAndRestartsThroughAskAreTheWrongQuestion) {
  for (A action : {A::dropKeptOffline, A::deleteDrive, A::removeMember, A::deleteOrg, A::billing}) {
    for (K kind : Safeguard::allKinds()) {
      sg.ask(K::Eject, A::ejectWithFilesOpen, question("1 open file"));
      const int cancelled_before = cancelled;
      if (Safeguard::restartsTheAgent(kind)) {
        sg.askRestart(kind, action, question("1"));
      } else {
        sg.ask(kind, action, question("1"));
      }
      EXPECT_EQ(sg.refusal(), Safeguards::kWrongQuestion);
      EXPECT_FALSE(sg.pending().has_value());
      // Both questions of a round would add to this counter. A rise of exactly one therefore shows
      // that the open question was cancelled and that the refused one, which never opened, was
      // not.
      EXPECT_EQ(cancelled, cancelled_before + 1) << "the open question is dropped";
      const std::string line = std::string(Safeguard::rawValue(action)) + " cannot confirm " +
                               std::string(Safeguard::shortName(kind)) + "; refused";
      // The capture spans the whole test, yet one match is right because each pair of action and
      // kind comes up once, for example "deleteDrive cannot confirm Eject; refused".
      EXPECT_EQ(log.matching(line).size(), 1u) << line;
    }
  }
  // Restart does carry reconnectIdle, so only the use of `ask` in place of `askRestart` is wrong
  // here. The log line differs from the one for an uncarried action for that reason.
  sg.ask(K::Restart, A::reconnectIdle, question("1"));
  EXPECT_EQ(sg.refusal(), Safeguards::kWrongQuestion);
  EXPECT_EQ(log.matching("reconnectIdle asked for a Restart outside its door; refused").size(), 1u);
  // reconnectIdle is tier 0, so work let through by mistake would only be queued. Without turning
  // the loop, a count of zero would prove nothing.
  settle();
  EXPECT_EQ(ran, 0);
  ASSERT_TRUE(sg.panel().has_value());
  EXPECT_EQ(sg.panel()->kind, Safeguards::Panel::Kind::refused);
}

TEST_F(SafeguardsTest, ATierOneQuestionRunsOnlyWhenItsCostStatesANumber) {
  sg.ask(K::Eject, A::ejectWithFilesOpen, question("Some files are open."));
  const std::string sentence =
      "This prompt could not tell you what the action costs, so it will not run it. Collect diagnostics and send them "
      "to us.";
  const QUuid id = sg.pending()->id;
  // A refused confirmation leaves the question open under the same id, so a second try meets the
  // same refusal and logs it again. While a question is open the panel shows it, even though a
  // refusal is also set.
  for (int i = 0; i < 2; ++i) {
    sg.confirm(false);
    EXPECT_EQ(sg.refusal(), sentence);
    ASSERT_TRUE(sg.pending().has_value());
    EXPECT_EQ(sg.pending()->id, id);
    EXPECT_EQ(sg.panel()->kind, Safeguards::Panel::Kind::question);
  }
  EXPECT_EQ(log.matching("ejectWithFilesOpen refused: " + sentence).size(), 2u);
  sg.cancel();
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(sg.refusal(), "");
  EXPECT_FALSE(sg.panel().has_value());
  EXPECT_EQ(ran, 0);

  // Any decimal digit passes: the "0" of a clear-cache line that frees nothing, an Arabic-Indic three.
  for (const std::string& cost : {clearCacheCostLine(0, 0, false, std::nullopt, std::nullopt),
                                 std::string("\u0663 open files")}) {
    // Tier-1 work runs inside `confirm`, so the question is gone and the work counted without a
    // turn of the event loop.
    sg.ask(K::ClearCache, A::clearCache, question(cost));
    sg.confirm(false);
    EXPECT_FALSE(sg.pending().has_value()) << cost;
  }
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(log.matching("clearCache: confirmed at tier 1").size(), 2u);
}

TEST_F(SafeguardsTest, ATypedNameMustMatchExactlyAndTierThreeNeverRuns) {
  // Surrounding white space is ignored on both sides, and canonically equivalent spellings count
  // as equal, but letter case matters. The last two rows pin that a blank expected name can never
  // be satisfied: "  " and " " are equal once trimmed and are still refused.
  const struct {
    std::string name, typed;
    bool passes;
  } cases[] = {
      {"Design Team", "  Design Team\n", true},
      {" Design Team ", "Design Team", true},
      {"Design Team", "design team", false},
      {"Caf\u00e9", "Cafe\u0301", true},  // canonically equivalent
      {"", "", false},
      {"  ", " ", false},
  };
  for (const auto& c : cases) {
    // The cost is empty in every row and some rows pass, so tier 2 does not demand a number as
    // tier 1 does. The refusal quotes the expected name as it was given, untrimmed.
    const auto refused = Safeguards::confirmationRefusal(A::deleteDrive, "", c.name, c.typed);
    EXPECT_EQ(!refused, c.passes) << c.name << "/" << c.typed;
    if (refused) {
      EXPECT_EQ(*refused, "Type " + c.name + " exactly to continue.");
    }
  }
  // The cost has a digit and the name matches, so everything the lower tiers ask for is met and
  // the tier alone refuses.
  EXPECT_EQ(Safeguards::confirmationRefusal(A::deleteOrg, "1", "Org", "Org"),
            "This one needs to check that a person is here, and PELK DRIVE cannot do that yet. It will not run without "
            "it.");

  // Eject does not carry deleteDrive, so `ask` would refuse this. `open` skips that check, which
  // makes the typed-name path reachable.
  sg.open(K::Eject, A::deleteDrive, question("", "Design Team"));
  sg.setTyped("design team");
  sg.confirm(false);
  EXPECT_EQ(sg.refusal(), "Type Design Team exactly to continue.");
  EXPECT_EQ(sg.typed(), "design team") << "a refusal keeps the typed text";
  sg.setTyped(" Design Team\n");
  sg.confirm(false);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(sg.typed(), "");
  EXPECT_EQ(sg.refusal(), "");
}

TEST_F(SafeguardsTest, AReplacedQuestionIsCancelledAndAnAbsentAlternateChangesNothing) {
  sg.ask(K::Eject, A::ejectWithFilesOpen, question("1 open file"));
  const QUuid first = sg.pending()->id;
  sg.setTyped("x");
  // Asking for an alternate that does not exist must not fall back to the main work: the question
  // keeps its id, the typed text stays, and `ran` is still 0 until the confirmation further down.
  sg.confirm(true);  // no alternate
  EXPECT_EQ(sg.pending()->id, first);
  EXPECT_EQ(sg.typed(), "x");
  // A second ask takes the place of the first: the old question's `cancelled` runs once, and text
  // typed for the old question is cleared so that it cannot count towards the new one.
  sg.ask(K::SignOut, A::signOutAnotherDevice, question("2 sessions end"));
  EXPECT_EQ(cancelled, 1);
  EXPECT_NE(sg.pending()->id, first);
  EXPECT_EQ(sg.typed(), "");
  sg.confirm(false);
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].action, A::signOutAnotherDevice);

  // The alternate gets an answer for the same action.
  auto q = question("3 open files");
  std::optional<SafeguardAnswer> waited;
  q.alternate = Safeguards::Alternate{"Wait", [&](const SafeguardAnswer& a) { waited = a; }};
  sg.ask(K::Eject, A::ejectWithFilesOpen, std::move(q));
  sg.confirm(true);
  ASSERT_TRUE(waited.has_value());
  // The check recomputes the token for Eject and this action, so passing it shows the alternate
  // was handed a genuine answer. `ran` staying at 1 shows the main work did not run as well.
  EXPECT_TRUE(checkEjectToken(A::ejectWithFilesOpen, waited->token, waited->subject));
  EXPECT_EQ(ran, 1);
}

TEST_F(SafeguardsTest, TierZeroRunsLaterAndLeavesAnOpenQuestionAlone) {
  sg.ask(K::Eject, A::ejectWithFilesOpen, question("1 open file"));
  sg.setTyped("kept");
  sg.confirm(false);
  sg.cancel();
  // The first question above was confirmed, so the cancel after it found nothing open. This one
  // has no digit in its cost, so confirming it leaves both an open question and a refusal for the
  // tier-0 ask to meet.
  sg.ask(K::Eject, A::ejectWithFilesOpen, question("no number"));
  sg.setTyped("kept");
  sg.confirm(false);  // refused: the refusal shows
  ASSERT_FALSE(sg.refusal().empty());
  const QUuid open = sg.pending()->id;
  const int ran_before = ran;
  // The refusal is cleared during the ask itself, while the work waits for the event loop. The
  // open question and its typed text survive both steps.
  sg.ask(K::Eject, A::ejectIdleDrive, question(""));
  EXPECT_EQ(ran, ran_before) << "tier-0 work runs on a later turn";
  EXPECT_EQ(sg.refusal(), "");
  settle();
  EXPECT_EQ(ran, ran_before + 1);
  EXPECT_EQ(sg.pending()->id, open);
  EXPECT_EQ(sg.typed(), "kept");
  EXPECT_EQ(log.matching("ejectIdleDrive: tier 0, no prompt").size(), 1u);
  // Its answer is genuine, and stays so however often it is spent.
  const SafeguardAnswer a = answers.back();
  EXPECT_TRUE(checkEjectToken(A::ejectIdleDrive, a.token, a.subject));
  EXPECT_TRUE(checkEjectToken(A::ejectIdleDrive, a.token, a.subject));
}

TEST_F(SafeguardsTest, ADeviceAnswerSpentOnAnotherDeviceOrAtTheWrongPlaceIsRefused) {
  std::vector<std::string> words;
  // The count is checked below with no turn of the loop in between, so this relies on observers
  // being called on the posting thread before the post returns.
  const uint64_t seen = InProcessNotices::shared().observe(std::string(kForgedNotice), [&](const NoticeInfo& i) {
    words.push_back(i.at("words"));
  });
  auto q = question("1 session ends");
  q.scope = "device-A";
  sg.ask(K::SignOut, A::signOutAnotherDevice, std::move(q));
  sg.confirm(false);
  ASSERT_EQ(answers.size(), 1u);
  const SafeguardAnswer a = answers[0];
  EXPECT_EQ(a.subject, sha256Prefix128("device-A"));
  EXPECT_TRUE(checkDeviceAnswer(K::SignOut, a, "device-A", false));
  // The token is genuine here, so the first check passes. What fails is the subject, the digest of
  // "device-A", against the digest of "device-B".
  EXPECT_FALSE(checkDeviceAnswer(K::SignOut, a, "device-B", false));
  EXPECT_EQ(log.matching("answered about another device: SignOut token for signOutAnotherDevice; refused where it was "
                         "spent").size(),
            1u);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0], "PELK DRIVE stopped a sign-out that no question you answered allowed, so nothing ran. Collect "
                      "diagnostics and send them to us.");
  // Spent where this device's sign-out is owed: an error line only.
  EXPECT_FALSE(checkDeviceAnswer(K::SignOut, a, "device-A", true));
  EXPECT_EQ(log.matching("signOutAnotherDevice answer spent where signOutThisMac is owed; refused").size(), 1u);
  EXPECT_EQ(words.size(), 1u);
  // The observer writes to a local vector through a reference, so it has to be removed before the
  // test returns.
  InProcessNotices::shared().remove(seen);
  settle();
  EXPECT_EQ(sg.refusal(), words[0]) << "the forged notice reached the sheet";
}

TEST_F(SafeguardsTest, AForgedNoticeFromAWorkerDropsTheQuestionOnTheGuiThread) {
  QThread* cancelled_on = nullptr;
  auto q = question("1 open file");
  q.cancelled = [&] {
    ++cancelled;
    cancelled_on = QThread::currentThread();
  };
  sg.ask(K::Eject, A::ejectWithFilesOpen, std::move(q));
  // Joining makes sure the notice was posted before the next line looks. The refusal is then
  // waiting in this thread's queue, so the question is still open until `settle` delivers it.
  std::thread([] { reportForged(K::Eject, "forged", "an eject", A::ejectIdleDrive); }).join();
  EXPECT_TRUE(sg.pending().has_value()) << "nothing changes off the GUI thread";
  settle();
  EXPECT_FALSE(sg.pending().has_value());
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(cancelled_on, QThread::currentThread());
  EXPECT_EQ(sg.refusal(), "PELK DRIVE stopped an eject that no question you answered allowed, so nothing ran. "
                          "Collect diagnostics and send them to us.");
  EXPECT_EQ(ran, 0);
  // One gone before its queued refusal arrives is left alone.
  auto gone = std::make_unique<Safeguards>();
  // The notice queues a refusal for `gone`, which is destroyed before the loop turns. There is no
  // expectation to check: the test passes if delivering the queue does not touch the destroyed
  // object.
  std::thread([] { reportForged(K::Eject, "forged", "an eject", A::ejectIdleDrive); }).join();
  gone.reset();
  settle();
}

// `mountUnprompted` takes a plain QObject, so `mountNow` must be invokable through the
// meta-object. Because the class is declared in a .cc file, its moc output has to be included at
// the end of that same file.
class Mountable : public QObject {
  Q_OBJECT
 public:
  int mounts = 0;
  Q_INVOKABLE void mountNow() { ++mounts; }
};

TEST_F(SafeguardsTest, MountingAsksNothingAndClearsTheRefusal) {
  sg.refuse("earlier");
  Mountable drive;
  // The refusal goes at once but the mount waits for the loop, so the count is checked on both
  // sides of `settle`.
  sg.mountUnprompted(&drive);
  EXPECT_EQ(sg.refusal(), "");
  EXPECT_EQ(drive.mounts, 0);
  settle();
  EXPECT_EQ(drive.mounts, 1);
  EXPECT_EQ(log.matching("mount: tier 0, no prompt").size(), 1u);
}

}  // namespace
}  // namespace pelk::spine

#include "safeguards_test.moc"
