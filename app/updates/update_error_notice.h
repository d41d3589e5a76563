// UpdateErrorNotice: the updater's error as the person reads it, one alert at a time. With a
// recovery suggestion the error's description is the message and the suggestion the text under
// it; without one the message is "Update Error!" over the description. A second error while one
// is up replaces it; OK takes it down. Nothing waits for OK: the alert is not modal, and the
// updater's acknowledgement of the error is its caller's business. The window that shows it (the
// Pelk.Updates UpdateErrorNotice) binds to these properties, and comes to the front, centred, on
// `brought`.
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace pelk::app::updates {

class UpdateErrorNotice : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString informative READ informative NOTIFY changed)

 public:
  explicit UpdateErrorNotice(QObject* parent = nullptr) : QObject(parent) {}

  // Dismisses what is up, then puts up the alert of this error.
  Q_INVOKABLE void show(const QString& description, const QString& suggestion = {});
  Q_INVOKABLE void dismiss();
  // The OK button's action.
  Q_INVOKABLE void okPressed() { dismiss(); }

  bool shown() const { return shown_; }
  const QString& message() const { return message_; }
  const QString& informative() const { return informative_; }

 signals:
  void changed();
  // A fresh alert is up: its window comes to the front, centred on its screen, and takes the keys.
  void brought();

 private:
  bool shown_ = false;
  QString message_;
  QString informative_;
};

}  // namespace pelk::app::updates
