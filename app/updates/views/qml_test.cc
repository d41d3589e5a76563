// The update views (qml_tests/tst_*.qml), headless, against the linked Pelk.Updates. `offerRig`
// makes real UpdateOfferModels over a clock the test moves and safe-moment readings it answers
// itself, so the sheet and the fields can be driven over the model the program gives them.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>
#include <deque>
#include <memory>

#include "app/updates/testing/manual_update_clock.h"
#include "app/updates/update_error_notice.h"
#include "app/updates/update_offer_model.h"

namespace updates = pelk::app::updates;

class OfferRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(int readsAsked READ readsAsked NOTIFY moved)
  Q_PROPERTY(int replies MEMBER replies_ NOTIFY moved)
  Q_PROPERTY(int windows MEMBER windows_ NOTIFY moved)

 public:
  // A fresh model, the last one dropped with its pending readings.
  Q_INVOKABLE QObject* make() {
    reads_.clear();
    replies_ = 0;
    windows_ = 0;
    updates::UpdateOfferServices s;
    s.clock = clock_;
    s.read = [this](QObject*, std::function<void(updates::UpdateWaitReading)> done) {
      reads_.push_back(std::move(done));
      emit moved();
    };
    s.showWindow = [this] {
      ++windows_;
      emit moved();
    };
    model_ = std::make_unique<updates::UpdateOfferModel>(std::move(s));
    // The rig owns it: a parentless object handed to QML would otherwise be the collector's.
    QQmlEngine::setObjectOwnership(model_.get(), QQmlEngine::CppOwnership);
    emit moved();
    return model_.get();
  }
  // The updater finds `version` with its notes, with an answer that counts its calls.
  Q_INVOKABLE void find(const QString& version, const QString& notes, bool show) {
    if (!model_) return;
    model_->found(updates::UpdateOffer::make(version.toStdString(), notes.toStdString()), show, [this] {
      ++replies_;
      emit moved();
    });
  }
  // The oldest reading answered: a file saving on Team and tail holding notes.txt, or clear.
  Q_INVOKABLE void answerBlocked() {
    answer(updates::UpdateWaitReading::blockedBy(
        {updates::SavingBlocker{"Cut 04.mov", "Team", 0.64, 170.0}, updates::HoldingBlocker{"tail", "notes.txt", "Team"}}));
  }
  Q_INVOKABLE void answerClear() { answer(updates::UpdateWaitReading::clearReading()); }
  Q_INVOKABLE void advance(double ms) { clock_->advance(static_cast<int64_t>(ms)); }
  int readsAsked() const { return static_cast<int>(reads_.size()); }

 signals:
  void moved();

 private:
  void answer(updates::UpdateWaitReading reading) {
    if (reads_.empty()) return;
    auto done = std::move(reads_.front());
    reads_.pop_front();
    done(std::move(reading));
    emit moved();
  }

  std::shared_ptr<updates::testing::ManualUpdateClock> clock_ = std::make_shared<updates::testing::ManualUpdateClock>();
  std::unique_ptr<updates::UpdateOfferModel> model_;
  std::deque<std::function<void(updates::UpdateWaitReading)>> reads_;
  int replies_ = 0;
  int windows_ = 0;
};

// Fresh notice values for the notice window, kept by the rig.
class NoticeRig : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE QObject* make() {
    notices_.push_back(std::make_unique<updates::UpdateErrorNotice>());
    QQmlEngine::setObjectOwnership(notices_.back().get(), QQmlEngine::CppOwnership);
    return notices_.back().get();
  }

 private:
  std::vector<std::unique_ptr<updates::UpdateErrorNotice>> notices_;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("offerRig", &rig_);
    engine->rootContext()->setContextProperty("noticeRig", &notices_);
  }

 private:
  OfferRig rig_;
  NoticeRig notices_;
};

QUICK_TEST_MAIN_WITH_SETUP(updates_views_qml, Setup)
#include "qml_test.moc"
