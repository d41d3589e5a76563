/*
 * Lets the copies of one application path agree on a single instance and pass their links to it.
 * claimLinkInstance tries for the lock: the winner binds the socket and gets a LinkListener, while
 * the others send their links there through deliverLinks and wait for a count in return. On the
 * wire each link is a four-byte length and its bytes, and the closed write side ends the delivery.
 * The listener answers peers one at a time on its own thread once start is called.
 */
#include "app/spine/links/link_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/local_peer.h"

namespace pelk::spine {
namespace {

// A peer that connected gets this long for each read or write before it is dropped.
constexpr int kPeerTimeoutSeconds = 5;

// Lowest byte first, whatever the machine: 258 becomes 02 01 00 00. getU32 reads the same order.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void setTimeouts(int fd) { platform::set_peer_time_limits(fd, kPeerTimeoutSeconds); }

IoResult<sockaddr_un> addressOf(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as the field is refused too, which leaves room for the closing zero that the
  // cleared struct provides.
  if (path.size() >= sizeof addr.sun_path) return Err(IoError::other("the link socket path " + path + " is too long"));
  std::memcpy(addr.sun_path, path.data(), path.size());
  return addr;
}

}  // namespace

// Eight digest bytes give 16 hex digits, so the name has 21 characters however long the copy's
// path is, which matters as socket paths are short. The same path gives the same name in every
// process, so copies find each other.
std::string linkName(const std::string& copy_real_path) {
  auto digest = platform::sha256({reinterpret_cast<const uint8_t*>(copy_real_path.data()), copy_real_path.size()});
  static const char* hex = "0123456789abcdef";
  std::string out = "link-";
  for (int i = 0; i < 8; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

LinkPlaces linkPlaces(const std::string& runtime_folder, const std::string& copy_real_path) {
  std::string base = platform::join(runtime_folder, linkName(copy_real_path));
  return {base + ".sock", base + ".lock"};
}

LinkListener::LinkListener(LinkPlaces places, platform::Fd lock, platform::Fd socket)
    : places_(std::move(places)), lock_(std::move(lock)), socket_(std::move(socket)) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

// The byte in the pipe ends the poll, and the join lets a peer being served finish. `lock_` is a
// member and outlives this body, so the socket file is removed while the lock is still held;
// later, the unlink could take away a successor's socket.
LinkListener::~LinkListener() {
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  // The socket goes first so nobody connects to a listener that no longer answers.
  ::unlink(places_.socket.c_str());
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

// The handlers are set before the thread exists, so it reads them without a lock. They run on that
// thread, not on the caller's.
void LinkListener::start(Handler handler, Reopened reopened) {
  handler_ = std::move(handler);
  reopened_ = std::move(reopened);
  thread_ = std::thread([this] {
    try {
      run();
    } catch (...) {
      // An exception must not end the process from this thread; the listener simply stops.
    }
  });
}

void LinkListener::run() {
  for (;;) {
    pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so a stop wins over a connection that is waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int peer = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    serve(peer);
    ::close(peer);
  }
}

void LinkListener::serve(int peer) {
  if (!platform::peer_is_us(peer)) return;
  setTimeouts(peer);
  // Links are gathered here and handed on only after the whole delivery has been read, so a broken
  // one has no effect.
  std::vector<std::string> links;
  for (;;) {
    uint8_t head[4];
    bool clean_end = false;
    if (!platform::receive_exactly(peer, head, 4, &clean_end)) {
      if (!clean_end) return;  // cut short or timed out: nothing of it is taken
      break;
    }
    uint32_t len = getU32(head);
    // Checked before the string is made, so a length read from the peer cannot ask for more than
    // kLinkMaxBytes.
    if (len > kLinkMaxBytes || links.size() >= kLinkMaxCount) return;
    std::string link(len, '\0');
    if (len && !platform::receive_exactly(peer, link.data(), len)) return;
    links.push_back(std::move(link));
  }
  // A delivery without links is a second start that had none to pass.
  if (links.empty() && reopened_) reopened_();
  for (auto& l : links) handler_(std::move(l));
  std::string ack;
  // Sent after the handlers have returned, so the count means handed over, not just received.
  // Moving the strings out does not change the size of `links`.
  putU32(ack, uint32_t(links.size()));
  platform::send_all(peer, ack);
}

IoResult<size_t> deliverLinks(const std::string& socket_path, const std::vector<std::string>& links) {
  PELK_ASSIGN(sockaddr_un addr, addressOf(socket_path));
  platform::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return Err(IoError::last("socket"));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return Err(IoError::last("connect " + socket_path));
  // Checked before any link is sent. claimLinkInstance knows this case by its EPERM and gives up
  // on it.
  if (!platform::peer_is_us(fd.get())) return Err(IoError{EPERM, socket_path + " is served by another user; not sending links to it"});
  setTimeouts(fd.get());
  std::string bytes;
  // "abc" goes out as 03 00 00 00 and then its three bytes. With no links nothing is sent, which
  // the listener takes as a reopen.
  for (const auto& l : links) {
    putU32(bytes, uint32_t(l.size()));
    bytes += l;
  }
  // Closing the write side after this is what tells serve that the delivery is complete; without
  // it serve would wait for another length, and this side for its count.
  if (!platform::send_all(fd.get(), bytes)) return Err(IoError::last("send to " + socket_path));
  ::shutdown(fd.get(), SHUT_WR);
  uint8_t ack[4];
  if (!platform::receive_exactly(fd.get(), ack, 4)) return Err(IoError{ECONNRESET, socket_path + " did not acknowledge the links"});
  return size_t(getU32(ack));
}

IoResult<LinkClaim> claimLinkInstance(const std::string& runtime_folder, const std::string& copy_real_path,
                                      const std::vector<std::string>& links, int64_t wait_nanos) {
  // The same limits as in serve, checked first because serve drops a delivery over them without an
  // answer.
  for (const auto& l : links)
    if (l.size() > kLinkMaxBytes) return Err(IoError::other("a link is longer than an instance takes"));
  if (links.size() > kLinkMaxCount) return Err(IoError::other("too many links for one delivery"));
  LinkPlaces places = linkPlaces(runtime_folder, copy_real_path);
  PELK_ASSIGN(sockaddr_un addr, addressOf(places.socket));
  const int64_t until = platform::monotonic_nanos() + wait_nanos;
  std::string last = "no instance answered";
  for (;;) {
    PELK_ASSIGN(platform::Fd lock, platform::open_nofollow(places.lock, O_RDWR | O_CREAT, 0600));
    // Holding the lock means no other instance is running, so a socket file still there is a
    // leftover; it has to go, as bind fails on an existing name.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      ::unlink(places.socket.c_str());
      platform::Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      if (!sock.valid()) return Err(IoError::last("socket"));
      if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return Err(IoError::last("bind " + places.socket));
      ::chmod(places.socket.c_str(), 0600);
      if (::listen(sock.get(), 64) != 0) return Err(IoError::last("listen " + places.socket));
      // The lock moves into the listener and is held for its life. The links given are not part of
      // this result: they stay with the caller, who also has to call start before peers get an
      // answer.
      return LinkClaim{BecameInstance{std::make_unique<LinkListener>(places, std::move(lock), std::move(sock))}};
    }
    if (errno != EWOULDBLOCK) return Err(IoError::last("flock " + places.lock));
    lock.reset();
    auto sent = deliverLinks(places.socket, links);
    if (sent.ok()) {
      if (*sent != links.size())
        return Err(IoError::other("the instance acknowledged " + std::to_string(*sent) + " of " +
                                  std::to_string(links.size()) + " links"));
      return LinkClaim{LinksDelivered{*sent}};
    }
    // Waiting would not change who serves the socket, so this is not tried again.
    if (sent.error().code == EPERM) return std::move(sent).failure();
    // Kept for the timeout error. The deadline is looked at only after an attempt, so even a wait
    // of zero tries once.
    last = sent.error().text;
    // The holder of the lock is still starting (or going): try again shortly.
    if (platform::monotonic_nanos() > until) return Err(IoError{ETIMEDOUT, last});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace pelk::spine
