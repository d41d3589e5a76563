// A stand-in for the gateway on loopback: the daemon-side HTTP API under "/v1/drives/", with its
// state (feeds, heads, publications, packs, relocations, presence) in one SQLite file, and switches
// that make a route misbehave (503 with Retry-After, a hang, 401 "revoked", 200 instead of 201) or
// force the next publications' answer. Test tooling only.
//
// The feed is served as the authority serves it: changes after a cursor "v1.<incarnation>.<seq>"
// in pages (limit, more), 410 for a cursor of another incarnation, below the log floor or past the
// last seq; heads by public id in pages (limit, after, next) with the feed position they are
// current as of; walk reports recorded for the drive's current incarnation and fenced otherwise.
// A restore takes the drive back to an earlier seq under the next incarnation. Two switches make
// pages misbehave as a cache or a lossy authority would: stale pages and gapped pages.
//
// Publications are decided as the gateway decides them: a version per public id that must follow
// the one the publisher built on (409 "conflict" otherwise), the drive's incarnation (409
// "fenced"), the packs it knows to be missing (422), promotions of many packs (503 "promote" when
// required), and op ids it has accepted (answered again as "replayed", same version). An accepted
// version is appended to the change feed and moves the file's head. When a store endpoint is
// given, the sealed manifest of an accepted live version is written to that store under its
// manifest key, "d/<drive>/c/<device>/m/<sha256>": taken from the request when sent inline, from
// the publishing device's workspace ("d/<drive>/w/<device>/m/<sha256>") when staged. A
// workspace credential is scoped to that device's workspace, "d/<drive>/w/<device>/". With a
// store, the packs of an accepted live publication and of a promotions request are promoted: a
// committed pack key without an object gets the bytes of its workspace twin.
//
// Thread-safety: the server answers on its own threads; every public method may be called from
// any thread while it runs. State is kept behind one lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelk::standin {

struct Options {
  std::string db_path;         // SQLite file of the stand-in's state (created when missing)
  std::string store_endpoint;  // what credentials name as "endpoint" (the moto server); when not
                               // empty, accepted manifests are stored there too
  std::string bucket = "pelk";
  std::vector<std::string> tokens = {"test-token"};  // accepted bearer tokens; the device is the token
  uint64_t expires_in = 3600;
  uint64_t refresh_in = 1800;
  std::optional<uint64_t> storage_layout;  // "storage_layout" of credentials, when set
  std::string scope = "object-read-write";
  bool workspace = false;  // mint a workspace ("write_") credential too
  uint64_t write_expires_in = 3600;
  uint64_t write_refresh_in = 1800;
  bool require_promotion = false;  // publications of more than 512 unpromoted packs answer 503
};

// A route's misbehaviour, applied to the next `times` requests of that route (-1: until cleared).
struct Fault {
  enum class Kind { Unavailable, Hang, Revoked, OkNotCreated, Status, Delay };
  Kind kind = Kind::Unavailable;
  int times = -1;
  std::string retry_after;  // Unavailable: the Retry-After header, when not empty
  std::string body = "{}";  // Unavailable and Status: the reply body
  int status = 500;         // Status
  int delay_ms = 0;         // Delay: answer normally after this wait
  std::string only_with;    // when not empty, only requests whose query or body contains it
};

// The answer forced on the next publications, with the state the gateway has when it gives it:
//   Conflict: another Mac ("another-mac") publishes a version of the file first, which wins (its
//             manifest key names no stored object);
//   Fenced:   the drive's feed moves to the next incarnation first;
//   Missing:  422 naming every pack of the request (nothing is recorded);
//   Promote:  503 "promote", and the promotions of the request's packs are forgotten;
//   Replayed: the publication is accepted, but answered as the replay of an earlier attempt whose
//             answer was lost (200, "replayed" true).
// Conflict and Fenced then take the ordinary course, so the answer follows from the state. A
// publication that replays an accepted op is answered as a replay and leaves the forced answer
// for the next one.
enum class Forced { Conflict, Fenced, Missing, Promote, Replayed };

struct Logged {
  std::string method;
  std::string route;  // "credentials", "changes", ... (the last path segment)
  std::string target;  // path and query as sent
  std::string body;
};

class Standin {
 public:
  static std::unique_ptr<Standin> start(Options options, std::string* why);
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  int port() const;
  std::string base() const;  // "http://127.0.0.1:PORT"

  void set_fault(const std::string& route, Fault fault);
  void clear_faults();

  // Every request received, in arrival order (optionally of one route).
  std::vector<Logged> requests(const std::string& route = "") const;
  void forget_requests();

  // State a test arranges.
  void set_incarnation(const std::string& drive, uint64_t incarnation);
  void set_log_floor(const std::string& drive, uint64_t seq);  // cursors below it answer 410
  // The authority restored from a backup taken when the feed stood at `seq`: the records after it
  // are lost, the heads go back to what they were then, accepted ops after it are forgotten, and
  // the drive moves to the next incarnation (so every cursor handed out before answers 410).
  // Answers the new incarnation.
  uint64_t restore(const std::string& drive, uint64_t seq);
  // The devices whose walk report of the drive's current incarnation was recorded, in order.
  std::vector<std::string> walks_recorded(const std::string& drive) const;
  // The next `times` changes pages of the drive asked with a cursor are stale: the page served
  // earlier to the cursor `back` seqs before the one asked with, as it was then (ending at the
  // seq asked with, its cursor at its last record).
  void serve_stale(const std::string& drive, uint64_t back, int times = 1);
  // The next `times` changes pages of the drive leave out the records at these seqs; their cursor
  // still moves past them.
  void serve_gapped(const std::string& drive, std::vector<uint64_t> skipped, int times = 1);
  void mark_missing(const std::string& drive, const std::string& pack);
  // The next promotions request defers the first `count` packs of its batch.
  void defer_next_promotion(uint64_t count);
  void add_reference(const std::string& drive, const std::string& pack, const std::string& file_key,
                     uint64_t version, const std::string& manifest_key);
  void add_relocation(const std::string& drive, const std::string& old_pack,
                      const std::string& new_pack, const std::string& ranges_json);
  // Publishes a version as another device would (appends to the feed and moves the head).
  uint64_t publish_as(const std::string& drive, const std::string& device, const std::string& file,
                      bool tombstone, const std::string& manifest_key);
  std::vector<std::string> promoted(const std::string& drive) const;
  // The next `times` publications (of any drive) get this answer.
  void force_publications(Forced answer, int times = 1);

  struct Impl;

 private:
  Standin() = default;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelk::standin
