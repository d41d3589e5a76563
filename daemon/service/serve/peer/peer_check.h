// The peer check: who is at the other end of a daemon socket. A peer must run as our own user,
// always. Beyond that it must run one of the suite's programs as listed in the trust file (the
// path and the SHA-256 of its executable): the administrator's where it exists, else the person's
// own (trust_choice.h). Whether a peer that does not is refused depends on enforcement, which is
// on only when this daemon is itself listed as the daemon, so a build-tree daemon serves everyone
// and says so in its log.
//
// Thread-safety: every member may be called from many connection threads at once; the verdict
// cache has its own lock, held only for a lookup or an insertion.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "daemon/service/serve/peer/process_identity.h"
#include "daemon/service/serve/peer/tally.h"
#include "daemon/service/serve/peer/trust_choice.h"
#include "daemon/service/serve/peer/trust_file.h"
#include "platform/result.h"

namespace pelk::peer {

enum class Requirement {
  Suite,        // any of the suite's programs
  Application,  // the application alone
};

// The outcome of one admission, admitted or refused.
struct Peer {
  std::string reason;
  int32_t pid = -1;  // -1 when it could not be read
  bool fresh = false;  // the verdict was computed now, not taken from the cache
  uint8_t outcome = 2;  // 1 satisfied, 0 not satisfied, 2 the check itself failed
};

struct Admission {
  bool admitted = false;
  Peer peer;
};

struct Verdict {
  bool satisfied = false;
  bool fresh = false;
};

class PeerCheck {
 public:
  // trust_file: the administrator's trust file to hold peers to, with no person's file beside
  // it; empty for an unsigned build, which enforces nothing. proc_root stands in for "/proc"
  // where a test needs it.
  explicit PeerCheck(std::string trust_file, std::string proc_root = "/proc");
  // Held to the trust file chosen among places when it is first needed, then fixed.
  explicit PeerCheck(TrustPlaces places, std::string proc_root = "/proc");

  // Whether peers are held to the suite requirement; computed on first use, then fixed.
  bool enforcing();

  // Whether the process at the other end of fd satisfies the requirement. The suite verdict of a
  // process is kept, keyed by its process and executable identity (at most 256 of them); the
  // application verdict is computed afresh every time.
  Result<Verdict, std::string> verdict(int fd, Requirement requirement);

  // A peer that runs as another user, refused whatever the enforcement; none for our own user or
  // when the credentials cannot be read (the suite check then fails on them).
  std::optional<Peer> other_user(int fd);

  // The admission of a connection: refused when the peer runs as another user, or, with
  // enforcement on, when it does not satisfy the suite requirement or cannot be checked.
  Admission admit(int fd, bool enforcing);

  // The text of the suite requirement, as a refusal or unverified line shows it: it names the
  // trust file chosen.
  std::string suite_requirement();

  size_t cached_verdicts();

 private:
  struct IdentityHash {
    size_t operator()(const ProcessIdentity& id) const;
  };
  const TrustList& trusted();
  Result<std::optional<std::string>, std::string> identifier_of(const ObservedProcess& seen);

  TrustPlaces places_;
  std::string proc_root_;
  std::once_flag trust_once_;
  ChosenTrust chosen_;
  std::once_flag enforcing_once_;
  bool enforcing_ = false;
  std::mutex seen_lock_;
  std::unordered_map<ProcessIdentity, bool, IdentityHash> seen_;
};

// The peer's process id from its socket credentials; -1 when they cannot be read.
int32_t peer_pid(int fd);

// The admission line for a peer, or none: nothing for a satisfied peer or an admitted one whose
// negative verdict came from the cache; otherwise one line per reason every 300 s, with the
// number suppressed since. now_nanos is a monotonic reading.
std::optional<std::string> admission_line(Tally& tally, const Peer& peer, bool refused, int64_t now_nanos);

}  // namespace pelk::peer
