// Notices through the desktop's notification server (org.freedesktop.Notifications over D-Bus).
// Each notice has an identifier of ours: posting an identifier again replaces its notice on
// screen (replaces_id), and removal goes by identifier or by prefix (CloseNotification). Every
// notice carries the "default" action, and its user-information stays in this process; when the
// person clicks a notice, `activated` hands that user-information over once, on the GUI thread.
// "Authorised" means a server answers GetServerInformation. Titles and bodies are shown as they are
// given, also by a server that reads markup in bodies.
// Thread-safety: a QObject of the GUI thread; use it there only.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace pelk::desktop {

class DesktopNotices : public QObject {
  Q_OBJECT
 public:
  explicit DesktopNotices(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  // Whether a notification server answers on the bus.
  bool authorised() { return unauthorisedBecause().isEmpty(); }
  // Empty when a server answers GetServerInformation; else why none did (the bus's error).
  QString unauthorisedBecause();
  // Shows (or replaces) the notice with this identifier; false when the server refused it.
  bool post(const QString& identifier, const QString& title, const QString& body, const QVariantMap& userInfo);
  void remove(const QStringList& identifiers);
  void removeWithPrefix(const QString& prefix);
  // The identifiers of the notices this process believes are showing.
  QStringList showing() const { return ids_.keys(); }

 signals:
  void activated(const QVariantMap& userInfo);

 private slots:
  void onActionInvoked(uint id, const QString& action);
  void onClosed(uint id, uint reason);

 private:
  void forget(uint id);
  // The body as the server should be sent it for it to show these very characters.
  QString shownAsIs(const QString& body);

  QDBusConnection bus_;
  QHash<QString, uint> ids_;          // our identifier -> the server's id
  QHash<uint, QString> identifiers_;  // the server's id -> our identifier
  QHash<uint, QVariantMap> info_;     // the server's id -> its user-information
};

}  // namespace pelk::desktop
