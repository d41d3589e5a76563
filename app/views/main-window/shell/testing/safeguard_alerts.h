// SafeguardAlerts: the window's alerts (WindowAlerts) over a Safeguards of their own, for tests of
// the safeguard card: `action` opens a question of that action ("mount", "clearCache",
// "deleteDrive", "removeMember", …, "" for none) titled for the drive Design Team, with its name to
// type; `refuse` sets a refusal; `ran` is what the confirmed work or the cancel ran ("go",
// "alternate", "cancelled", "").
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/spine/tokens/safeguards.h"
#include "app/views/main-window/window_alerts.h"

namespace pelk::app::views::testing {

class SafeguardAlerts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::WindowAlerts* alerts READ alerts CONSTANT)
  Q_PROPERTY(QString action READ action WRITE setAction NOTIFY changed)
  Q_PROPERTY(QString ran READ ran NOTIFY changed)

 public:
  explicit SafeguardAlerts(QObject* parent = nullptr)
      : QObject(parent),
        safeguards_(new Opening(this)),
        alerts_(new WindowAlerts(AlertModels{.safeguards = safeguards_}, [] { return std::nullopt; }, [] {}, this)) {}

  WindowAlerts* alerts() const { return alerts_; }
  QString action() const { return action_; }
  QString ran() const { return ran_; }

  void setAction(const QString& raw) {
    safeguards_->cancel();
    action_ = raw;
    ran_.clear();
    if (auto action = spine::Safeguard::actionFromRawValue(raw.toStdString())) {
      spine::Safeguards::Question q;
      q.title = "Delete Design Team?";
      q.cost = "Its 1,204 files leave every computer of the team.";
      q.verb = "Delete Drive";
      q.name = "Design Team";
      q.alternate = spine::Safeguards::Alternate{"Archive Instead", [this](const spine::SafeguardAnswer&) { setRan("alternate"); }};
      q.go = [this](const spine::SafeguardAnswer&) { setRan("go"); };
      q.cancelled = [this] { setRan("cancelled"); };
      safeguards_->open(spine::Safeguard::Kind::Eject, *action, std::move(q));
      ran_.clear();
    }
    emit changed();
  }
  Q_INVOKABLE void refuse(const QString& sentence) { safeguards_->refuse(sentence.toStdString()); }

 signals:
  void changed();

 private:
  // Opens a question of any action, as no kind carries the gravest ones yet.
  class Opening : public spine::Safeguards {
   public:
    using Safeguards::open;
    using Safeguards::Safeguards;
  };
  void setRan(const char* what) {
    ran_ = QString::fromLatin1(what);
    emit changed();
  }

  Opening* safeguards_;
  WindowAlerts* alerts_;
  QString action_;
  QString ran_;
};

}  // namespace pelk::app::views::testing
