// UpdateController: the application's one owner of the updater. It asks the feed when a check is
// due (at most once every 900 s, counted from the later of its own last ask and the updater's last
// check) or when the person asks, hands a found build to the offer model, and when the person
// installs, has the build fetched and checked, then runs the staged swap: nothing saving, every
// drive ejected, both agents stopped and confirmed gone; only then does it leave the swap marker
// and hand over (the checked copy exchanged with the installed one, the program started again from
// it). Any failure, before or after the hand-over, puts the drives back and says so in one
// sentence. At the next launch it reads the marker and says what the relaunch means, and notices
// a build that changed without the swap.
//
// The world is given: the updater (UpdateSource), the stages and the hand-over (SwapWorld), the
// defaults and a clock, so the phases can be driven by a fake updater and scripted stages.
//
// Ownership and threads: AppState makes one and keeps it for the life of the process; everything
// here is on the GUI thread, and every callback given to the world must be answered there.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/tokens/action_token.h"
#include "app/updates/swap_records.h"
#include "app/updates/update_clock.h"
#include "app/updates/updater/feed_item.h"
#include "platform/desktop/app_log.h"

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::updates {

class UpdateOfferModel;

// The updater as the controller asks it. Answers come on the GUI thread.
class UpdateSource {
 public:
  virtual ~UpdateSource() = default;
  virtual void check(std::function<void(Result<FeedItem, UpdateError>)> done) = 0;
  // Fetches and checks the item's build; tells `received` of the bytes as they come, then answers
  // the staged copy.
  virtual void stage(const FeedItem& item, std::function<void(uint64_t)> received,
                     std::function<void(Result<std::string, UpdateError>)> done) = 0;
  // A check or a fetch is under way.
  virtual bool busy() const = 0;
  // When the feed was last asked (wall clock, ms), by anyone.
  virtual std::optional<int64_t> lastCheckMs() const = 0;
  virtual bool automaticChecks() const { return true; }
};

// One step of a swap: runs, then answers its outcome on the GUI thread.
struct Stage {
  SwapStage name = SwapStage::quiesce;
  std::function<void(std::function<void(StageOutcome)>)> run;
};

// A drive the eject stage unmounted.
struct EjectedDrive {
  std::string driveID;
  std::string share;
  bool operator==(const EjectedDrive&) const = default;
};

struct SwapWorld {
  // quiesce, eject, stopAgents, confirmStopped, in that order.
  std::function<std::vector<Stage>()> preparationStages;
  // The put-back's step for a finishing stage (a preparation stage fails as not a restore step).
  std::function<Stage(SwapStage)> restoreStage;
  // The drives the current attempt ejected; emptied as a preparation starts and a put-back ends.
  std::function<std::vector<EjectedDrive>()> ejected;
  std::function<void()> forgetEjected;
  // The ejected drives still not mounted that come back on their own once their server answers.
  std::function<std::vector<EjectedDrive>()> owed;
  // Whether the drive is mounted now.
  std::function<bool(const std::string& driveID)> mounted;
  // Blocking, any thread: removes a build staged and left waiting, as the cancelInstaller stage
  // does, and logs its outcome; run at quit, where no answer can wait for the event loop.
  std::function<StageOutcome()> removeWaitingInstaller;
  // Exchanges the staged copy with the installed one and starts the program from it; this
  // process then ends. Answers only when it did not happen, with the reason.
  std::function<void(const std::string& staged, std::function<void(std::string refused)>)> handOver;
  // Restarts both agents from this copy (a build change without the swap); logs its own lines.
  std::function<void()> restartAgentsUngated;
  // Watches the drives after a relaunch and answers the remount verdict's status.
  std::function<void(const SwapMarker&, const std::string& leadIn, std::function<void(std::string)> status)>
      checkRemount;
};

struct UpdateControllerServices {
  std::shared_ptr<UpdateClock> clock;
  desktop::Defaults* defaults = nullptr;
  UpdateOfferModel* offer = nullptr;
  std::unique_ptr<UpdateSource> source;
  SwapWorld world;
  std::string build = "unknown";    // the running build number
  std::string version = "unknown";  // the running short version
  // The path of this copy, named in the take-over's first line.
  std::string copy;
  // Whether the take-over question's answer token checks out (a forged one is reported there).
  std::function<bool(const spine::SafeguardAnswer& answer)> checkTakeOver;
  // Shows an updater error on top (the notice); the title and the text.
  std::function<void(const std::string& title, const std::string& text)> showError;
};

class UpdateController : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString status READ statusText NOTIFY changed)
  Q_PROPERTY(QStringList stageLines READ stageLineTexts NOTIFY changed)
  Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
  Q_PROPERTY(bool updateWaiting READ updateWaiting NOTIFY changed)
  // The take-over's progress or outcome; "" before any.
  Q_PROPERTY(QString takeOverNote READ takeOverNoteText NOTIFY changed)

 public:
  // With no services: no updater, so checks say the updates are off.
  explicit UpdateController(UpdateControllerServices services = {}, QObject* parent = nullptr);
  ~UpdateController() override;

  // The launch's last step: the launch-time checks, the reminder's wake-up, a check if due.
  void start();
  Q_INVOKABLE void checkForUpdates();
  void checkIfDue(const std::string& reason);

  const std::string& status() const { return status_; }
  // Whether a check can reach a feed at all: false for a copy with no feed set, whose check could
  // only say that the updates are off, so nothing offers one.
  bool canCheckForUpdates() const { return services_.source != nullptr; }
  const std::vector<std::string>& stageLines() const { return stage_lines_; }
  bool preparing() const { return preparing_; }
  bool updateWaiting() const { return update_waiting_; }
  const SwapAttempt& attempt() const { return attempt_; }
  const UpdateCheck& check() const { return check_; }
  std::optional<int64_t> lastAsked() const { return last_asked_; }

  QString statusText() const { return QString::fromStdString(status_); }
  QString takeOverNoteText() const { return QString::fromStdString(takeover_note_.value_or("")); }
  QStringList stageLineTexts() const;

  // The framework's roles, called by the live updater's course and by tests.
  void foundUpdate(const FeedItem& item, bool personAsked);
  void cycleEnded(const UpdateError* error);
  void aborted(const UpdateError& error);
  // An updater error shown on top; after the hand-over it puts the drives back at once.
  void updaterError(const UpdateError& error);
  // The person's install: fetch and check, then the staged swap.
  void install(const FeedItem& item);
  void prepareSwap(const std::string& version, std::function<void()> proceed);
  void installerGaveUp(const std::string& reason);

  void addStageLine(const std::string& line);
  // Switches the drives to this copy: the waiting installer removed first (the gate), then the
  // four preparation stages, then the finishing ones whatever they said; the outcome in
  // takeOverNote. A token that does not check out changes nothing.
  void takeOver(const spine::SafeguardAnswer& answer);
  const std::optional<std::string>& takeOverNote() const { return takeover_note_; }
  // At quit: a build staged and left waiting is removed, so nothing can put it in place later
  // without the gate; after the hand-over it is the exchange's, and is left alone. Quitting waits
  // for the removal at most `waitMs` (3 s), then logs that it did not finish and goes on.
  void atTerminate(int64_t waitMs = 3'000);
  // Where updater errors are shown (the notice window, once the program's engine exists).
  void setShowError(std::function<void(const std::string& title, const std::string& text)> show) {
    services_.showError = std::move(show);
  }

 signals:
  void changed();

 private:
  void setStatus(const std::string& status);
  void runSequence(std::vector<Stage> stages, bool stopOnAnyFailure, std::vector<StageReport> reports,
                   std::function<void(std::vector<StageReport>)> done);
  void putBack(std::function<void(std::vector<StageReport>)> done);
  void finishPutBack(const std::string& headline, const std::vector<StageReport>& reports);
  // Every 2 s until the owed drives are all mounted (then the summary is said again without them),
  // the status says something newer, or the controller goes.
  void watchOwedDrives(std::vector<EjectedDrive> owed, std::string said, std::string headline,
                       std::vector<StageReport> reports);
  void handOver(const std::string& version, const std::string& staged);
  void noticeUngatedSwap();
  void reportSwapIfOneJustHappened();

  UpdateControllerServices services_;
  desktop::AppLogger log_;
  std::string status_ = "No update checked for yet";
  std::vector<std::string> stage_lines_;
  bool preparing_ = false;
  bool update_waiting_ = false;
  SwapAttempt attempt_;
  UpdateCheck check_;
  std::optional<FeedItem> found_;
  std::optional<int64_t> last_asked_;
  bool person_asked_ = false;
  std::vector<EjectedDrive> owed_;
  // The drives the hand-over marked to mount once at the next launch.
  std::vector<std::string> mount_once_;
  std::optional<std::string> takeover_note_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelk::app::updates
