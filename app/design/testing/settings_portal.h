#pragma once
// A settings portal of our own for tests: it takes the portal's name on a session bus, answers
// Read for the appearance keys it was given (as the desktop's portal does, the value in a variant
// inside a variant) and sends SettingChanged when told to, the value in one variant. It serves
// from a thread of its own on a connection of its own, so it answers while the program under test
// blocks on a Read at start. A signal with the same name and path sent from another connection
// stands for a program that is not the portal.
//
// Thread-safety: the public calls may be made from any thread; construct and destroy it on one.

#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVariant>
#include <memory>
#include <mutex>
#include <vector>

namespace pelk::design::testing {

class SettingsPortal {
 public:
  struct Setting {
    QString group;
    QString key;
    QVariant value;
  };
  // Serves on the bus at `address`, Read answering `holding` from the moment it takes the name, as
  // a desktop's portal starts with the person's choices; serving() says whether it took the name.
  explicit SettingsPortal(const QString& address, const std::vector<Setting>& holding = {});
  ~SettingsPortal();
  SettingsPortal(const SettingsPortal&) = delete;
  SettingsPortal& operator=(const SettingsPortal&) = delete;

  bool serving() const { return serving_; }

  // What Read answers for the key of `group` from now on; a key never set answers the portal's
  // "not found" error.
  void set(const QString& group, const QString& key, const QVariant& value);
  // Sets the key and sends SettingChanged(group, key, <value>) from the portal's name.
  void change(const QString& group, const QString& key, const QVariant& value);
  // How many Read calls were answered.
  int reads() const;

  // The portal's names, for a stand-in that is not the portal.
  static const QString kService;
  static const QString kPath;
  static const QString kInterface;

 private:
  QString connectionName_;
  QThread thread_;
  std::unique_ptr<QObject> service_;
  bool serving_ = false;
  mutable std::mutex lock_;
  QMap<QString, QVariant> values_;
  int reads_ = 0;
};

}  // namespace pelk::design::testing
