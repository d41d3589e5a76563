// The Pelk.Models views' QML tests (qml_tests/tst_*.qml), headless, over a real RecoverModel whose
// attempts wait on their workers until a test ends them, and whose slow mark runs on waits the test
// moves. The tests reach both through `recovery`.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/models/recover_model.h"
#include "app/models/testing/manual_waits.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ModelsPlugin)

namespace {

using pelk::Err;
using pelk::app::DaemonError;
using pelk::app::models::RecoverAttemptError;
using pelk::app::models::RecoverAttemptResult;
using pelk::app::models::RecoverModel;
using pelk::app::models::RecoveryKey;
namespace DriveRecovery = pelk::app::models::DriveRecovery;

// Attempts held on their workers; the attempts keep it, so a worker ending late finds it there.
class Held : public std::enable_shared_from_this<Held> {
 public:
  RecoverModel::Attempt attempt() {
    return [self = shared_from_this()](const std::string& typed) {
      std::unique_lock hold(self->mu_);
      ++self->started_;
      self->typed_.push_back(typed);
      self->cv_.notify_all();
      self->cv_.wait(hold, [&] { return !self->results_.empty(); });
      RecoverAttemptResult r = self->results_.front();
      self->results_.erase(self->results_.begin());
      ++self->ended_;
      return r;
    };
  }
  void end(RecoverAttemptResult r) {
    {
      std::lock_guard hold(mu_);
      results_.push_back(std::move(r));
    }
    cv_.notify_all();
  }
  int started() {
    std::lock_guard hold(mu_);
    return started_;
  }
  int waiting() {
    std::lock_guard hold(mu_);
    return started_ - ended_ - static_cast<int>(results_.size());
  }
  std::string lastTyped() {
    std::lock_guard hold(mu_);
    return typed_.empty() ? std::string() : typed_.back();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int started_ = 0;
  int ended_ = 0;
  std::vector<std::string> typed_;
  std::vector<RecoverAttemptResult> results_;
};

class Recovery : public QObject {
  Q_OBJECT

 public:
  ~Recovery() override {
    // Attempts still waiting end, so no worker is left holding on.
    for (int n = held_->waiting(); n > 0; --n) held_->end(DriveRecovery::Outcome{});
  }

  // A new model in the typing phase.
  // Parented here, so QML leaves it to this object.
  Q_INVOKABLE QObject* fresh() {
    delete model_;
    model_ = new RecoverModel(held_->attempt(), waits_.factory(), RecoverModel::kSlowAfter, this);
    return model_;
  }
  // How many attempts have reached their workers.
  Q_INVOKABLE int started() { return held_->started(); }
  Q_INVOKABLE QString lastTyped() { return QString::fromStdString(held_->lastTyped()); }
  Q_INVOKABLE void advance(int ms) { waits_.advance(std::chrono::milliseconds(ms)); }

  // Ends the oldest waiting attempt with the daemon's counts.
  Q_INVOKABLE void opened(int opened, int stillWaiting) { held_->end(DriveRecovery::Outcome{opened, stillWaiting}); }
  // ... with the key refused for the letter U.
  Q_INVOKABLE void refusedU() {
    held_->end(Err(RecoverAttemptError{RecoveryKey::Refusal{RecoveryKey::Refusal::Character{"U", 1}}}));
  }
  // ... with the recovery refused: the key opens no drive here.
  Q_INVOKABLE void opensNoDrive() {
    held_->end(Err(RecoverAttemptError{DriveRecovery::Refusal{DriveRecovery::Refusal::OpensNoDrive{}}}));
  }
  // ... as when there is no daemon client at all.
  Q_INVOKABLE void noClient() { held_->end(Err(RecoverAttemptError{DaemonError{DaemonError::notConnected}})); }

 private:
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
  pelk::app::models::testing::ManualWaits waits_;
  RecoverModel* model_ = nullptr;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("recovery"), &recovery_);
  }

 private:
  Recovery recovery_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(models_views_qml, Setup)
#include "qml_test.moc"
