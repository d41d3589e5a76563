/*
 * Decides who is at the other end of a daemon socket and whether to serve it. The kernel's
 * credentials give a pid and uid; another user ends the matter in admit, otherwise verdict
 * observes the process, compares its executable with the trust list by path and then SHA-256, and
 * keeps the suite answer under the process's identity. The trust list and the enforcement flag are
 * each settled once, on first use. admission_line then turns an outcome into a rate-limited log
 * line.
 */
#include "daemon/service/serve/peer/peer_check.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/text.h"

namespace pelk::peer {

namespace {

constexpr size_t kMaxVerdicts = 256;

struct Credentials {
  int32_t pid = -1;
  uint32_t uid = 0;
};

// Asks the kernel rather than the peer: for a Unix socket, SO_PEERCRED holds the ids recorded when
// the connection or socket pair was made. A short answer counts as a failure, since cred would be
// partly unfilled.
Result<Credentials, std::string> credentials(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  int rc = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len);
  if (rc != 0 || len != sizeof cred) {
    return Err("no credentials for the peer (getsockopt SO_PEERCRED returned " + std::to_string(rc) + ", " +
               std::to_string(rc == 0 ? len : 0) + " bytes)");
  }
  return Credentials{cred.pid, cred.uid};
}

}  // namespace

size_t PeerCheck::IdentityHash::operator()(const ProcessIdentity& id) const {
  size_t h = std::hash<int64_t>()(id.pid);
  // The cast gives the braced list one element type, which its deduction needs. Multiplying before
  // each XOR makes position count, so swapping two values generally changes the hash.
  for (uint64_t v : {id.start_time, id.exe_device, id.exe_inode, id.exe_size, uint64_t(id.exe_changed_ns)}) {
    h = h * 1000003u ^ std::hash<uint64_t>()(v);
  }
  return h;
}

PeerCheck::PeerCheck(std::string trust_file, std::string proc_root)
    : PeerCheck(TrustPlaces{std::move(trust_file), {}, ::geteuid()}, std::move(proc_root)) {}

PeerCheck::PeerCheck(TrustPlaces places, std::string proc_root)
    : places_(std::move(places)), proc_root_(std::move(proc_root)) {}

const TrustList& PeerCheck::trusted() {
  // Nothing writes chosen_ after this call, so later reads need no lock; an edited trust file is
  // seen only by a new PeerCheck.
  std::call_once(trust_once_, [this] { chosen_ = choose_trust(places_); });
  return chosen_.list;
}

std::string PeerCheck::suite_requirement() {
  // Called for its effect: chosen_.path is not filled until the choice has been made.
  trusted();
  const std::string& trust_file = chosen_.path;
  std::string text;
  for (const char* id : {kAppIdentifier, kFinderIdentifier, kProviderIdentifier, kSmbIdentifier, kDaemonIdentifier}) {
    text += (text.empty() ? "(identifier \"" : " or identifier \"") + std::string(id) + "\"";
  }
  text += ") and its executable listed with its path and SHA-256 in ";
  text += trust_file.empty() ? std::string("the trust file (this build names none)") : platform::quoted(trust_file);
  return text;
}

Result<std::optional<std::string>, std::string> PeerCheck::identifier_of(const ObservedProcess& seen) {
  const TrustList& list = trusted();
  bool listed_path = false;
  // An unlisted path cannot match whatever its digest, so the executable is hashed only when its
  // path is listed.
  for (const auto& p : list) listed_path = listed_path || p.path == seen.exe_path;
  if (!listed_path) return std::optional<std::string>();
  auto digest = digest_of(seen.exe_fd);
  if (!digest) return std::move(digest).failure();
  // One path may be listed with several digests; the first entry matching both names the program.
  for (const auto& p : list) {
    if (p.path == seen.exe_path && p.sha256 == *digest) return std::optional<std::string>(p.identifier);
  }
  return std::optional<std::string>();
}

Result<Verdict, std::string> PeerCheck::verdict(int fd, Requirement requirement) {
  auto cred = credentials(fd);
  if (!cred) return std::move(cred).failure();
  auto seen = observe_process(cred->pid, proc_root_);
  if (!seen) return std::move(seen).failure();
  // Closes the executable's descriptor on every return below, a cache hit included.
  struct CloseExe {
    int fd;
    ~CloseExe() { ::close(fd); }
  } close_exe{seen->exe_fd};

  // The cache holds a bare yes or no for the suite, which cannot tell the application from its
  // siblings, so an Application request neither reads nor fills it. The lock is released before
  // hashing; two threads may work out the same process, and the later one overwrites the entry.
  if (requirement == Requirement::Suite) {
    std::lock_guard hold(seen_lock_);
    auto it = seen_.find(seen->identity);
    if (it != seen_.end()) return Verdict{it->second, false};
  }
  auto identifier = identifier_of(*seen);
  if (!identifier) return std::move(identifier).failure();
  if (requirement == Requirement::Application) {
    return Verdict{identifier->has_value() && **identifier == kAppIdentifier, true};
  }
  const bool satisfied = identifier->has_value();
  std::lock_guard hold(seen_lock_);
  if (seen_.size() > kMaxVerdicts) seen_.clear();
  seen_[seen->identity] = satisfied;
  return Verdict{satisfied, true};
}

bool PeerCheck::enforcing() {
  std::call_once(enforcing_once_, [this] {
    if (trusted().empty()) return;
    auto self = observe_process(static_cast<int32_t>(::getpid()), proc_root_);
    if (!self) return;
    auto identifier = identifier_of(*self);
    ::close(self->exe_fd);
    enforcing_ = identifier && identifier->has_value() && **identifier == kDaemonIdentifier;
  });
  return enforcing_;
}

size_t PeerCheck::cached_verdicts() {
  std::lock_guard hold(seen_lock_);
  return seen_.size();
}

std::optional<Peer> PeerCheck::other_user(int fd) {
  auto cred = credentials(fd);
  if (!cred || cred->uid == ::geteuid()) return std::nullopt;
  Peer p;
  p.pid = cred->pid;
  p.reason = "runs as uid " + std::to_string(cred->uid) + " and this daemon as uid " + std::to_string(::geteuid());
  p.fresh = true;
  p.outcome = 0;
  return p;
}

Admission PeerCheck::admit(int fd, bool enforcing) {
  Admission a;
  if (auto other = other_user(fd)) {
    a.peer = std::move(*other);
    return a;
  }
  a.peer.pid = peer_pid(fd);
  auto v = verdict(fd, Requirement::Suite);
  if (!v) {
    a.peer.reason = v.error();
    a.peer.fresh = true;
    a.peer.outcome = 2;
    a.admitted = !enforcing;
    return a;
  }
  a.peer.fresh = v->fresh;
  if (v->satisfied) {
    a.peer.reason = "signed by the PELK team";
    a.peer.outcome = 1;
    a.admitted = true;
  } else {
    a.peer.reason = "does not satisfy: " + suite_requirement();
    a.peer.outcome = 0;
    a.admitted = !enforcing;
  }
  return a;
}

int32_t peer_pid(int fd) {
  auto cred = credentials(fd);
  return cred ? cred->pid : -1;
}

std::optional<std::string> admission_line(Tally& tally, const Peer& peer, bool refused, int64_t now_nanos) {
  if (!refused && (peer.outcome == 1 || (peer.outcome == 0 && !peer.fresh))) return std::nullopt;
  // The pid is left out of the key, so many processes with one reason share a line and a count,
  // while refused and admitted peers are counted apart.
  const std::string key = std::string(refused ? "true" : "false") + " " + peer.reason;
  auto due = tally.due(key, now_nanos);
  if (!due.due) return std::nullopt;
  const std::string suffix =
      due.suppressed == 0 ? ""
                          : " (" + std::to_string(due.suppressed) + " more like it since this was last said)";
  if (refused) {
    return "pelkos-daemon: REFUSED a connection from pid " + std::to_string(peer.pid) + ": " + peer.reason + suffix;
  }
  return "pelkos-daemon: serving pid " + std::to_string(peer.pid) + " UNVERIFIED: " + peer.reason +
         ". Enforcement is off, so this is admitted; a signed daemon would refuse it" + suffix;
}

}  // namespace pelk::peer
