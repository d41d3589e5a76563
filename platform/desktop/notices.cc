/*
 * Talks to the notification server with blocking calls of at most five seconds each, and keeps its
 * own record of what is on screen. The id the server answers in post ties three tables together:
 * ids_ and identifiers_ map both ways between names and ids, and info_ holds what a click hands
 * over. Removal, a click and the server's close signal all clear an entry through forget, which
 * keeps the tables in step.
 */
#include "platform/desktop/notices.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace pelk::desktop {

namespace {

const char* kService = "org.freedesktop.Notifications";
const char* kPath = "/org/freedesktop/Notifications";
const char* kInterface = "org.freedesktop.Notifications";

QDBusMessage call(const char* method) { return QDBusMessage::createMethodCall(kService, kPath, kInterface, method); }

}  // namespace

DesktopNotices::DesktopNotices(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(onClosed(uint, uint)));
}

QString DesktopNotices::shownAsIs(const QString& body) {
  // A server that reads markup in bodies would draw a teammate's "<b>" bold and fetch the address
  // of an "<img>": there the body's own characters are written as entities. The summary is always
  // plain text.
  QDBusReply<QStringList> capabilities = bus_.call(call("GetCapabilities"), QDBus::Block, 5000);
  // "<b>" goes out as "&lt;b&gt;" here. A failed reply counts as a server without markup.
  if (capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup")))
    return body.toHtmlEscaped();
  return body;
}

QString DesktopNotices::unauthorisedBecause() {
  QDBusMessage reply = bus_.call(call("GetServerInformation"), QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 4) return {};
  if (reply.type() == QDBusMessage::ErrorMessage && !reply.errorMessage().isEmpty()) return reply.errorMessage();
  return "no notification server answered";
}

bool DesktopNotices::post(const QString& identifier, const QString& title, const QString& body,
                          const QVariantMap& userInfo) {
  // 0 asks the server for a new notice instead of a replacement.
  uint replaces = ids_.value(identifier, 0);
  QDBusMessage m = call("Notify");
  // The final -1 leaves the display time to the server.
  m << QString("pelkDrive") << replaces << QString() << title << shownAsIs(body) << QStringList{"default", "Open"}
    << QVariantMap() << int(-1);
  QDBusReply<uint> reply = bus_.call(m, QDBus::Block, 5000);
  if (!reply.isValid()) return false;
  uint id = reply.value();
  // The server may answer with another id than the one to be replaced. If 7 was replaced and 9
  // comes back, the entries under 7 go, so a late signal for 7 finds nothing.
  if (replaces != 0 && replaces != id) forget(replaces);
  ids_.insert(identifier, id);
  identifiers_.insert(id, identifier);
  info_.insert(id, userInfo);
  return true;
}

void DesktopNotices::remove(const QStringList& identifiers) {
  for (const QString& identifier : identifiers) {
    auto it = ids_.find(identifier);
    if (it == ids_.end()) continue;
    uint id = it.value();
    QDBusMessage m = call("CloseNotification");
    m << id;
    bus_.call(m, QDBus::Block, 5000);
    forget(id);
  }
}

void DesktopNotices::removeWithPrefix(const QString& prefix) {
  // Names are collected first because remove erases from ids_, which must not happen while this
  // loop iterates over it.
  QStringList matching;
  for (auto it = ids_.begin(); it != ids_.end(); ++it)
    if (it.key().startsWith(prefix)) matching << it.key();
  remove(matching);
}

void DesktopNotices::onActionInvoked(uint id, const QString& action) {
  if (action != "default") return;
  auto it = info_.find(id);
  // A repeated click ends here, as the first one already removed the entry.
  if (it == info_.end()) return;
  // Copied out, since forget destroys the entry that `it` points to.
  QVariantMap userInfo = it.value();
  // Handed over once: the server may still report the click again or close the notice later.
  forget(id);
  emit activated(userInfo);
}

void DesktopNotices::onClosed(uint id, uint) { forget(id); }

void DesktopNotices::forget(uint id) {
  auto it = identifiers_.find(id);
  if (it != identifiers_.end()) {
    // The name is removed only while it still maps to this id, so forgetting an old id cannot drop
    // a newer notice.
    if (ids_.value(it.value()) == id) ids_.remove(it.value());
    identifiers_.erase(it);
  }
  info_.remove(id);
}

}  // namespace pelk::desktop
