/*
 * Gathers the setting from a portal call, a command-line tool and a bus signal, and keeps the
 * latest text in setting_. The constructor starts the portal call, whose failure starts the tool;
 * two parsing functions turn an answer into text or into nothing. Each text found goes through
 * take(), which alone changes setting_ after construction, so changed() follows one rule whatever
 * the source.
 */
#include "app/views/main-window/chrome/desktop_button_layout.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>

#include "app/views/main-window/chrome/button_layout.h"

namespace pelk::app::views {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.wm.preferences");
const QString kKey = QStringLiteral("button-layout");

}  // namespace

DesktopButtonLayout* DesktopButtonLayout::shared() {
  // The application object must exist before the first call, since it becomes the parent that
  // deletes the reader.
  static DesktopButtonLayout* reader = new DesktopButtonLayout(QCoreApplication::instance());
  return reader;
}

DesktopButtonLayout::DesktopButtonLayout(QObject* parent)
    : QObject(parent), setting_(QString::fromLatin1(kDesktopButtonLayout.data(), kDesktopButtonLayout.size())) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Without a bus there is no signal to subscribe to either, so the tool is asked once and later
    // changes are not followed.
    readSettingsTool();
    return;
  }
  // The bus finds the slot's argument types by name, which QDBusVariant has only once registered.
  qRegisterMetaType<QDBusVariant>();
  // Subscribed before the value is read, so that a change made between the two is not missed.
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(settingChanged(QString, QString, QDBusVariant)));
  readPortal();
}

std::optional<QString> DesktopButtonLayout::fromPortal(const QVariant& value) {
  QVariant v = value;
  // Read answers a variant inside a variant; unwrap every layer.
  while (v.metaType() == QMetaType::fromType<QDBusVariant>()) v = qvariant_cast<QDBusVariant>(v).variant();
  // The type is compared exactly because toString() would also turn a number into text.
  if (v.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
  return v.toString();
}

std::optional<QString> DesktopButtonLayout::fromSettingsTool(const QString& printed) {
  const QString text = printed.trimmed();
  // The length test refuses a lone quote, which both starts and ends with one.
  if (text.size() < 2 || !text.startsWith(QLatin1Char('\'')) || !text.endsWith(QLatin1Char('\''))) return std::nullopt;
  // The tool prints a quoted string, a quote or backslash inside it escaped by a backslash.
  QString out;
  for (qsizetype i = 1; i + 1 < text.size(); ++i) {
    // In 'a\\b' the first backslash is skipped and the second kept, giving a\b. A backslash just
    // before the closing quote has nothing to escape and is kept itself.
    if (text[i] == QLatin1Char('\\') && i + 2 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

void DesktopButtonLayout::readPortal() {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << kGroup << kKey;
  // After 2000 ms without an answer the call finishes with an error, which leads to the tool as
  // well.
  auto* watch = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
  connect(watch, &QDBusPendingCallWatcher::finished, this, [this, watch] {
    watch->deleteLater();
    const QDBusMessage answer = watch->reply();
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
      if (const auto setting = fromPortal(answer.arguments().first())) {
        take(*setting);
        return;
      }
    }
    readSettingsTool();
  });
}

void DesktopButtonLayout::readSettingsTool() {
  auto* tool = new QProcess(this);
  tool->setStandardInputFile(QProcess::nullDevice());
  tool->setStandardErrorFile(QProcess::nullDevice());
  connect(tool, &QProcess::finished, this, [this, tool](int code, QProcess::ExitStatus status) {
    tool->deleteLater();
    if (status != QProcess::NormalExit || code != 0) return;
    if (const auto setting = fromSettingsTool(QString::fromUtf8(tool->readAllStandardOutput()))) take(*setting);
  });
  // A desktop without the tool leaves the default in place.
  connect(tool, &QProcess::errorOccurred, tool, [tool](QProcess::ProcessError error) {
    // A process that never started emits no finished(), so it is deleted here; after a crash
    // finished() still comes and its handler deletes it.
    if (error == QProcess::FailedToStart) tool->deleteLater();
  });
  tool->start(QStringLiteral("gsettings"), {QStringLiteral("get"), kGroup, kKey});
}

void DesktopButtonLayout::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kGroup || key != kKey) return;
  if (const auto setting = fromPortal(value.variant())) take(*setting);
}

void DesktopButtonLayout::take(const QString& setting) {
  if (setting == setting_) return;
  setting_ = setting;
  emit changed();
}

}  // namespace pelk::app::views
