// FileManager: handing a folder or an item of a drive to the desktop's file manager. A file
// manager that serves org.freedesktop.FileManager1 on the session bus is asked to ShowFolders (a
// window on the folder) or ShowItems (the item selected in its folder); without that service, or
// when the call fails, xdg-open opens the folder (an item's parent folder). Opening an item with
// its application is xdg-open of the item; when xdg-open ends without opening it (no program on the
// computer opens that kind of file, or the one that does failed), the caller's `failed` runs.
//
// Thread-safety: GUI thread (the bus call waits at most 2 s); xdg-open runs on a thread of its own,
// and `failed` is called back on the GUI thread.
#pragma once

#include <QDBusConnection>
#include <functional>
#include <string>

namespace pelk::desktop {

class FileManager {
 public:
  // Runs xdg-open with one argument and, when it ends, `ended` with its exit status (0 opened).
  using XdgOpen = std::function<void(const std::string& target, std::function<void(int status)> ended)>;
  // `xdgOpen` runs xdg-open with one argument (live: /usr/bin/xdg-open, detached from the caller).
  FileManager(QDBusConnection bus, std::function<void(const std::string& target)> xdgOpen);
  // The same, told how each run ended.
  static FileManager toldHowItEnds(QDBusConnection bus, XdgOpen xdgOpen);
  // The session bus and the system's xdg-open.
  static FileManager live();

  void showFolder(const std::string& path) const;
  void showItem(const std::string& path) const;
  void openItem(const std::string& path, std::function<void()> failed = {}) const;

 private:
  bool ask(const char* method, const std::string& path) const;
  QDBusConnection bus_;
  XdgOpen xdg_open_;
};

}  // namespace pelk::desktop
