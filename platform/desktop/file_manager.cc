/*
 * Shows folders and items in the desktop's file manager and opens items with their application.
 * showFolder and showItem first put the question to the session bus through ask, and fall back to
 * xdg_open_ when it answers false; openItem goes straight to xdg_open_. That function is the one
 * replaceable part: live gives it a detached thread running the real program, while the other ways
 * of making a FileManager take the caller's own.
 */
#include "platform/desktop/file_manager.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QUrl>
#include <thread>

#include "platform/desktop/app_log.h"
#include "platform/desktop/process_run.h"

namespace pelk::desktop {

namespace {
constexpr int kBusMs = 2000;

// "/a/b.txt" gives "/a" and "/b.txt" gives "/", since cutting at the first slash would leave
// nothing. A path without a slash comes back unchanged.
std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

FileManager::FileManager(QDBusConnection bus, std::function<void(const std::string&)> xdgOpen) : bus_(std::move(bus)) {
  if (xdgOpen) {
    // A plain runner cannot tell how its run ended, so the ended callback is dropped, and
    // openItem's failed does not run on an object made this way. With an empty xdgOpen the member
    // stays empty too, and the fallbacks do nothing.
    xdg_open_ = [run = std::move(xdgOpen)](const std::string& target, const std::function<void(int)>&) { run(target); };
  }
}

FileManager FileManager::toldHowItEnds(QDBusConnection bus, XdgOpen xdgOpen) {
  FileManager files(std::move(bus), std::function<void(const std::string&)>());
  files.xdg_open_ = std::move(xdgOpen);
  return files;
}

FileManager FileManager::live() {
  return toldHowItEnds(QDBusConnection::sessionBus(), [](const std::string& target, std::function<void(int)> ended) {
    // The thread outlives this call, so it holds its own copies of target and ended and nothing by
    // reference.
    std::thread([target, ended = std::move(ended)] {
      const auto outcome = runProcess("/usr/bin/xdg-open", {target});
      if (outcome.status != 0) {
        appLogger("reveal").error("xdg-open %{public}s exited %d: %{public}s", target, outcome.status,
                                           outcome.text);
      }
      QCoreApplication* app = QCoreApplication::instance();
      // Posts ended to the application's thread, since this one is not the GUI thread. Without an
      // application object there is nowhere to post it, and it is dropped.
      if (ended && app) QMetaObject::invokeMethod(app, [ended, status = outcome.status] { ended(status); });
    }).detach();
  });
}

bool FileManager::ask(const char* method, const std::string& path) const {
  if (!bus_.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                                     QStringLiteral("org.freedesktop.FileManager1"),
                                                     QString::fromLatin1(method));
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
  call << QStringList{uri} << QString();
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kBusMs);
  // An error reply, which is also what a timeout gives, makes this false, so the caller goes on to
  // xdg-open.
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  appLogger("reveal").info("%{public}s through the bus failed (%{public}s); opening the folder instead",
                                    method, reply.errorName().toStdString());
  return false;
}

void FileManager::showFolder(const std::string& path) const {
  if (!ask("ShowFolders", path) && xdg_open_) xdg_open_(path, {});
}

void FileManager::showItem(const std::string& path) const {
  // Passes the parent, because xdg-open on the item itself would open it in its application
  // instead of showing where it lies.
  if (!ask("ShowItems", path) && xdg_open_) xdg_open_(parentOf(path), {});
}

void FileManager::openItem(const std::string& path, std::function<void()> failed) const {
  if (!xdg_open_) return;
  std::function<void(int)> ended;
  // Without failed, ended stays empty, and the live runner tests for that before posting.
  if (failed) ended = [failed = std::move(failed)](int status) {
    if (status != 0) failed();
  };
  xdg_open_(path, std::move(ended));
}

}  // namespace pelk::desktop
