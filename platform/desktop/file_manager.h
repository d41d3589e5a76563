// FileManager: handing a folder or an item of a drive to the desktop's file manager. A file
// manager that serves org.freedesktop.FileManager1 on the session bus is asked to ShowFolders (a
// window on the folder) or ShowItems (the item selected in its folder); without that service, or
// when the call fails, xdg-open opens the folder (an item's parent folder). Opening an item with
// its application is xdg-open of the item.
//
// Thread-safety: GUI thread (the bus call waits at most 2 s); xdg-open runs on a thread of its own.
#pragma once

#include <QDBusConnection>
#include <functional>
#include <string>

namespace pelk::desktop {

class FileManager {
 public:
  // `xdgOpen` runs xdg-open with one argument (live: /usr/bin/xdg-open, detached from the caller).
  FileManager(QDBusConnection bus, std::function<void(const std::string& target)> xdgOpen);
  // The session bus and the system's xdg-open.
  static FileManager live();

  void showFolder(const std::string& path) const;
  void showItem(const std::string& path) const;
  void openItem(const std::string& path) const;

 private:
  bool ask(const char* method, const std::string& path) const;
  QDBusConnection bus_;
  std::function<void(const std::string&)> xdg_open_;
};

}  // namespace pelk::desktop
