#pragma once
// SettingsCall: one asynchronous settings action as a QML page holds it: busy until the service
// answers, then the outcome, and `finished` once. A page keeps the call in a property and draws its
// NoticeLine from `outcome`; C++ callers take the service's callback instead.
//
// Thread-safety: GUI thread only, like the service that answers it.
#include <QObject>

#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

class SettingsCall : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY finished)
  Q_PROPERTY(pelk::app::views::SettingsOutcome outcome READ outcome NOTIFY finished)
  // Whether the service has answered: an outcome read before then is an empty done.
  Q_PROPERTY(bool answered READ answered NOTIFY finished)

 public:
  explicit SettingsCall(QObject* parent = nullptr) : QObject(parent) {}

  bool busy() const { return !answered_; }
  bool answered() const { return answered_; }
  SettingsOutcome outcome() const { return outcome_; }

  // The service's answer; later answers are ignored, so a call finishes exactly once.
  void answer(const SettingsOutcome& outcome);

 signals:
  void finished(const pelk::app::views::SettingsOutcome& outcome);

 private:
  bool answered_ = false;
  SettingsOutcome outcome_;
};

}  // namespace pelk::app::views
