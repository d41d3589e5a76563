/*
 * Asks the kernel which interfaces carry a default route and waits for the answer to turn from
 * none to some. A read makes two dumps, links before routes, because a route names its interface
 * by index alone. LinkWait's subscribed socket serves only as an alarm: its messages are thrown
 * away unread and the tables are read afresh, and wait compares the result with the last one it
 * remembers.
 */
#include "platform/desktop/network_path.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

namespace pelk::desktop {

namespace {

struct Link {
  std::string name;
  unsigned flags = 0;
};

// Sends one dump request on a fresh socket and hands each answer message to `each`.
template <class F>
bool dump(uint16_t type, unsigned char family, F each) {
  int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return false;
  struct {
    nlmsghdr header;
    rtgenmsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
  request.header.nlmsg_type = type;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  // Never compared with the answers: the socket is new and carries this single request, so
  // whatever arrives belongs to it.
  request.header.nlmsg_seq = 1;
  request.body.rtgen_family = family;
  if (::send(fd, &request, request.header.nlmsg_len, 0) < 0) {
    ::close(fd);
    return false;
  }
  alignas(nlmsghdr) char buf[32768];
  bool ok = true, done = false;
  // A dump may span several datagrams, and only a DONE or ERROR message ends it.
  while (!done) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    int left = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) {
        done = true;
        break;
      }
      // Entries before the error have already gone to `each`, so on false a caller must discard
      // what it gathered.
      if (h->nlmsg_type == NLMSG_ERROR) {
        ok = false;
        done = true;
        break;
      }
      each(h);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<PathState> readPath() {
  std::map<int, Link> links;
  bool got_links = dump(RTM_GETLINK, AF_UNSPEC, [&](nlmsghdr* h) {
    if (h->nlmsg_type != RTM_NEWLINK) return;
    auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(h));
    Link link;
    link.flags = info->ifi_flags;
    int len = static_cast<int>(IFLA_PAYLOAD(h));
    for (auto* a = IFLA_RTA(info); RTA_OK(a, len); a = RTA_NEXT(a, len))
      if (a->rta_type == IFLA_IFNAME) link.name = static_cast<const char*>(RTA_DATA(a));
    links[info->ifi_index] = link;
  });
  if (!got_links) return std::nullopt;

  PathState state;
  bool got_routes = dump(RTM_GETROUTE, AF_UNSPEC, [&](nlmsghdr* h) {
    if (h->nlmsg_type != RTM_NEWROUTE) return;
    auto* route = static_cast<rtmsg*>(NLMSG_DATA(h));
    // A prefix length of 0 is a default route, IPv4 or IPv6. The type check leaves out defaults
    // that refuse or drop traffic, such as unreachable and blackhole.
    if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST) return;
    unsigned table = route->rtm_table;
    std::vector<int> outs;
    int len = static_cast<int>(RTM_PAYLOAD(h));
    for (auto* a = RTM_RTA(route); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
      // The header's table field has 8 bits; a number such as 1000 fits only in this attribute,
      // which therefore overrides it. That is why the table is tested after the loop.
      if (a->rta_type == RTA_TABLE) table = *static_cast<uint32_t*>(RTA_DATA(a));
      if (a->rta_type == RTA_OIF) outs.push_back(*static_cast<int*>(RTA_DATA(a)));
      // A route with several next hops lists its interfaces in here instead of in RTA_OIF.
      if (a->rta_type == RTA_MULTIPATH) {
        auto* hop = static_cast<rtnexthop*>(RTA_DATA(a));
        int hops = static_cast<int>(RTA_PAYLOAD(a));
        while (RTNH_OK(hop, hops)) {
          outs.push_back(hop->rtnh_ifindex);
          // Unlike RTA_NEXT, RTNH_NEXT does not reduce the remaining length, so it is subtracted
          // first, while `hop` still points at the current entry.
          hops -= NLMSG_ALIGN(hop->rtnh_len);
          hop = RTNH_NEXT(hop);
        }
      }
    }
    if (table != RT_TABLE_MAIN) return;
    for (int out : outs) {
      auto it = links.find(out);
      // An interface that appeared between the two dumps is unknown here and is skipped.
      if (it == links.end()) continue;
      const Link& l = it->second;
      if (!(l.flags & IFF_UP) || (l.flags & IFF_LOOPBACK)) continue;
      // IPv4 and IPv6 defaults often share an interface, which is listed once.
      bool seen = false;
      for (auto& n : state.interfaces) seen = seen || n == l.name;
      if (!seen) state.interfaces.push_back(l.name);
    }
  });
  if (!got_routes) return std::nullopt;
  state.satisfied = !state.interfaces.empty();
  return state;
}

LinkWait::LinkWait() {
  fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd_ < 0) return;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // The first update is the path as it stands once the subscription is open.
  if (auto now = readPath()) previous_ = now->satisfied;
}

LinkWait::~LinkWait() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<PathState> LinkWait::next(int millis) {
  if (fd_ < 0) return std::nullopt;
  pollfd p{fd_, POLLIN, 0};
  int ready = ::poll(&p, 1, millis);
  if (ready <= 0) return std::nullopt;
  // Drain everything waiting: one re-read covers them all.
  alignas(nlmsghdr) char buf[32768];
  // The socket is non-blocking, so recv fails once the queue is empty and the loop ends.
  while (::recv(fd_, buf, sizeof buf, 0) > 0) {
  }
  return readPath();
}

bool LinkWait::wait(double seconds) {
  if (fd_ < 0) return false;
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Recomputed on each turn, so a stream of messages cannot stretch the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    auto state = next(static_cast<int>(left));
    // None may mean the deadline, an interrupted poll or a failed read. The clock above decides
    // which ends the wait, and previous_ stays as it was.
    if (!state) continue;
    bool rising = !previous_ && state->satisfied;
    previous_ = state->satisfied;
    if (rising) return true;
  }
}

bool waitForLink(double seconds) { return LinkWait().wait(seconds); }

}  // namespace pelk::desktop
