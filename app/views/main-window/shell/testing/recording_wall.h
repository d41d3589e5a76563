// RecordingWall: a wall scroll for tests and pictures of the shell, watching no scroll view: the
// test sets `hidden` as scrolling would, and every steer the shell asks for is written down as
// "steer <animated> <ratio> <anchor>" (the ratio to six decimals).
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views::testing {

class RecordingWall : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)
  Q_PROPERTY(bool enabled MEMBER enabled_ NOTIFY changed)
  Q_PROPERTY(double travel MEMBER travel_ NOTIFY changed)
  Q_PROPERTY(QStringList steers READ steers NOTIFY changed)

 public:
  explicit RecordingWall(QObject* parent = nullptr) : QObject(parent) {}

  bool hidden() const { return hidden_; }
  void setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    emit hiddenChanged();
  }
  QStringList steers() const { return steers_; }
  Q_INVOKABLE void clear() {
    steers_.clear();
    emit changed();
  }
  Q_INVOKABLE void steer(bool animated, double ratio, double anchor) {
    steers_ << QStringLiteral("steer %1 %2 %3")
                   .arg(animated ? QStringLiteral("animated") : QStringLiteral("at once"))
                   .arg(ratio, 0, 'f', 6)
                   .arg(anchor);
    emit changed();
  }

 signals:
  void hiddenChanged();
  void changed();

 private:
  bool hidden_ = false;
  bool enabled_ = false;
  double travel_ = 0;
  QStringList steers_;
};

}  // namespace pelk::app::views::testing
