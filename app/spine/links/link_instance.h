// One running instance per copy of the application. Each copy has its own socket
// "link-<16 hex digits of the SHA-256 of the copy's real path>.sock" in $XDG_RUNTIME_DIR/pelkDrive,
// so a link handed to another copy reaches that copy and never comes back to its sender. The
// instance is whoever holds the flock of the lock file beside it ("link-<hex>.lock"); the lock,
// not the socket file, decides, so a socket left by a crashed instance is simply replaced.
//
// A process started with links first tries to become the instance. When another process holds
// the lock, it connects and sends each link as a 32-bit little-endian length and its UTF-8 bytes,
// closes its side, and waits for the acknowledgement (the number of links taken, the same
// encoding) before it exits 0. The instance hears only peers with its own uid (SO_PEERCRED), and
// a sender only talks to an instance with its uid.
//
// A delivery of no links is a second start of this copy with nothing to route: the instance hears it
// as a reopen.
//
// Thread-safety: claimLinkInstance may run on any thread. A LinkListener calls its handlers on its
// own thread, one link at a time, in arrival order; it stops (and releases the lock) when destroyed.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::spine {

// The longest link an instance takes, and the most links in one delivery.
inline constexpr uint32_t kLinkMaxBytes = 64 * 1024;
inline constexpr uint32_t kLinkMaxCount = 256;

// "link-" + the first 8 bytes of the SHA-256 of the path, in lower-case hex.
std::string linkName(const std::string& copy_real_path);

struct LinkPlaces {
  std::string socket;
  std::string lock;
};
// The socket and lock file of a copy in a runtime folder.
LinkPlaces linkPlaces(const std::string& runtime_folder, const std::string& copy_real_path);

class LinkListener {
 public:
  using Handler = std::function<void(std::string link)>;
  using Reopened = std::function<void()>;
  ~LinkListener();
  LinkListener(const LinkListener&) = delete;
  LinkListener& operator=(const LinkListener&) = delete;

  // Made by claimLinkInstance from the held lock and the listening socket.
  LinkListener(LinkPlaces places, platform::Fd lock, platform::Fd socket);

  // Starts hearing peers; links that came before start are held by the kernel's backlog.
  // `reopened` hears each delivery of no links.
  void start(Handler handler, Reopened reopened = {});
  const LinkPlaces& places() const { return places_; }

 private:
  void run();
  void serve(int peer);

  LinkPlaces places_;
  platform::Fd lock_;
  platform::Fd socket_;
  int wake_[2] = {-1, -1};
  Handler handler_;
  Reopened reopened_;
  std::thread thread_;
};

// The claim's answers: the links went to the running instance; or this process is the instance
// now (its own links are its to route first); or neither could happen.
struct LinksDelivered {
  size_t count = 0;
};
struct BecameInstance {
  std::unique_ptr<LinkListener> listener;
};
using LinkClaim = std::variant<LinksDelivered, BecameInstance>;

// Becomes the instance of this copy or delivers `links` to it. `wait_nanos` bounds how long it
// waits for an instance that holds the lock but is not yet listening.
IoResult<LinkClaim> claimLinkInstance(const std::string& runtime_folder, const std::string& copy_real_path,
                                      const std::vector<std::string>& links,
                                      int64_t wait_nanos = 10'000'000'000);

// Sends links to a listening socket and waits for the acknowledgement (for the claim, and for
// tests that play a peer). Answers the count acknowledged.
IoResult<size_t> deliverLinks(const std::string& socket_path, const std::vector<std::string>& links);

}  // namespace pelk::spine
