/*
 * Works out one name for this computer and keeps it for the life of the process. An environment
 * variable is asked first, then the two system lookups feed a choosing function that takes both
 * names as arguments, so the choice can be tested without a bus. The display name is built on the
 * cached device name, so the two cannot disagree.
 */
#include "platform/desktop/host_name.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <climits>
#include <cstdlib>

#include "platform/device_name.h"
#include "platform/text.h"

namespace pelk::desktop {
namespace {

// One blocking call of at most two seconds, once: a system without the service (or without a
// system bus) answers at once.
std::optional<std::string> prettyHostName() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.hostname1", "/org/freedesktop/hostname1",
                                                    "org.freedesktop.DBus.Properties", "Get");
  get << QString("org.freedesktop.hostname1") << QString("PrettyHostname");
  QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // Properties.Get wraps its answer in a variant, so the string is one level further in.
  const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
  if (!value.canConvert<QString>()) return std::nullopt;
  return value.toString().toStdString();
}

std::optional<std::string> kernelHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is held back and stays zero, so a name cut short still ends.
  if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace

std::optional<std::string> hostNameFrom(const std::optional<std::string>& pretty, const std::optional<std::string>& kernel) {
  for (const auto* candidate : {&pretty, &kernel}) {
    if (!*candidate) continue;
    // A blank name counts as missing: " \t" trims to nothing and the kernel's name is tried next.
    std::string trimmed(platform::trim_white_space(**candidate));
    if (!trimmed.empty()) return trimmed;
  }
  return std::nullopt;
}

std::string hostDisplayNameFrom(const std::optional<std::string>& pretty, const std::optional<std::string>& kernel) {
  return hostNameFrom(pretty, kernel).value_or(kUnnamedHost);
}

const std::optional<std::string>& deviceName() {
  static const std::optional<std::string> name = [] {
    // A given name returns before the bus is touched, so that start never waits for the service.
    if (auto given = platform::givenDeviceName(std::getenv(platform::kDeviceNameVariable))) return given;
    return hostNameFrom(prettyHostName(), kernelHostName());
  }();
  return name;
}

const std::string& hostDisplayName() {
  static const std::string name = deviceName().value_or(kUnnamedHost);
  return name;
}

}  // namespace pelk::desktop
