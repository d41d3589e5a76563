// A drive's own actions: its cache limit through a scripted daemon socket, its mount moments with
// the login item, the clear-cache question, a rename against the gateway stand-in on a fixed
// clock, and its colour and opening over a drive's mount in scripted surroundings.
#include <future>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <mutex>

#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/models/cache_limit.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/services/settings/live/live_settings_drive_actions.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using account::testing::spinUntil;
using std::chrono::seconds;

// A drive socket that answers each request with the reply it was given and keeps what it was sent.
class ScriptedSocket final : public DaemonRequesting {
 public:
  // The one reply is set for the life of the socket, so a test that needs a different answer makes
  // a new socket.
  explicit ScriptedSocket(Result<Bytes, DaemonError> reply) : reply_(std::move(reply)) {}
  // The interface makes this const, so the lock and the record of requests are mutable. The
  // payload is only a view, so its bytes are copied before the call returns.
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    std::lock_guard g(lock_);
    sent_.emplace_back(op, Bytes(payload.begin(), payload.end()));
    return reply_;
  }
  // Returns a copy taken under the lock, so a test can index it while requests may still come in
  // from another thread.
  std::vector<std::pair<DaemonOp, Bytes>> sent() const {
    std::lock_guard g(lock_);
    return sent_;
  }

 private:
  Result<Bytes, DaemonError> reply_;
  mutable std::mutex lock_;
  mutable std::vector<std::pair<DaemonOp, Bytes>> sent_;
};

// Builds a limit reply: one byte for whether the drive has a limit of its own, the limit as eight
// bytes, then zeros up to `size`. limitReply(1, 50000000000) starts 01 00 00 00 0B A4 3B 74 00 and
// has 16 zeros after it. A size of 24 cuts off just one padding byte, so that reply can be turned
// down for its length alone.
Bytes limitReply(uint8_t own, uint64_t limit, size_t size = 25) {
  Bytes b{own};
  // Most significant byte first. The counter is signed because the loop ends by going below zero.
  for (int shift = 56; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(limit >> shift));
  b.resize(size, 0);
  return b;
}

// Turns an action that answers through a callback into a plain return value. The callback writes
// to a local, so the wait has to end before this returns. If no answer comes, the expectation
// fails and the "no answer" outcome stands in, so the caller's comparison fails too instead of
// reading an empty optional.
SettingsOutcome await(const std::function<void(LiveDriveActions::Reply)>& start) {
  std::optional<SettingsOutcome> got;
  start([&](const SettingsOutcome& o) { got = o; });
  EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
  return got.value_or(SettingsOutcome::failed("no answer"));
}

// One listed drive, d1 or "Studio", with a socket path and no mount. Tests take the pieces from
// here and replace the ones they script.
class DriveActions : public ::testing::Test {
 protected:
  // The GUI application has to exist before a test makes actions and waits for their answers.
  void SetUp() override { account::testing::guiApp(); }

  // The pieces point back into the fixture: the drive list is read from `listed` on each call, and
  // the defaults are the fixture's own file. Actions made from them must therefore not outlive the
  // test.
  DriveActionPieces pieces(std::shared_ptr<ScriptedSocket> socket = nullptr) {
    DriveActionPieces p;
    p.drives = [this] { return listed; };
    // The socket path is ignored, so whichever drive is asked for, the same scripted socket
    // answers. Without one the client is null, which suits tests that send the daemon nothing.
    p.client = [socket](const std::string&) -> std::shared_ptr<const DaemonRequesting> { return socket; };
    p.defaults = &defaults;
    return p;
  }

  // Declared before the defaults, whose path is built from it. Members are destroyed in reverse,
  // so the directory also outlasts them.
  pelk::testing::TempDir dir{"drive-actions"};
  desktop::Defaults defaults{dir.path() + "/defaults.json"};
  std::vector<ActionDrive> listed = {{"d1", "Studio", std::string("/run/drive-d1.sock"), {}}};
  desktop::testing::LogCapture log;
};

// Each row starts from a stored limit of 7 GB. A refused or unreadable answer must leave the 7, a
// grant must replace it with what was granted, and the automatic limit must remove it.
TEST_F(DriveActions, ADrivesOwnLimitKeepsWhatTheDaemonGranted) {
  // Gigabytes are decimal here, in the request, the sentences and the stored key alike.
  const uint64_t gb = 1000000000;
  // These three errors share one code, so only the message text can lead to their different
  // sentences.
  const DaemonError refusedNoRoom{DaemonError::daemonError, "no room above the floor"};
  const DaemonError refused{DaemonError::daemonError, "drive is not mounted"};
  const DaemonError tooOld{DaemonError::daemonError, "unknown opcode 56"};
  // `asked` is in gigabytes, with none meaning the automatic limit, while `sentBytes` is what the
  // request must carry in bytes. `key` is the stored limit afterwards, again in gigabytes, and
  // `lines` are the log lines expected.
  struct Row {
    std::string name;
    std::optional<int64_t> asked;
    Result<Bytes, DaemonError> reply;
    uint64_t sentBytes;
    SettingsOutcome outcome;
    std::optional<int64_t> key;
    std::vector<std::string> lines;
  };
  const std::string line = "pelkDrive[settings] ";
  // The key holds whole gigabytes, rounded down: a grant of 40000000007 bytes is stored as 40, and
  // the largest 64-bit value, 18446744073709551615 bytes, as 18446744073. A grant in full logs
  // nothing, while a smaller one logs both figures. In the "no socket" row the scripted socket is
  // still called and answers notConnected, so the count of one request holds there too.
  const std::vector<Row> rows = {
      {"granted in full", 50, limitReply(1, 50 * gb), 50 * gb,
       SettingsOutcome::done("Saved. Studio keeps up to 50 GB of cache on this device."), 50, {}},
      {"granted less", 50, limitReply(1, 40 * gb + 7), 50 * gb,
       SettingsOutcome::done("Saved at 40 GB, the most this disk can give Studio now."), 40,
       {line + "default: drive limit for d1: asked 50 GB, the disk gave 40 GB"}},
      {"back to the automatic limit", std::nullopt, limitReply(0, 0), 0,
       SettingsOutcome::done("Saved. Studio shares the automatic limit again."), std::nullopt, {}},
      {"a 24-byte reply", 50, limitReply(1, 50 * gb, 24), 50 * gb,
       SettingsOutcome::failed("Not saved. PELK DRIVE didn\u2019t answer. Nothing changed."), 7,
       {line + "error: drive limit for d1: no answer"}},
      {"no room", 50, Err(refusedNoRoom), 50 * gb,
       SettingsOutcome::failed(
           "Not saved. This device has no room above its safety margin for that limit right now. Nothing changed."),
       7, {line + "error: drive limit for d1 refused: no room above the floor"}},
      {"another refusal", 50, Err(refused), 50 * gb,
       SettingsOutcome::failed("Not saved. Studio isn\u2019t open on this device right now. Nothing changed."), 7,
       {line + "error: drive limit for d1 refused: drive is not mounted"}},
      {"an engine too old", 50, Err(tooOld), 50 * gb,
       SettingsOutcome::failed("Not saved. Restart PELK DRIVE to finish its update, then try again. Nothing changed."),
       7, {line + "error: drive limit for d1: the running engine predates OP_DRIVE_LIMIT"}},
      {"no socket to reach", 50, Err(DaemonError{DaemonError::notConnected}), 50 * gb,
       SettingsOutcome::failed("Not saved. PELK DRIVE didn\u2019t answer. Nothing changed."), 7,
       {line + "error: drive limit for d1: no answer"}},
      // The product must not wrap: the request carries the most it can.
      {"more than the field holds", std::numeric_limits<int64_t>::max(), limitReply(1, UINT64_MAX),
       UINT64_MAX, SettingsOutcome::done("Saved at 9.22 EB, the most this disk can give Studio now."),
       static_cast<int64_t>(UINT64_MAX / gb),
       {line + "default: drive limit for d1: asked 9223372036854775807 GB, the disk gave 18446744073 GB"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The defaults are shared by all rows, so the starting value is put back each time. Otherwise
    // a row could pass on what the row before it left.
    ASSERT_TRUE(defaults.set(LiveDriveActions::driveLimitKey("d1"), int64_t{7}).ok());
    auto socket = std::make_shared<ScriptedSocket>(r.reply);
    LiveDriveActions actions(pieces(socket));
    // A capture per row, so that the lines compared below are this row's alone.
    desktop::testing::LogCapture lines;
    EXPECT_EQ(await([&](auto a) { actions.setDriveLimit("d1", r.asked, a); }), r.outcome);
    // Stops the test here if nothing was sent, because the next two checks read the first element.
    ASSERT_EQ(socket->sent().size(), 1u);
    EXPECT_EQ(socket->sent()[0].first, DaemonOp::driveLimit);
    EXPECT_EQ(socket->sent()[0].second, models::DriveLimit::request("d1", r.sentBytes));
    // Read back through the service, which shows that what it stored is also what it later
    // reports.
    EXPECT_EQ(actions.driveLimit("d1"), r.key);
    EXPECT_EQ(lines.matching("drive limit"), r.lines);
  }
  // A drive this device does not list is never asked.
  auto socket = std::make_shared<ScriptedSocket>(limitReply(1, gb));
  LiveDriveActions actions(pieces(socket));
  EXPECT_EQ(await([&](auto a) { actions.setDriveLimit("elsewhere", 5, a); }),
            SettingsOutcome::failed("Not saved. That drive isn\u2019t on this device."));
  // The refusal has to come from the drive list, before the socket is touched.
  EXPECT_TRUE(socket->sent().empty());
}

// The login item is registered in one case only: the start-up moment is being turned on while the
// login state is `off`. In the other rows the moment is stored or removed without asking for a
// registration.
TEST_F(DriveActions, MountingAtStartUpRegistersTheLoginItemFirst) {
  const std::string startUp = mounting::MountOnDemand::momentKey(mounting::Moment::startUp, "d1");
  const std::string signIn = mounting::MountOnDemand::momentKey(mounting::Moment::signIn, "d1");
  // `registration` is empty where no call is expected, and `registered` says whether one is.
  // `stored` is the key afterwards, with none meaning that there is no key.
  struct Row {
    std::string name;
    LoginState login;
    mounting::Moment moment;
    bool on;
    std::optional<SettingsOutcome> registration;  // what turning the login item on answers
    bool registered;
    SettingsOutcome outcome;
    std::optional<bool> stored;
  };
  const SettingsOutcome failed = SettingsOutcome::failed("Not saved. The login item couldn\u2019t be set.");
  // Waiting for approval is not a failure: the moment is stored, and this outcome is passed on in
  // place of "Saved". A failed registration is passed on as well, but nothing is stored.
  const SettingsOutcome waiting = SettingsOutcome::started("Waiting for your approval in System Settings");
  const std::vector<Row> rows = {
      {"off: registered, then stored", LoginState::off, mounting::Moment::startUp, true,
       SettingsOutcome::done("Saved on this device only."), true, SettingsOutcome::done("Saved on this device only."), true},
      {"off: waiting for approval", LoginState::off, mounting::Moment::startUp, true, waiting, true, waiting, true},
      {"off: registration failing", LoginState::off, mounting::Moment::startUp, true, failed, true, failed, std::nullopt},
      {"off in the system", LoginState::offInSystem, mounting::Moment::startUp, true, std::nullopt, false,
       SettingsOutcome::done("Saved on this device only."), true},
      {"needs approval", LoginState::needsApproval, mounting::Moment::startUp, true, std::nullopt, false,
       SettingsOutcome::done("Saved on this device only."), true},
      {"at sign-in", LoginState::off, mounting::Moment::signIn, true, std::nullopt, false,
       SettingsOutcome::done("Saved on this device only."), true},
      {"turned off", LoginState::off, mounting::Moment::startUp, false, std::nullopt, false,
       SettingsOutcome::done("Saved on this device only."), std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    (void)defaults.remove(startUp);
    (void)defaults.remove(signIn);
    // The "turned off" row needs the key to be there first. Without it, finding no key afterwards
    // would not show that turning the moment off removes it.
    if (!r.on) {
      ASSERT_TRUE(defaults.set(startUp, true).ok());
    }
    int registrations = 0;
    DriveActionPieces p = pieces();
    p.login = [&] { return r.login; };
    // Answers before it returns, so the service has to cope with a reply that arrives inside its
    // own call. Turning a moment off must never get here, hence the check on `on`.
    p.setOpenAtLogin = [&](bool on, DriveActionPieces::Reply answer) {
      EXPECT_TRUE(on);
      ++registrations;
      // A call that the row did not expect still gets an answer, so the test goes on to the count
      // below and fails there instead of waiting.
      answer(r.registration.value_or(SettingsOutcome::done("")));
    };
    LiveDriveActions actions(std::move(p));
    EXPECT_EQ(await([&](auto a) { actions.setMountWhen("d1", r.moment, r.on, a); }), r.outcome);
    // An exact count, so a second registration for one change would fail as well.
    EXPECT_EQ(registrations, r.registered ? 1 : 0);
    EXPECT_EQ(defaults.boolValue(r.moment == mounting::Moment::startUp ? startUp : signIn), r.stored);
  }
}

// First the wording on its own, from plain figures, then the way the service picks the figures and
// hands the question over.
TEST_F(DriveActions, TheClearCacheQuestionSaysWhatGoesAndWhatStays) {
  struct Row {
    std::string name;
    uint64_t freeable, kept;
    bool others;
    ClearCacheQuestion question;
  };
  // Left without its full stop because the cost may go on with a time estimate after it, as it
  // does in the service half below.
  const std::string back = " Your files stay on the drive and download again when you open them";
  // With nothing to free, the sentence about downloading again is dropped and the button reads
  // "Clear Cache", with no figure. The kept-offline clause appears only when something is kept,
  // and the one about other drives only when there are others.
  const std::vector<Row> rows = {
      {"one drive", 2500000000, 0, false,
       {"Clear Studio's cache?", "Frees 2.5 GB on this device." + back + ". Nothing waiting to upload is touched.",
        "Clear 2.5 GB"}},
      {"two drives", 2500000000, 1000000000, true,
       {"Clear Studio's cache?",
        "Frees 2.5 GB on this device, not the 1 GB you keep offline." + back +
            ". Nothing waiting to upload is touched. No other drive is touched.",
        "Clear 2.5 GB"}},
      {"nothing freeable", 0, 0, false,
       {"Clear Studio's cache?", "Frees 0 GB on this device. Nothing waiting to upload is touched.", "Clear Cache"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The last two arguments are empty here, and the cost then has no time estimate.
    EXPECT_EQ(clearCacheQuestion("Studio", r.freeable, r.kept, r.others, std::nullopt, std::nullopt), r.question);
  }
  // The cost line never says "up to": the figures are the drive's own.
  EXPECT_EQ(rows[0].question.cost.find("up to"), std::string::npos);

  // Through the service: the drive's own figures when the cache model has them, else the
  // device's; the question goes to the safeguards, and its go clears that drive with the token.
  struct Asked {
    // What the safeguards were handed, kept whole so that the test can run the question's `go`
    // later.
    spine::Safeguard::Kind kind;
    spine::Safeguard::Action action;
    spine::Safeguards::Question question;
  };
  std::vector<Asked> asked;
  std::vector<std::string> cleared;
  DriveActionPieces p = pieces();
  // The last three figures are held back from clearing: 1 GB, 0.5 GB and 0.5 GB make 2 GB, which
  // leaves 3 GB of the 5 GB to free. The lambda below captures `space` by reference, so resetting
  // it later takes the drive's own figures away from the same service.
  std::optional<models::DriveSpace> space = models::DriveSpace{"d1", 5000000000, 1000000000, 500000000, 500000000, {}};
  p.space = [&](const std::string&) { return space; };
  // Differs from the drive's 3 GB, so the button's figure tells which source was used.
  p.freeableBytes = [] { return uint64_t{7000000000}; };
  const auto measured = std::chrono::system_clock::time_point(seconds(1700000000));
  // 12500000 bytes a second is 100 Mbps. At that rate 3000000000 bytes take 240 seconds, which
  // gives the "about 4 minutes" in the cost. The clock below stands 30 seconds after the
  // measurement, which gives its age.
  p.lastRate = [&] { return std::optional(std::make_pair(12500000.0, measured)); };
  p.now = [&] { return measured + seconds(30); };
  // Zero for the device, so the "1 GB you keep offline" in the first question can only come from
  // the drive's own figures.
  p.keptOfflineBytes = [] { return uint64_t{0}; };
  p.ask = [&](spine::Safeguard::Kind k, spine::Safeguard::Action a, spine::Safeguards::Question q) {
    asked.push_back({k, a, std::move(q)});
  };
  p.clearDrive = [&](const std::string& drive, const spine::SafeguardAnswer&) { cleared.push_back(drive); };
  LiveDriveActions actions(std::move(p));
  // The answer is `started` with no text and comes once the question is handed over. Clearing
  // waits for the question's `go`.
  EXPECT_EQ(await([&](auto a) { actions.clearCache("d1", a); }), SettingsOutcome::started(""));
  // From here the cache model has no figures for the drive, so the second question falls back to
  // the device's 7 GB.
  space.reset();
  EXPECT_EQ(await([&](auto a) { actions.clearCache("d1", a); }), SettingsOutcome::started(""));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, spine::Safeguard::Kind::ClearCache);
  EXPECT_EQ(asked[0].action, spine::Safeguard::Action::clearCache);
  EXPECT_EQ(asked[0].question.verb, "Clear 3 GB");  // 5 GB resident less 2 GB held
  EXPECT_EQ(asked[1].question.verb, "Clear 7 GB");
  EXPECT_EQ(asked[0].question.title, "Clear Studio's cache?");
  EXPECT_EQ(asked[0].question.cost, "Frees 3 GB on this device, not the 1 GB you keep offline." + back +
                                        ", about 4 minutes at the 100 Mbps this device measured 30 seconds ago. "
                                        "Nothing waiting to upload is touched.");
  EXPECT_TRUE(asked[0].question.name.empty());
  // Plays the part of the person agreeing. The token is minted for the same kind and action that
  // the question was asked with.
  asked[0].question.go(spine::mintAnswer(spine::Safeguard::Kind::ClearCache, spine::Safeguard::Action::clearCache));
  EXPECT_EQ(cleared, std::vector<std::string>{"d1"});
  EXPECT_EQ(await([&](auto a) { actions.clearCache("elsewhere", a); }),
            SettingsOutcome::failed("That didn\u2019t work. Nothing was moved or cleared. Your files weren\u2019t touched."));
  // Still the two questions from before: an unlisted drive is refused without asking anything.
  EXPECT_EQ(asked.size(), 2u);
}

// Covers two entry points that share a drive's mount: opening, which mounts first when needed, and
// changing colour, which is refused while the mount is busy.
TEST_F(DriveActions, AColourChangeRunsOneAtATimeAndOpeningMountsFirst) {
  mounting::testing::ScriptedSurroundings surroundings;
  // The change's icon waits for the test, so the change is still pending when it is asked about.
  std::promise<void> icon_made;
  // A shared future because the lambda below is kept in a std::function, which needs a callable
  // that can be copied. A plain future can only be moved.
  std::shared_future<void> icon = icon_made.get_future().share();
  mounting::MountServices services = surroundings.services();
  // Blocks until the test sets the promise, so it has to run on another thread: the test's own
  // thread is the one that sets it.
  services.makeIcon = [icon](const std::string&, const std::string&) -> std::optional<std::string> {
    icon.wait();
    return std::nullopt;
  };
  mounting::SmbMount smb{mounting::testing::kDriveId, "Work", services};
  // This drive has no socket path but does have a mount, the reverse of the fixture's d1. The list
  // is read at call time, so replacing it here is enough.
  listed = {{mounting::testing::kDriveId, "Work", std::nullopt, &smb}};
  std::vector<std::string> shown, reports, steps;
  DriveActionPieces p = pieces();
  p.show = [&](const std::string& root, const DriveActionPieces::Report&, const std::string& name) {
    shown.push_back(name + " at " + root);
  };
  // Records the actions that were taken without a question.
  p.unprompted = [&](spine::Safeguard::Action a) { steps.push_back(std::string(spine::Safeguard::rawValue(a))); };
  LiveDriveActions actions(std::move(p));
  auto report = [&](const std::string& s) { reports.push_back(s); };

  // Not on this device: one sentence, nothing mounted.
  actions.mountThen("elsewhere", report);
  EXPECT_EQ(reports, std::vector<std::string>{"That drive isn\u2019t on this device."});
  EXPECT_EQ(await([&](auto a) { actions.setColour("elsewhere", "sky", a); }),
            SettingsOutcome::failed("Not saved. That drive isn\u2019t on this device."));

  // Not mounted: mounted without a question, then shown.
  actions.mountThen(mounting::testing::kDriveId, report);
  // The mount finishes later, so the test waits until the drive is shown before it looks at the
  // steps.
  ASSERT_TRUE(spinUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(steps, std::vector<std::string>{"mount"});
  EXPECT_EQ(shown, std::vector<std::string>{"Work at " + surroundings.mountPoint()});
  // Still only the sentence about the unlisted drive: a mount that works reports nothing.
  EXPECT_EQ(reports.size(), 1u);

  // Busy while mounting or while a colour change is still pending.
  smb.setWorking(true);
  EXPECT_EQ(await([&](auto a) { actions.setColour(mounting::testing::kDriveId, "sky", a); }),
            SettingsOutcome::failed("The drive is busy. Try again in a moment."));
  // Cleared so that the next refusal can come only from the pending colour change.
  smb.setWorking(false);
  // Answered while the icon is still blocked, so `started` does not wait for the change to finish.
  EXPECT_EQ(await([&](auto a) { actions.setColour(mounting::testing::kDriveId, "sky", a); }), SettingsOutcome::started(""));
  EXPECT_EQ(smb.colourPending(), 1);
  EXPECT_EQ(await([&](auto a) { actions.setColour(mounting::testing::kDriveId, "moss", a); }),
            SettingsOutcome::failed("The drive is busy. Try again in a moment."));
  // Cancelled before the icon is released, so the change is already called off when its blocked
  // step goes on.
  smb.cancelColourChange();
  icon_made.set_value();
  // Waits for the change to drain before the mount, the surroundings and the promise go out of
  // scope.
  ASSERT_TRUE(spinUntil([&] { return smb.colourPending() == 0; }));
}

// ---- A rename against the stand-in ----

class RenameAtStandin : public account::testing::AtStandin<RenameAtStandin> {
 public:
  static constexpr const char* kFolder = "drive-rename-at-standin";
  // Static, so it can use only what the fixture shares, the gateway among it. What belongs to one
  // case is made in setUpCase.
  static void populate() { account::testing::addAnaAndBo(*gateway); }

 protected:
  // The order matters: the team comes first because the drive id is built from its id, and both
  // the drive and the stored session belong to it.
  void setUpCase() override {
    org = account::testing::newTeam(*gateway);
    drive = org + "-studio";
    gateway->add_drive(org, drive, "Studio");
    auto s = rig.storedSession(*gateway, seconds(2592000), org);
    ASSERT_TRUE(s);
    session = *s;
  }

  // Builds the service for one session, or signed out when `vault` is empty. `link` is copied
  // here, so a test that scripts it must do so before calling this.
  std::unique_ptr<LiveDriveActions> actions(std::optional<account::SignedIn> vault) {
    DriveActionPieces p;
    // No socket and no mount: a rename goes to the gateway alone.
    p.drives = [this] { return std::vector<ActionDrive>{{drive, "Studio", std::nullopt, {}}}; };
    p.refreshDrives = [this] { ++refreshes; };
    // 2:05 PM on this machine's clock face.
    p.now = [] {
      // Filled in as local time and turned into a time point by mktime, so the outcome reads 2:05
      // PM in whatever time zone the test runs. Years count from 1900 and months from 0, which
      // makes this 4 March 2026.
      std::tm t{};
      t.tm_year = 126;
      t.tm_mon = 2;
      t.tm_mday = 4;
      t.tm_hour = 14;
      t.tm_min = 5;
      // A negative value lets mktime work out whether daylight saving applies on that date.
      t.tm_isdst = -1;
      return std::chrono::system_clock::from_time_t(std::mktime(&t));
    };
    p.control.link = link;
    p.control.vault = [vault] { return vault; };
    p.control.drives = [this] { return std::vector<ListedDrive>{{drive, "Studio"}}; };
    return std::make_unique<LiveDriveActions>(std::move(p));
  }

  std::string org, drive;
  account::testing::ModelRig rig;
  account::SignedIn session;
  account::GatewayRetry::Link link = account::GatewayRetry::Link::live();
  int refreshes = 0;
};

TEST_F(RenameAtStandin, EachAnswerSaysWhetherTheNameChanged) {
  using K = standin::Fault::Kind;
  struct Row {
    std::string name;
    std::optional<standin::Fault> fault;
    std::string newName = "Plans";
    SettingsOutcome outcome;
  };
  // Longer than the 200 characters that a page may show, so the row's outcome must hold exactly
  // the first 200.
  const std::string longError(300, 'e');
  const std::string ourSide = "Not saved. Something went wrong on our side. Your files weren\u2019t touched.";
  // A 403 and a 404 read the same to the person. The gateway's own words are shown for a refused
  // name, and a 409 without any gets a fixed sentence.
  const std::vector<Row> rows = {
      {"renamed", std::nullopt, "Plans", SettingsOutcome::done("Saved. Renamed by you, 2:05 PM.")},
      {"a name the gateway refuses", std::nullopt, "a/b",
       SettingsOutcome::failed("Windows can't open a drive of that name.")},
      {"404", standin::Fault{K::Status, 1, "", "{}", 404},
       "Plans", SettingsOutcome::failed("You no longer manage this drive. Your change wasn\u2019t saved.")},
      {"403", standin::Fault{K::Status, 1, "", R"({"error":"forbidden"})", 403},
       "Plans", SettingsOutcome::failed("You no longer manage this drive. Your change wasn\u2019t saved.")},
      {"409 without an error", standin::Fault{K::Status, 1, "", "{}", 409},
       "Plans", SettingsOutcome::failed("That name can\u2019t be used. Your change wasn\u2019t saved.")},
      {"an error of any length is cut", standin::Fault{K::Status, 1, "", nlohmann::json{{"error", longError}}.dump(), 409},
       "Plans", SettingsOutcome::failed(std::string(200, 'e'))},
      {"500", standin::Fault{K::Status, 1, "", "not json", 500}, "Plans", SettingsOutcome::failed(ourSide)},
      {"401", standin::Fault{K::Status, 1, "", "{}", 401},
       "Plans", SettingsOutcome::failed("Sign in again to save. What you typed is kept.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Faults and recorded requests live in the gateway, which all rows share, so both are cleared
    // before each row.
    gateway->clear_faults();
    gateway->forget_requests();
    refreshes = 0;
    if (r.fault) gateway->set_fault("drives/{id}", *r.fault);
    auto a = actions(session);
    EXPECT_EQ(await([&](auto answer) { a->renameDrive(drive, r.newName, answer); }), r.outcome);
    auto sent = gateway->requests("drives/{id}");
    // One request for every row, the 500 and the 401 included: a rename that fails this way is not
    // sent again.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PATCH");
    EXPECT_EQ(sent[0].target, "/v1/drives/" + drive);
    // The whole body is compared, so a rename must send the name and no other field.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body), nlohmann::json({{"display_name", r.newName}}));
    // The drive list is fetched again only after a rename that went through.
    EXPECT_EQ(refreshes, r.outcome.kind() == SettingsOutcome::Done ? 1 : 0);
  }

  // No session: the 401 form, nothing sent.
  gateway->forget_requests();
  auto signedOut = actions(std::nullopt);
  EXPECT_EQ(await([&](auto answer) { signedOut->renameDrive(drive, "Plans", answer); }),
            SettingsOutcome::failed("Sign in again to save. What you typed is kept."));
  // Asks for requests to any path, not just the drive's, so nothing at all may have left.
  EXPECT_TRUE(gateway->requests().empty());

  // Offline until the cap has passed on the link's own clock.
  double clock = 0;
  link.attempt = [](const account::GatewayRetry::Request&, const account::CancelToken&) -> account::GatewayRetry::AttemptResult {
    return Err(account::GatewayRetry::AttemptError(account::GatewayRetry::Failed{
        account::GatewayRetry::TransportError{account::GatewayRetry::kNotConnectedToInternet, "offline"}, false}));
  };
  link.now = [&clock] { return clock; };
  // Moves the scripted clock on instead of sleeping, so the waits between attempts add up to the
  // cap without real time passing.
  link.wait = [&clock](double s, const account::CancelToken&) {
    clock += s;
    return true;
  };
  // Made only now because the actions take a copy of the link, which had to be scripted first.
  auto offline = actions(session);
  EXPECT_EQ(await([&](auto answer) { offline->renameDrive(drive, "Plans", answer); }),
            SettingsOutcome::offline("Not saved. You\u2019re offline. Your change is kept here."));
}

}  // namespace
}  // namespace pelk::app::views
