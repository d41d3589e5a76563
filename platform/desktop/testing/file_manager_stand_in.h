// The file manager's bus face for the hand-off tests and the person's desktop:
// org.freedesktop.FileManager1 on a private bus of the test's or on a desktop's session bus,
// answering from a thread of its own so the caller may block on it, and keeping each call as
// "<method> <uris joined by commas>".
// Thread-safety: calls() from any thread; the rest from the test's thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/file_manager.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::desktop::testing {

class StandInFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  std::vector<std::string> calls() {
    std::lock_guard hold(lock_);
    return calls_;
  }

 public slots:
  void ShowFolders(const QStringList& uris, const QString&) { note("ShowFolders", uris); }
  void ShowItems(const QStringList& uris, const QString&) { note("ShowItems", uris); }

 private:
  void note(const char* method, const QStringList& uris) {
    std::lock_guard hold(lock_);
    calls_.push_back(std::string(method) + " " + uris.join(",").toStdString());
  }
  std::mutex lock_;
  std::vector<std::string> calls_;
};

// A private bus with the stand-in serving on it, and a client connection to hand a FileManager.
class FileManagerOnBus {
 public:
  FileManagerOnBus() : bus_(false) {
    if (bus_.address().empty()) return;
    const QString address = QString::fromStdString(bus_.address());
    service_ = QDBusConnection::connectToBus(address, QStringLiteral("stand-in-service"));
    thread_.start();
    standIn_.moveToThread(&thread_);
    ready_ = service_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn_,
                                     QDBusConnection::ExportAllSlots) &&
             service_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    client_ = QDBusConnection::connectToBus(address, QStringLiteral("stand-in-client"));
  }
  ~FileManagerOnBus() {
    service_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    thread_.quit();
    thread_.wait();
    standIn_.moveToThread(QThread::currentThread());
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-service"));
  }
  FileManagerOnBus(const FileManagerOnBus&) = delete;
  FileManagerOnBus& operator=(const FileManagerOnBus&) = delete;

  // Empty when the stand-in serves; else why not.
  std::string why() const {
    if (bus_.address().empty()) return bus_.why();
    return ready_ ? "" : "the stand-in could not register on the bus";
  }
  const QDBusConnection& client() const { return client_; }
  std::vector<std::string> calls() { return standIn_.calls(); }

 private:
  SecretServiceBus bus_;
  QDBusConnection service_{QStringLiteral("none")};
  QDBusConnection client_{QStringLiteral("none")};
  QThread thread_;
  StandInFileManager standIn_;
  bool ready_ = false;
};

// The stand-in serving on a session bus that is already there (a person's desktop's), under the
// connection name `name`, which is unique per bus the process talks to.
class FileManagerOnSession {
 public:
  FileManagerOnSession(const QString& address, const QString& name) : name_(name) {
    bus_ = QDBusConnection::connectToBus(address, name_);
    thread_.start();
    standIn_.moveToThread(&thread_);
    ready_ = bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn_,
                                 QDBusConnection::ExportAllSlots) &&
             bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
  }
  ~FileManagerOnSession() {
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    thread_.quit();
    thread_.wait();
    standIn_.moveToThread(QThread::currentThread());
    QDBusConnection::disconnectFromBus(name_);
  }
  FileManagerOnSession(const FileManagerOnSession&) = delete;
  FileManagerOnSession& operator=(const FileManagerOnSession&) = delete;

  bool ready() const { return ready_; }
  std::vector<std::string> calls() { return standIn_.calls(); }

 private:
  QString name_;
  QDBusConnection bus_{QStringLiteral("none")};
  QThread thread_;
  StandInFileManager standIn_;
  bool ready_ = false;
};

}  // namespace pelk::desktop::testing
