/*
 * Connects the module's socket to the finder core, its menu and its actions. Lines read from the
 * socket are split into messages on the main thread; badge requests and folder notices go on to
 * the work queue, while menus and chosen entries are handled at once. Answers from other threads
 * return through queued calls, so the socket, the unsent bytes and the URI map are touched on the
 * main thread alone. Every outgoing line passes through send() and flush(), and every way of
 * losing the module ends in dropPeer(), which announces it once.
 */
#include "extensions/finder/program/finder_host.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <thread>

#include "extensions/finder/core/item_address.h"
#include "platform/unicode.h"

namespace pelk::finder {

// The defaults for timer, log and concurrently are filled in before they are copied into the
// surroundings of the core, the menu and the runs; a copy taken earlier would hold an empty
// function. The menu is built before the actions, which take its freeUpAsk().
FinderHost::FinderHost(HostInputs inputs, QObject* parent) : QObject(parent), in_(std::move(inputs)) {
  if (!in_.timer)
    in_.timer = [this](Seconds delay, std::function<void()> work) {
      QTimer::singleShot(static_cast<int>(delay * 1000), this, std::move(work));
    };
  if (!in_.log) in_.log = [](bool, const std::string&) {};
  FinderSync::Surroundings s;
  s.now = in_.now;
  // Called on the work queue: the line goes out from the main thread, which owns the socket.
  s.showBadge = [this](const std::string& identifier, const std::string& path) {
    QMetaObject::invokeMethod(this, [this, identifier, path] { showBadge(identifier, path); }, Qt::QueuedConnection);
  };
  // A delay makes two hops: to the main thread, where the timer lives, and back to the work queue
  // when it fires, so the core's delayed work runs where its other work does.
  s.later = [this](Seconds delay, std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [this, delay, work = std::move(work)] { in_.timer(delay, [this, work] { queue_->post(work); }); },
        Qt::QueuedConnection);
  };
  s.localSize = in_.localSize;
  s.client = in_.client;
  s.freeing = in_.freeing;
  s.rememberFolder = in_.rememberFolder;
  s.log = in_.log;
  sync_ = std::make_shared<FinderSync>(std::move(s));
  queue_ = std::make_unique<WorkQueue>();
  if (!in_.concurrently)
    in_.concurrently = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
  const auto onQueue = [this](std::function<void()> work) { queue_->post(std::move(work)); };

  FinderMenu::Surroundings ms;
  ms.now = in_.now;
  ms.onWorkQueue = onQueue;
  ms.concurrently = in_.concurrently;
  ms.log = in_.log;
  ms.budget = in_.menuBudget;
  ms.rememberedFirst = in_.menuAtOnce;
  menu_ = std::make_unique<FinderMenu>(sync_, std::move(ms));

  auto run = std::make_shared<PinRunSurroundings>();
  run->onWorkQueue = onQueue;
  run->concurrently = in_.concurrently;
  // The timer belongs to the main thread; the check it fires may wait 2 s on the daemon, off it.
  door_->host = this;
  // The lambda shares ownership of the door, so the lock outlives the host. The lock is held until
  // the call is queued: the destructor needs the same lock, so the host cannot go between the
  // check and the post, and Qt discards calls still queued for an object that is destroyed.
  run->after = [door = door_](Seconds delay, std::function<void()> work) {
    std::lock_guard hold(door->lock);
    if (!door->host) return;
    FinderHost* host = door->host;
    QMetaObject::invokeMethod(
        host, [host, delay, work = std::move(work)] { host->in_.timer(delay, [host, work] { host->in_.concurrently(work); }); },
        Qt::QueuedConnection);
  };
  run->client = in_.client;
  run->freeing = in_.freeing;
  run->postNotice = [door = door_](const std::string& identifier, const std::string& title, const std::string& body) {
    std::lock_guard hold(door->lock);
    if (!door->host) return;
    FinderHost* host = door->host;
    QMetaObject::invokeMethod(
        host,
        [host, identifier, title, body] {
          if (host->in_.postNotice) host->in_.postNotice(identifier, title, body);
        },
        Qt::QueuedConnection);
  };
  run->newIdentifier = in_.newIdentifier;
  run->log = in_.log;
  run->disk = in_.disk;
  FinderActions::Surroundings as;
  as.openURL = [this](const std::string& url) { return in_.openURL && in_.openURL(url); };
  actions_ = std::make_unique<FinderActions>(sync_, std::move(run), std::move(as), menu_->freeUpAsk());

  reader_ = pelk_relay_reader_new();
  ::fcntl(in_.relayFd, F_SETFL, ::fcntl(in_.relayFd, F_GETFL) | O_NONBLOCK);
  readable_ = new QSocketNotifier(in_.relayFd, QSocketNotifier::Read, this);
  connect(readable_, &QSocketNotifier::activated, this, &FinderHost::readRelay);
  writable_ = new QSocketNotifier(in_.relayFd, QSocketNotifier::Write, this);
  // A socket with room is nearly always writable, so this notifier would fire without pause;
  // flush() turns it on only while bytes are left over.
  writable_->setEnabled(false);
  connect(writable_, &QSocketNotifier::activated, this, &FinderHost::flush);

  // The kernel marks mountinfo with an exceptional condition whenever the mount table changes.
  if (!in_.mountinfo.empty()) {
    mountinfoFd_ = ::open(in_.mountinfo.c_str(), O_RDONLY | O_CLOEXEC);
    if (mountinfoFd_ >= 0) {
      mountsChanged_ = new QSocketNotifier(mountinfoFd_, QSocketNotifier::Exception, this);
      connect(mountsChanged_, &QSocketNotifier::activated, this, &FinderHost::rescan);
    } else {
      in_.log(true, "mount changes are not heard (" + in_.mountinfo + " does not open); drives are read every 5 s");
    }
  }
  if (in_.periodic) {
    connect(&rescanTimer_, &QTimer::timeout, this, &FinderHost::rescan);
    connect(&pollTimer_, &QTimer::timeout, this, &FinderHost::tick);
    rescanTimer_.start(kRescanMs);
    pollTimer_.start(kPollMs);
  }
  rescan();
}

FinderHost::~FinderHost() {
  {
    // Waits for a run's thread that is just posting to the host; later ones find the door closed
    // and drop their work.
    std::lock_guard hold(door_->lock);
    door_->host = nullptr;
  }
  rescanTimer_.stop();
  pollTimer_.stop();
  queue_.reset();  // finishes the running item and joins: nothing touches the core or this after
  sync_.reset();
  pelk_relay_reader_free(reader_);
  if (mountinfoFd_ >= 0) ::close(mountinfoFd_);
  if (in_.relayFd >= 0) ::close(in_.relayFd);
}

void FinderHost::rescan() {
  auto change = scan_.rescan(in_.drives(), in_.mountRoot);
  if (!change) return;
  for (const auto& [error, line] : change->lines) in_.log(error, line);
  mounts_ = change->mounts;
  // These URIs were handed for items of the old drives. A badge still on its way for one of them
  // falls back to the URI made from its path.
  uriOf_.clear();
  // The table first, here: the module asks menus of the roots as soon as it has them, and the queue
  // may be waiting on a daemon.
  sync_->replaceTable(mounts_, in_.socketFolder);
  queue_->post([this] { sync_->forgetTheOldMounts(); });
  // With no drives left the bare word "roots" is still sent, which tells the module that the
  // earlier ones are gone.
  std::vector<std::string> roots{"roots"};
  for (const Mount& m : mounts_) {
    roots.push_back(uriOfAddress(m.root));
    for (const std::string& alias : m.aliases) roots.push_back(uriOfAddress(alias));
  }
  send(roots);
}

void FinderHost::tick() {
  if (!gate_.claim()) return;
  queue_->post([this] {
    // Gives the claim back before polling, not after, so while this poll waits on a daemon one
    // more may queue behind it, and no more than one.
    gate_.started();
    sync_->pollBadges();
  });
}

void FinderHost::readRelay() {
  char bytes[16384];
  for (;;) {
    const ssize_t got = ::read(in_.relayFd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // A read of 0 means the module closed its end; it is treated like a read error or an overlong
    // line.
    if (got <= 0 || !pelk_relay_reader_feed(reader_, bytes, static_cast<gsize>(got))) return dropPeer();
    while (char** fields = pelk_relay_reader_next(reader_)) {
      std::vector<std::string> message;
      for (char** f = fields; *f != nullptr; f++) message.emplace_back(*f);
      g_strfreev(fields);
      handle(message);
      // Handling a message may send an answer, and a failed send drops the peer; the rest of the
      // input is then left unread.
      if (gone_) return;
    }
    // A line holding a NUL spends the reader without a failed feed: a spent reader refuses even nothing.
    if (!pelk_relay_reader_feed(reader_, "", 0)) return dropPeer();
  }
}

// URIs that give no address are skipped, so the result may be shorter than the selection, or
// empty.
std::vector<std::string> FinderHost::addressesOf(const std::vector<std::string>& fields, size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < fields.size(); ++i)
    if (auto address = addressOfUri(fields[i])) out.push_back(*address);
  return out;
}

void FinderHost::answerMenu(const std::vector<std::string>& fields) {
  // The serial is echoed so the module can match the answer to its question. Each entry adds three
  // fields: for serial 7, one enabled entry gives "items", "7", title, "1", action, and no entries
  // give just "items", "7".
  std::vector<std::string> answer{"items", fields[1]};
  for (const MenuEntry& e : menu_->menuFor(FinderMenu::kSelectionMenu, addressesOf(fields, 2))) {
    answer.push_back(e.title);
    answer.push_back(e.enabled ? "1" : "0");
    answer.push_back(e.action);
  }
  send(answer);
}

void FinderHost::handle(const std::vector<std::string>& fields) {
  if (in_.heard) in_.heard(fields);
  if (fields.size() >= 2 && fields[0] == "menu") return answerMenu(fields);
  if (fields.size() >= 2 && fields[0] == "activate") return actions_->activate(fields[1], addressesOf(fields, 2));
  if (fields.size() != 2) return;
  const std::string& verb = fields[0];
  auto address = addressOfUri(fields[1]);
  if (!address) return;  // another scheme or host: not a drive's item
  if (verb == "request") {
    // The key is the NFC form, so differently composed spellings of a name share one entry. A
    // later request for the same address replaces the stored URI, and the next badge goes out
    // under the newer one.
    uriOf_[platform::to_nfc(*address)] = fields[1];
    queue_->post([this, path = *address] { sync_->badgeRequest(path); });
  } else if (verb == "begin") {
    queue_->post([this, path = *address] { sync_->beginObserving(path); });
  } else if (verb == "end") {
    queue_->post([this, path = *address] { sync_->endObserving(path); });
  }
}

void FinderHost::showBadge(const std::string& identifier, const std::string& path) {
  auto known = uriOf_.find(path);
  send({"badge", known != uriOf_.end() ? known->second : uriOfAddress(path), identifier});
}

void FinderHost::send(const std::vector<std::string>& fields) {
  if (gone_) return;
  std::vector<const char*> raw;
  for (const std::string& f : fields) raw.push_back(f.c_str());
  raw.push_back(nullptr);
  char* line = pelk_relay_format(raw.data());
  if (line == nullptr) return;  // a field that would split the line: not sent
  unsent_.append(line);
  g_free(line);
  // Checked with the new line included and before flush() tries again, so a module that has
  // stopped reading can hold at most 8 MiB here.
  if (static_cast<size_t>(unsent_.size()) > kMostUnsent) {
    in_.log(true, "the file manager's module stopped reading; leaving it");
    return dropPeer();
  }
  flush();
}

// Sends until the buffer is empty or the socket is full. A partial send keeps the rest in order:
// if 60 of 100 bytes go, the other 40 stay in front of later lines. MSG_NOSIGNAL turns a closed
// peer into an error return, where SIGPIPE would by default end the process.
void FinderHost::flush() {
  while (!unsent_.isEmpty()) {
    const ssize_t put = ::send(in_.relayFd, unsent_.constData(), static_cast<size_t>(unsent_.size()), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (put < 0) return dropPeer();
    unsent_.remove(0, static_cast<qsizetype>(put));
  }
  writable_->setEnabled(!unsent_.isEmpty());
}

void FinderHost::dropPeer() {
  if (gone_) return;
  // Set before the signal, so later sends and repeated drops return at once and peerGone is
  // emitted a single time.
  gone_ = true;
  readable_->setEnabled(false);
  writable_->setEnabled(false);
  unsent_.clear();
  emit peerGone();
}

}  // namespace pelk::finder
