// The Pelk.Models views' QML tests (qml_tests/tst_*.qml), headless, over a real RecoverModel whose
// attempts wait on their workers until a test ends them, and whose slow mark runs on waits the test
// moves. The tests reach both through `recovery`.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

#include "app/models/recover_model.h"
#include "app/models/testing/held_attempts.h"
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
using pelk::app::models::testing::HeldAttempts;
namespace DriveRecovery = pelk::app::models::DriveRecovery;

class Recovery : public QObject {
  Q_OBJECT

 public:
  ~Recovery() override {
    // Attempts still waiting end, so no worker is left holding on.
    for (size_t n = held_->waiting(); n > 0; --n) held_->end(DriveRecovery::Outcome{});
  }

  // A new model in the typing phase.
  // Parented here, so QML leaves it to this object.
  Q_INVOKABLE QObject* fresh() {
    delete model_;
    model_ = new RecoverModel(held_->attempt(), waits_.factory(), RecoverModel::kSlowAfter, this);
    return model_;
  }
  // How many attempts have reached their workers.
  Q_INVOKABLE int started() { return static_cast<int>(held_->startedCount()); }
  Q_INVOKABLE QString lastTyped() {
    const auto given = held_->given();
    return given.empty() ? QString() : QString::fromStdString(given.back());
  }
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
  std::shared_ptr<HeldAttempts> held_ = std::make_shared<HeldAttempts>();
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
