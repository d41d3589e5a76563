// FinderHost: what runs FinderSync inside pelk-finder, the program the file manager's module starts.
// It owns the work queue, reads the module's lines from its end of the socketpair and answers with
// lines of its own, and drives the rescans and the badge poll:
//
//   module -> pelk-finder   "request\t<uri>"  the file manager asks the badge of the item
//                           "begin\t<uri>"    the file manager shows the folder
//                           "end\t<uri>"      ... and no longer does
//                           "menu\t<serial>\t<uri>..."  the file manager opens the menu of the
//                                             selected items; the module waits for the answer
//                           "activate\t<action>\t<uri>..."  an entry of that menu was chosen, with
//                                             the selection the menu was built for
//   pelk-finder -> module   "roots\t<uri>..." the drives' tops, in every form the file manager may
//                                             hand (sent at start and after each change)
//                           "badge\t<uri>\t<identifier>"  the item's emblem ("" for none of ours)
//                           "items\t<serial>[\t<title>\t<1|0 enabled>\t<action>]..."  the PELK DRIVE
//                                             submenu's entries (none: no menu)
//
// A badge goes back under the URI the module handed for the item, so the module finds it whatever
// escaping the file manager chose; an item the module never asked about gets the URI of its path.
//
// The drive list is read again on every change of the mount table (the mountinfo notifier), and
// every 5 seconds at the latest; the badge poll is offered every 2 seconds through a PollGate, so at
// most one waits in the queue behind a daemon that does not answer.
//
// A menu is answered on the main thread, which waits for it at most the menu's budget; the runs its
// entries start send their requests on threads of their own, and their notices come back to the
// main thread.
//
// Thread-safety: a main-thread object (the Qt event loop's). FinderSync runs on the work queue; its
// badges and timers come back to the main thread through queued calls.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/finder/core/drive_mounts.h"
#include "extensions/finder/core/finder_actions.h"
#include "extensions/finder/core/finder_menu.h"
#include "extensions/finder/core/finder_sync.h"
#include "extensions/finder/core/work_queue.h"
#include "extensions/finder/nautilus/relay_lines.h"

namespace pelk::finder {

struct HostInputs {
  int relayFd = -1;  // our end of the socketpair; the host owns and closes it
  std::function<Seconds()> now;  // monotonic
  // Runs `work` on the main thread once `delay` has passed; none: a Qt single-shot timer.
  std::function<void(Seconds delay, std::function<void()> work)> timer;
  // The drive scan (reads the mounted shares and the mount root's links).
  std::function<std::vector<Mount>()> drives;
  std::string mountRoot;
  std::optional<std::string> socketFolder;
  // Watched for changes of the mount table; "" watches nothing (the 5 s rescan still runs).
  std::string mountinfo;
  bool periodic = true;  // the 5 s rescan and the 2 s poll on Qt timers
  std::function<std::optional<uint64_t>(const std::string&)> localSize;
  std::function<std::shared_ptr<const app::DaemonRequesting>(const std::string&, Seconds)> client;
  std::function<std::optional<app::Freeing>(const std::string&)> freeing;
  std::function<std::optional<std::string>(const std::string&)> rememberFolder;
  std::function<void(bool error, const std::string& line)> log;
  // Each message the module sent, as it came (the stand-in of the module's tests records them).
  std::function<void(const std::vector<std::string>& fields)> heard;

  // The menu's actions: a notice on the main thread; the application opened on a link; a fresh
  // upper-case UUID; the home volume's name; work off every queue (none: a thread of its own).
  std::function<void(const std::string& identifier, const std::string& title, const std::string& body)> postNotice;
  std::function<bool(const std::string& url)> openURL;
  std::function<std::string()> newIdentifier;
  std::string disk = "this device";
  std::function<void(std::function<void()>)> concurrently;
  Seconds menuBudget = FinderMenu::kBudget;
  bool menuAtOnce = false;  // FinderMenu's rememberedFirst
};

class FinderHost : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRescanMs = 5000;
  static constexpr int kPollMs = 2000;
  // A module that stops reading while badges keep coming is dropped past this much unsent.
  static constexpr size_t kMostUnsent = 8u << 20;

  explicit FinderHost(HostInputs inputs, QObject* parent = nullptr);
  ~FinderHost() override;

  // Reads the drives again; when they changed, resets the core and sends the new roots.
  void rescan();
  // One tick of the 2 s timer: a poll is queued unless one already waits.
  void tick();
  // The application's yes to a make-online-only question, from a sender already checked.
  void confirmed(const std::string& token) { actions_->confirmed(token); }

  // For tests: blocks until the queue has run what was posted, then reads the core.
  void drain() { queue_->drain(); }
  const FinderSync& sync() const { return *sync_; }
  const FinderActions& actions() const { return *actions_; }
  FinderMenu& menu() { return *menu_; }
  size_t waitingWork() const { return queue_->waiting(); }

 signals:
  // The module closed its end, or broke the line format: the program ends.
  void peerGone();

 private:
  void readRelay();
  void handle(const std::vector<std::string>& fields);
  void send(const std::vector<std::string>& fields);
  void flush();
  void dropPeer();
  void showBadge(const std::string& identifier, const std::string& path);
  void answerMenu(const std::vector<std::string>& fields);
  std::vector<std::string> addressesOf(const std::vector<std::string>& fields, size_t from) const;

  // What the runs' threads reach the main thread through: they may outlive the host, which closes
  // it when it goes, so a late notice is dropped rather than sent to an object that is gone.
  struct Door {
    std::mutex lock;
    FinderHost* host = nullptr;
  };

  HostInputs in_;
  std::shared_ptr<Door> door_ = std::make_shared<Door>();
  std::shared_ptr<FinderSync> sync_;  // held weakly by the menu's jobs and the runs
  std::unique_ptr<FinderMenu> menu_;
  std::unique_ptr<FinderActions> actions_;
  std::unique_ptr<WorkQueue> queue_;  // after sync_: destroyed first, so no work outlives the core
  PollGate gate_;
  DriveScan scan_;
  std::vector<Mount> mounts_;
  std::map<std::string, std::string> uriOf_;  // NFC address -> the URI the module handed for it
  PelkRelayReader* reader_ = nullptr;
  QSocketNotifier* readable_ = nullptr;
  QSocketNotifier* writable_ = nullptr;
  QSocketNotifier* mountsChanged_ = nullptr;
  int mountinfoFd_ = -1;
  QByteArray unsent_;
  bool gone_ = false;
  QTimer rescanTimer_;
  QTimer pollTimer_;
};

}  // namespace pelk::finder
