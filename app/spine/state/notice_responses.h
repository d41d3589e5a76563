// What a click on one of the application's notices does, read from the notice's user-information
// alone (never from which notice it was), three independent checks in this order:
//   "com.omberlux.pelkos.pendingMac" (present): the account view is asked for (`pendingMac`, which
//     the account model fills), the main window opened when it has shown once, and the
//     application brought forward;
//   "com.omberlux.pelkos.conflictDriveID" (text): the drive's volume "<mount root>/<id>" opens in
//     the file manager; a value that is not text, or not one plain path step, is ignored;
//   "com.omberlux.pelkos.diskRoom" (present): the disk-usage analyser (baobab) opens on the home
//     folder when it is installed, else the home folder opens (desktops have no storage settings
//     of their own to go to).
// The keys are those the notices carry (mounting's DeviceNotices and ConflictNotifier). Absent keys
// are skipped without a line; what the opened programs answer is not read.
// Thread-safety: route on the GUI thread; the live `run` starts its program on a thread of its own.
#pragma once

#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

namespace pelk::spine {

struct NoticeResponses {
  // The account view asked for (the account model raises its showAccount); empty until it is set.
  std::function<void()> pendingMac;
  // The main window opened again; empty until it has shown once.
  std::function<void()> openMainWindow;
  // The application brought forward.
  std::function<void()> activate;
  // Starts a program by its argument list and does not wait for it.
  std::function<void(std::vector<std::string> argv)> run;
  // Whether a program of this name is installed (on the PATH).
  std::function<bool(const std::string& program)> installed;
  std::string home;

  // This desktop's: programs looked up in the folders of `path` (PATH's form) and started with
  // runProcess on a thread of their own, which nobody waits for.
  static NoticeResponses live(std::string home, std::string path);
};

void routeNoticeResponse(const QVariantMap& userInfo, const NoticeResponses& responses);

}  // namespace pelk::spine
