// RelocationAlert: the alert the move offer shows, for its QML window: the title, the informative
// text and the buttons in order, the first the default. `press` answers the pressed button's index
// once; any other index (the window closed) answers -1, which the flow takes as "Quit".
// Thread-safety: GUI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/spine/relocation/app_move.h"

namespace pelk::spine {

class RelocationAlert : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the move offer makes its alerts")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString message READ message CONSTANT)
  Q_PROPERTY(QStringList buttons READ buttons CONSTANT)

 public:
  explicit RelocationAlert(const AppMove::Alert& alert, QObject* parent = nullptr);
  QString title() const { return title_; }
  QString message() const { return message_; }
  QStringList buttons() const { return buttons_; }
  bool answered() const { return answered_; }
  int answer() const { return answer_; }

  Q_INVOKABLE void press(int index);

 signals:
  void pressed(int index);

 private:
  QString title_;
  QString message_;
  QStringList buttons_;
  bool answered_ = false;
  int answer_ = -1;
};

// Shows the alert in an application-modal window of its own and waits, in a nested event loop,
// for the person's answer: the pressed button's index, or -1 when the window was closed. Needs the
// program's QGuiApplication.
int showAlertModally(const AppMove::Alert& alert);

}  // namespace pelk::spine
