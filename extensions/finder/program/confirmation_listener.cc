/*
 * Subscribes to the application's confirmation signal on the session bus and passes its token on
 * once the sending process has been checked.
 */
#include "extensions/finder/program/confirmation_listener.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace pelk::finder {

ConfirmationListener::ConfirmationListener(QDBusConnection bus, Inputs inputs, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), in_(std::move(inputs)) {
  // The empty service name matches any sender, so heard() has to check each one itself.
  listening_ = bus_.connect(QString(), QStringLiteral("/com/omberlux/pelkos/finder"),
                            QStringLiteral("com.omberlux.pelkos.finder"), QStringLiteral("OnlineOnlyConfirmed"), this,
                            SLOT(heard(QDBusMessage)));
  if (!listening_) in_.log(true, "make online only: the application's yes cannot be heard on the session bus");
}

void ConfirmationListener::heard(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() != 1 || arguments.front().typeId() != QMetaType::QString) return;  // not a token
  const std::string token = arguments.front().toString().toStdString();
  // The process id comes from the bus, not from the message. If the bus cannot give one, the yes
  // is refused like one from a wrong program; the log line names the sender but not the token.
  QDBusReply<uint> pid = bus_.interface()->servicePid(message.service());
  if (!pid.isValid() || !in_.trusted(static_cast<pid_t>(pid.value()))) {
    in_.log(true, "make online only: a yes from " + message.service().toStdString() +
                      ", which is not the installed PELK Drive; ignored");
    return;
  }
  in_.confirmed(token);
}

}  // namespace pelk::finder
