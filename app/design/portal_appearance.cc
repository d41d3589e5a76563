#include "portal_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include "appearance.h"

namespace pelk::design {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

}  // namespace

std::optional<bool> PortalAppearance::darkFromColorScheme(const QVariant& value) {
  QVariant v = value;
  // Read answers a variant inside a variant; unwrap every layer.
  while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
    v = qvariant_cast<QDBusVariant>(v).variant();
  }
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  return scheme == 1;
}

PortalAppearance::PortalAppearance(Appearance* target, QObject* parent) : QObject(parent), target_(target) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(settingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  read << kGroup << kKey;
  // A short wait at start: a missing portal answers at once with an error.
  const QDBusMessage answer = bus.call(read, QDBus::Block, 1000);
  if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
    target_->setSystemDark(darkFromColorScheme(answer.arguments().first()));
  }
}

void PortalAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kGroup || key != kKey) return;
  if (auto dark = darkFromColorScheme(value.variant())) target_->setSystemDark(dark);
}

}  // namespace pelk::design
