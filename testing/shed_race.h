// shed_race: the process's spare descriptor sheds peer after peer off a listening socket while the
// process has no descriptor left, and another thread opens descriptors beside it over and over, as
// a daemon's connection threads do while its listeners shed. Says what became of the peers and of
// the spare, so a test can show that what that thread does never takes the spare's number in the
// instant a shed has the spare closed: a peer is then left waiting in the backlog and the spare is
// lost.
//
// Thread-safety: one at a time (it uses up the process's descriptors); it starts and ends one
// thread of its own.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/spare_descriptor.h"
#include "testing/descriptors_used_up.h"

namespace pelk::testing {

struct ShedRace {
  std::string failure;   // the race could not be set up; empty otherwise
  int served = 0;        // peers a shed handed back to serve (a descriptor was free after all)
  int left_waiting = 0;  // peers neither served nor closed at their shed
  int reserve_lost = 0;  // sheds after which the spare was not held
  int opened = 0;        // descriptors the other thread got while none was left
};

namespace shed_race_detail {

// A peer left in the backlog by a shed that lost the spare hears nothing; one that was shed sees
// its connection end at once.
inline bool closed_by_the_listener(int peer) {
  pollfd p{peer, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  char byte;
  return ::recv(peer, &byte, 1, MSG_DONTWAIT) == 0;
}

}  // namespace shed_race_detail

// `socket_path` is where the listening socket is bound (its folder must exist); `open_once` is
// what the other thread does each time round, answering whether it got a descriptor (which it has
// closed again).
inline ShedRace shed_race(const std::string& socket_path, const std::function<bool()>& open_once,
                          int peer_count = 500) {
  ShedRace outcome;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const auto* named = reinterpret_cast<const sockaddr*>(&address);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening < 0 || ::bind(listening, named, sizeof address) != 0 || ::listen(listening, 16) != 0) {
    outcome.failure = "no listening socket at " + socket_path + ": " + std::strerror(errno);
    if (listening >= 0) ::close(listening);
    return outcome;
  }
  platform::SpareDescriptor& spare = platform::SpareDescriptor::process();
  spare.refill();
  // The peers' sockets are made now: connecting takes no descriptor once they are out. They do not
  // wait to connect: a backlog full of peers left waiting is the fault, not a hang.
  std::vector<int> peers;
  for (int i = 0; i < peer_count; ++i) {
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (peer >= 0) peers.push_back(peer);
  }
  std::atomic<bool> running{false};
  std::atomic<bool> opening{false};  // only once the descriptors are used up, or the filling leaves one
  std::atomic<bool> stop{false};
  std::atomic<int> opened{0};
  std::thread opener([&] {
    running.store(true);
    while (!stop.load()) {
      if (!opening.load()) {
        std::this_thread::yield();
        continue;
      }
      if (open_once()) opened.fetch_add(1);
    }
  });
  // The thread runs before the descriptors run out and ends after they are back: the sanitizers'
  // checks of a thread's start and end need one.
  while (!running.load()) std::this_thread::yield();
  {
    DescriptorsUsedUp used_up;
    opening.store(true);
    for (int peer : peers) {
      if (::connect(peer, named, sizeof address) != 0) {
        ++outcome.left_waiting;  // the backlog is full of peers left waiting before
        continue;
      }
      if (const int conn = spare.shed_pending(listening); conn >= 0) {
        ++outcome.served;
        ::close(conn);
      }
      outcome.reserve_lost += !spare.held();
      outcome.left_waiting += !shed_race_detail::closed_by_the_listener(peer);
      // A spare lost in one round must not spoil the next: it is taken back once the other thread
      // closes what it took.
      spare.refill();
    }
    opening.store(false);
    outcome.opened = opened.load();
  }
  stop.store(true);
  opener.join();
  for (int peer : peers) ::close(peer);
  ::close(listening);
  if (static_cast<int>(peers.size()) != peer_count) outcome.failure = "not every peer's socket was made";
  return outcome;
}

}  // namespace pelk::testing
