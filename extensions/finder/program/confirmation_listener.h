// ConfirmationListener: hears the application's yes to a make-online-only question, the signal
// OnlineOnlyConfirmed(token) on /com/omberlux/pelkos/finder (interface com.omberlux.pelkos.finder).
// It takes the signal only from a sender whose process runs the installed pelkDrive: the token
// passes through the application's arguments, which any program of the person can read, so a yes
// from anyone else is logged and dropped rather than freeing space without the person's say.
//
// Thread-safety: a main-thread object.
#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <string>

namespace pelk::finder {

class ConfirmationListener : public QObject {
  Q_OBJECT

 public:
  struct Inputs {
    std::function<bool(pid_t)> trusted;  // the process runs the installed application
    std::function<void(const std::string& token)> confirmed;
    std::function<void(bool error, const std::string& line)> log;
  };
  ConfirmationListener(QDBusConnection bus, Inputs inputs, QObject* parent = nullptr);
  bool listening() const { return listening_; }

 private slots:
  void heard(const QDBusMessage& message);

 private:
  QDBusConnection bus_;
  Inputs in_;
  bool listening_ = false;
};

}  // namespace pelk::finder
