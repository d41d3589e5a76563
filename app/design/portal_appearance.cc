#include "portal_appearance.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include "appearance.h"
#include "fonts.h"

namespace pelk::design {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kSchemeKey = QStringLiteral("color-scheme");
const QString kContrastKey = QStringLiteral("contrast");

// Both keys are numbers where 1 is the non-default choice.
std::optional<bool> isOne(const QVariant& value) {
  QVariant v = value;
  // Read answers a variant inside a variant; unwrap every layer.
  while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
    v = qvariant_cast<QDBusVariant>(v).variant();
  }
  bool ok = false;
  const uint number = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  return number == 1;
}

}  // namespace

std::optional<bool> PortalAppearance::darkFromColorScheme(const QVariant& value) { return isOne(value); }

std::optional<bool> PortalAppearance::highFromContrast(const QVariant& value) { return isOne(value); }

PortalAppearance::PortalAppearance(Appearance* target, QObject* parent) : QObject(parent), target_(target) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The bus finds the slot's argument types by name, and QDBusVariant has a name only once it is
  // registered: in a process that has not yet read a variant (this one, at start) the connection
  // would fail and no change would be followed.
  qRegisterMetaType<QDBusVariant>();
  if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                   SLOT(settingChanged(QString, QString, QDBusVariant)))) {
    qCWarning(hostLog, "the desktop's appearance is not followed: %s", qPrintable(bus.lastError().message()));
  }
  // A portal that comes after the program (or again after it ended) is read as it comes: a change
  // it announces at once may reach the program before the bus has told it who the portal now is, and
  // a value it starts with is never announced.
  watcher_ = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { readBoth(); });
  readBoth();
}

void PortalAppearance::readBoth() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const auto read = [&](const QString& key) -> std::optional<QVariant> {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << key;
    // A short wait: a missing portal (or a key it does not offer) answers at once with an error.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 1000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return std::nullopt;
    return answer.arguments().first();
  };
  if (auto scheme = read(kSchemeKey)) target_->setSystemDark(darkFromColorScheme(*scheme));
  if (auto contrast = read(kContrastKey)) {
    if (auto high = highFromContrast(*contrast)) target_->setSystemContrast(*high);
  }
}

void PortalAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kGroup) return;
  if (key == kSchemeKey) {
    if (auto dark = darkFromColorScheme(value.variant())) target_->setSystemDark(dark);
  } else if (key == kContrastKey) {
    if (auto high = highFromContrast(value.variant())) target_->setSystemContrast(*high);
  }
}

}  // namespace pelk::design
