// RecoverModel: the model behind the Recovery Kit entry, where a person whose drives stay closed
// for want of a key types the kit's key. `open` runs the recovery (the attempt) on a worker thread
// with a copy of what was typed, marks it slow once it has run `slowAfter`, and turns its result
// into one phase with one sentence: opened (with the daemon's counts), refused (the key's or the
// recovery's sentence), or unreachable (the recovery could not be run at all). What was typed is
// cleared after every attempt, whatever its result, and each copy of it this model makes is
// overwritten before it is let go.
//
// The live attempt recovers through the application's shared daemon client and fails with
// notConnected when there is none; a test gives its own, and the waits the slow mark runs on. The
// Pelk.Models module registers it for QML, where the tray's view makes its own.
//
// Thread-safety: a GUI-thread object. The attempt runs on a worker thread of its own and must not
// touch the model; its result is applied on the GUI thread if the model still exists. Two attempts
// may run at once (one started after the entry was closed and opened again); each applies its own
// result when it ends.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "app/models/drive_recovery.h"
#include "app/models/gui_wait.h"
#include "app/models/recovery_key.h"
#include "app/spine/daemon/daemon_error.h"

namespace pelk::app::models {

// "1 drive on this device is closed." / "3 drives on this device are closed."
std::string closedDrivesSentence(int64_t n);
// "You're back in. Your files weren't touched. 2 drives are open on this device."
std::string openedDrivesSentence(int64_t n);
// Said when the daemon's helper cannot be reached at all.
const std::string& silentDaemonSentence();

// What an attempt ends with: the daemon's counts, the key's or the recovery's refusal, or any other
// failure (a daemon that cannot be reached at all).
using RecoverAttemptError = std::variant<RecoveryKey::Refusal, DriveRecovery::Refusal, DaemonError>;
using RecoverAttemptResult = Result<DriveRecovery::Outcome, RecoverAttemptError>;

class RecoverModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
  Q_PROPERTY(int typedCount READ typedCount NOTIFY typedChanged)
  Q_PROPERTY(bool canOpen READ canOpen NOTIFY canOpenChanged)
  Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(bool slow READ slow NOTIFY phaseChanged)
  Q_PROPERTY(QString sentence READ sentence NOTIFY phaseChanged)
  Q_PROPERTY(QString openedLine READ openedLine NOTIFY phaseChanged)
  Q_PROPERTY(QString stillClosedLine READ stillClosedLine NOTIFY phaseChanged)
  Q_PROPERTY(QString silentLine READ silentLine CONSTANT)

 public:
  enum class Phase { Typing, Opening, Opened, Refused, Unreachable };
  Q_ENUM(Phase)

  // Runs on a worker thread with a copy of what was typed, which the model wipes afterwards.
  using Attempt = std::function<RecoverAttemptResult(const std::string& typed)>;

  static constexpr std::chrono::milliseconds kSlowAfter{3000};

  // The tray's: the live attempt, live waits, 3 seconds.
  explicit RecoverModel(QObject* parent = nullptr);
  RecoverModel(Attempt attempt, GuiWaits waits, std::chrono::milliseconds slowAfter = kSlowAfter,
               QObject* parent = nullptr);
  ~RecoverModel() override;

  // Recovery through the shared daemon client of the application's places.
  static Attempt liveAttempt();

  // Starts a recovery with what is typed; nothing while nothing counts or one is opening.
  Q_INVOKABLE void open();
  // Back to typing ("Try again", and the host's close).
  Q_INVOKABLE void retype();
  // Applies an attempt's result: clears what was typed, then sets the phase it gives.
  void finish(const RecoverAttemptResult& result);

  QString typed() const { return typed_; }
  void setTyped(const QString& typed);
  // What was typed, less white space (line breaks and non-breaking spaces among it) and "-",
  // counted in characters as a person sees them.
  int typedCount() const;
  bool canOpen() const { return typedCount() > 0 && phase_ != Phase::Opening; }
  Phase phase() const { return phase_; }
  bool slow() const { return slow_; }
  // The refusal's sentence while refused.
  QString sentence() const { return sentence_; }
  const DriveRecovery::Outcome& outcome() const { return outcome_; }
  // While opened: the opened drives' sentence, and the closed ones' when any still wait.
  QString openedLine() const;
  QString stillClosedLine() const;
  QString silentLine() const { return QString::fromStdString(silentDaemonSentence()); }

 signals:
  void typedChanged();
  void canOpenChanged();
  void phaseChanged();

 private:
  void setPhase(Phase phase, bool slow = false);
  void clearTyped();
  void ended(uint64_t attempt, const RecoverAttemptResult& result);

  Attempt attempt_;
  GuiWaits waits_;
  std::chrono::milliseconds slowAfter_;
  QString typed_;
  Phase phase_ = Phase::Typing;
  bool slow_ = false;
  QString sentence_;
  DriveRecovery::Outcome outcome_;
  uint64_t attempts_ = 0;
  // Each running attempt's slow mark, ended with it.
  std::map<uint64_t, std::unique_ptr<GuiWait>> slowMarks_;
};

}  // namespace pelk::app::models
