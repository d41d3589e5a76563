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
// The application's side of the API (under "/v1/" but not "/v1/drives/<id>/<daemon route>") is
// answered from state a test arranges with the methods under "The app side" below: sign-in
// configuration, people, organisations and memberships, devices with their keys and approvals,
// device sessions, drives with their stanzas and grants. The app side keeps its state in memory.
// Its bearer tokens are the people's sign-in tokens (from the code exchange or `sign_in_token`)
// and the device session tokens (from a signed challenge or `open_session`); either names a
// person, and a session's token names its device too: the daemon's routes take it as that
// device, whose id (never the token) names its workspace and the keys of its versions. A token
// that is unknown or was ended answers 401 ({"detail":"signed_out"} for one that was signed out
// or never known, {"reason":"revoked"} or {"reason":"expired"} for the others). A session's person
// who may not open a drive the app side knows (no level on it: left out when only people added
// open it, no grant; or suspended in its organisation) is refused every daemon route of that
// drive, its credentials and feed as much as its publications, with 403 {"error":"forbidden",
// "reason":"no_access"}, from the moment the change is made. The tokens of `Options::tokens` name
// no person and are never refused so.
// Its routes are named by their path after "/v1/" with the identifiers written "{id}" and
// "{identity}": "auth/config", "auth/exchange", "me", "devices", "devices/{id}/challenge",
// "devices/{id}/sessions", "devices/{id}/standing", "devices/{id}/withdraw",
// "devices/{id}/approve", "devices/{id}/decline", "devices/{id}/sign-out", "devices/{id}/revoke",
// "devices/{id}/rename", "orgs", "orgs/{id}/pending-devices", "orgs/{id}/invites",
// "orgs/{id}/drives", "orgs/{id}/guest-mac-limit", "orgs/{id}/people",
// "orgs/{id}/people/{identity}", "orgs/{id}/people/{identity}/suspend",
// "orgs/{id}/people/{identity}/unsuspend", "orgs/{id}/members/{identity}/revoke", "drives/{id}",
// "drives/{id}/key", "drives/{id}/people", "drives/{id}/people/{identity}",
// "drives/{id}/who-can-open". Those names are what `Logged::route` holds and what `set_fault`
// takes; every fault works on them as on the daemon's routes, after the token check ("auth/config"
// and "auth/exchange" take no token). A Status fault is how a test gets the answers the stand-in has
// no state for (a 403 "fresh_sign_in", a 503 of the code exchange, a 404 challenge, ...).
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

// The pages a person clicks through in a browser when the stand-in plays the gateway for a
// program on a desktop (see browser_pages.h): the sign-in page the program opens, offering these
// people, and the approvals page, which approves a waiting computer by its code in these
// organisations.
struct BrowserPages {
  std::vector<std::string> people;  // identity ids
  std::vector<std::string> orgs;
};

struct Options {
  std::string host = "127.0.0.1";  // the loopback address to listen on (127.0.0.2 and so on work too)
  std::string db_path;         // SQLite file of the stand-in's state (created when missing)
  std::string store_endpoint;  // what credentials name as "endpoint" (the moto server); when not
                               // empty, accepted manifests are stored there too
  std::string bucket = "pelk";
  // Bearer tokens the daemon's routes take besides the app side's device sessions (a daemon the
  // program handed its session asks with that); the device is the token.
  std::vector<std::string> tokens = {"test-token"};
  uint64_t expires_in = 3600;
  uint64_t refresh_in = 1800;
  std::optional<uint64_t> storage_layout;  // "storage_layout" of credentials, when set
  std::string scope = "object-read-write";
  bool workspace = false;  // mint a workspace ("write_") credential too
  uint64_t write_expires_in = 3600;
  uint64_t write_refresh_in = 1800;
  bool require_promotion = false;  // publications of more than 512 unpromoted packs answer 503
  std::optional<BrowserPages> pages;  // served at "/sign-in" and "/approvals" when set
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
//   Conflict: another Mac (device "a0e1e000-0000-4000-8000-00000000c0f1") publishes a version of
//             the file first, which wins (its manifest key names no stored object);
//   Fenced:   the drive's feed moves to the next incarnation first;
//   Missing:  422 naming every pack of the request (nothing is recorded);
//   Promote:  503 "promote", and the promotions of the request's packs are forgotten;
//   Replayed: the publication is accepted, but answered as the replay of an earlier attempt whose
//             answer was lost (200, "replayed" true).
// Conflict and Fenced then take the ordinary course, so the answer follows from the state. A
// publication that replays an accepted op is answered as a replay and leaves the forced answer
// for the next one.
enum class Forced { Conflict, Fenced, Missing, Promote, Replayed };

// The answer of GET /v1/auth/config (200 {"client_id", "authorize_url"}).
struct SignInConfig {
  std::string client_id = "standin-client";
  std::string authorize_url = "https://sign-in.invalid/authorize";
};

// A person the gateway knows.
struct Person {
  std::string identity_id;
  std::string email;
  std::optional<std::string> name;     // /v1/me "name", and the name people lists show
  std::optional<std::string> picture;  // /v1/me "picture"
  std::optional<bool> can_found;       // /v1/me "can_found"; left out of the answer when absent
  std::optional<std::string> found_reason;  // /v1/me "found_reason", and POST /v1/orgs's refusal
  std::optional<std::string> web_session;   // handed out by the code exchange when set
};

// A device as the app side keeps it. Keys and the nonce are standard Base64 texts.
struct AppDevice {
  std::string id;           // minted when empty, as the gateway mints them: 8-4-4-4-12 lower-case hex
  std::string identity_id;  // the person it belongs to
  std::string name;
  std::string public_key;      // the sealing key, 32 bytes
  std::string signing_key;     // the Ed25519 key the challenges are checked against, 32 bytes
  std::string approval_nonce;  // 16 bytes; minted when empty
  std::vector<std::string> approved_in;  // organisation ids
  std::vector<std::string> declined_in;  // organisation ids where it was declined
  std::vector<std::string> removed_from; // organisation ids it was removed from ("removed" standing)
  std::optional<std::string> last_active;     // texts sent as given
  std::optional<std::string> last_signed_in;
  std::optional<std::string> created_at;      // set at enrolment
  std::optional<std::string> owner;           // the owner's name as listed; the person's name when absent
  std::optional<std::string> email;           // listed; the person's email when absent
};

// A device session.
struct AppSession {
  std::string id;
  std::string token;
  std::string device;
  std::string org;
  std::string expires_at;  // "YYYY-MM-DDTHH:MM:SS.mmmZ"
  bool live = true;
};

// A code minted for a sign-in attempt and the callback URL the browser would bring back.
struct MintedCode {
  std::string code;
  std::string callback_url;  // "pelkdrive://auth/callback?code=<code>&state=<state>"
};

struct Logged {
  std::string method;
  std::string route;   // "credentials", "changes", ... (the route names are listed above)
  std::string target;  // path and query as sent
  std::string body;
  // The request's headers, every one that arrived, names and values as sent ("Host" and
  // "Content-Length" included), ordered by name without regard to case.
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of the first header of that name (compared without regard to case), if any.
  std::optional<std::string> header(const std::string& name) const;
};

class Standin {
 public:
  static std::unique_ptr<Standin> start(Options options, std::string* why);
  // With the default options, its state in "standin.db" in the folder given.
  static std::unique_ptr<Standin> start_in(const std::string& folder, std::string* why);
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  int port() const;
  std::string base() const;  // "http://HOST:PORT", HOST being `Options::host`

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

  // ---- The app side ----
  //
  // Sign-in. GET /v1/auth/config answers 200 with the configuration, or 503 {"reason":
  // "not_configured"} after set_sign_in_config(std::nullopt). POST /v1/auth/exchange {"code",
  // "code_verifier"} answers 201 {"token", "identity_id", "email", "web_session" (when the person
  // has one)} when the code was minted here, has not been exchanged before, and the S256 challenge
  // of the verifier (unpadded URL-safe Base64 of the SHA-256 of its bytes) is the one it was
  // minted with; a wrong verifier, an unknown or a reused code answers 400 {"error":"invalid_grant",
  // "reason": ...}. A code is spent by its first exchange, right or wrong.
  void set_sign_in_config(std::optional<SignInConfig> config);
  void add_person(Person person);  // replaces a person of the same identity id
  std::optional<Person> person(const std::string& identity_id) const;
  // A code for the person, for an attempt with this S256 challenge and state.
  MintedCode mint_code(const std::string& identity_id, const std::string& challenge, const std::string& state);
  static std::string callback_url(const std::string& code, const std::string& state);
  // A fresh sign-in token for the person, as the code exchange would hand out.
  std::string sign_in_token(const std::string& identity_id);
  // Ends a token (sign-in or session): later requests with it answer 401 {"reason": reason}, or
  // {"detail":"signed_out"} when reason is "signed_out".
  void end_token(const std::string& token, const std::string& reason = "expired");

  // Organisations. GET /v1/orgs lists the caller's ({"id", "name", "role"}); POST /v1/orgs founds
  // one (201 {"id", "name", "role":"owner"}, the founding device approved in it; 403 {"reason":
  // found_reason or "member"} when the person's can_found is false; 422 {"reason":"name_blank"} or
  // {"reason":"unknown"} for a blank name or another kind than "personal"/"business").
  void add_org(const std::string& id, const std::string& name);
  // Adds or changes a membership; role "owner", "admin", "member" or "guest".
  void add_member(const std::string& org, const std::string& identity_id, const std::string& role);

  // Devices. POST /v1/devices {"name", "public_key", "signing_key"} enrols a device for the
  // caller: 202 {"id", "approval_nonce"} (a fresh 16-byte nonce), 409 {"reason":"already_enrolled"}
  // when a device (anyone's) holds that public key already, 400 for a key that is not 32 bytes of
  // Base64. After enrolment_answers_201(true) an enrolment answers 201 and records the device
  // approved in every organisation of the person (a gateway that claims approval).
  // GET /v1/devices lists the caller's devices and the other devices approved in the
  // organisations where the caller is an owner or admin, each with "id", "identity_id", "name",
  // "approved_in", "last_active"/"last_signed_in"/"created_at"/"owner" (when set),
  // "live_sessions", "approval_nonce", "public_key", "recipient" ("mac-" and 16 hex digits of the
  // SHA-256 of the key) and "email".
  std::string add_device(AppDevice device);  // answers the id
  std::optional<AppDevice> app_device(const std::string& id) const;
  std::vector<AppDevice> app_devices() const;  // in the order they were enrolled or added
  void approve_device(const std::string& device, const std::string& org);
  void decline_device(const std::string& device, const std::string& org);
  void enrolment_answers_201(bool claims_approval);

  // Sessions. POST /v1/devices/{id}/challenge answers 201 {"challenge"} for a device of the
  // caller; 404 {"declined":true} when it was declined in every organisation of the person it
  // belongs to; 404 {} for an unknown device or another person's. POST /v1/devices/{id}/sessions
  // {"org_id", "challenge", "signature"}: 401 {"reason":"unknown_challenge"} for a challenge not
  // handed to that device, 409 {"reason":"challenge_spent"} for one used before (a challenge is
  // spent by its first sessions request, whatever its answer), 401 {"reason":"bad_signature"}
  // unless the signature (standard Base64, 64 bytes) is the device's Ed25519 signature of the
  // challenge text, 403 {"reason":"not_approved"} where the device is not approved in that
  // organisation; otherwise 201 {"token", "id", "org_id", "expires_at"} (30 days on, with milliseconds).
  // Sign-out ends the device's live sessions (200 {"sessions_ended": n}); revoke, without an
  // "org_id", also takes the device out of every organisation, with one only out of that one
  // (ending its sessions there).
  std::string open_session(const std::string& device, const std::string& org);  // answers the token
  std::vector<AppSession> app_sessions(const std::string& device) const;

  // Waiting and approvals. GET /v1/devices/{id}/standing lists, for each organisation of the
  // caller, "org_id", "state" ("approved", "declined", "removed" or "pending"), "own_approvers"
  // (the names of the person's other devices approved there), "team_approvers" (another owner or
  // admin is there), "name" and "role". POST .../withdraw takes a device approved nowhere off the
  // list (200 {"withdrawn":true}; {"withdrawn":false} when it is approved somewhere; 400 for a
  // device that is not the caller's). POST .../approve {"org_id", "code"} and .../decline
  // {"org_id"} are for the organisation's owners and admins, or the same person with another
  // device approved there (403 otherwise); 409 {"reason":"already_declined", "decliner"} and
  // {"reason":"already_approved", "approver"} for a decision taken before (the name when the
  // person who took it has one); the code itself is not checked. GET
  // /v1/orgs/{id}/pending-devices lists the members' devices neither approved nor declined there
  // (another person's only to owners and admins).
  //
  // Other routes. GET /v1/me: "can_found", "found_reason", "name", "picture" (each when set),
  // "email", "identity_id". POST /v1/orgs/{id}/invites: owners and admins (403), 422 for an email
  // without "@" or an unknown role, 403 {"error":"fresh_sign_in"} for an owner or admin invite
  // whose "sign_in_token" is not a live sign-in token of the inviter, 409 for a member's or an
  // invited email, else 201. /v1/orgs/{id}/drives: the list; a new drive (201 {"id": 26
  // characters of the lower-case Crockford alphabet, "code"}; 400 {"code":
  // "name_not_windows_safe", "error": a sentence}; 409 for a name taken). PATCH
  // /v1/drives/{id} renames (owners and admins; 400 for an unsafe name).
  // /v1/orgs/{id}/guest-mac-limit: 200 {"guest_mac_limit"} (2 unless set); PUT {"limit"} 422 for
  // anything but a whole number from 0. The people routes answer a drive page or an organisation
  // page (as the app reads them) on success, but for a grant's removal (DELETE), which answers the
  // person's row as it stands without it (a level left is the team's); a grant change (PATCH, DELETE) whose
  // "expect_grant_id" (body key, or query item; left out: not checked) is not the current grant's
  // id, null meaning none, answers 409 {"error":"conflict", "current": the current row when there
  // is a grant}; changing a drive's people takes "manage" (owners and admins have it, others
  // through a grant); 422 for a level or role not in the vocabulary; 404 {"error":"not_found"}
  // for a person or thing that is not there; a role of "owner" is given only by an owner; a role
  // of "owner" or "admin" only with a "sign_in_token" that is a live sign-in token of the changer
  // (403 {"error":"fresh_sign_in"}).
  //
  // Drives of an organisation, their stanzas (by recipient name) and the organisation's guest
  // Mac limit. A drive of storage layout 1 refuses new stanzas (422 "layout_1_not_shareable");
  // GET /v1/drives/{id}/key answers the stanza of the calling session's device (404 without).
  void add_drive(const std::string& org, const std::string& drive, const std::string& display_name,
                 const std::string& who_can_open = "team", int layout = 2);
  void add_stanza(const std::string& drive, const std::string& recipient, const std::string& stanza);
  std::optional<std::string> stanza(const std::string& drive, const std::string& recipient) const;
  void set_guest_mac_limit(const std::string& org, int64_t limit);
  // A grant of a drive to a person; answers its grant id. expires_at absent: no end.
  std::string grant(const std::string& drive, const std::string& identity_id, const std::string& level,
                    std::optional<std::string> expires_at = std::nullopt);

  struct Impl;

 private:
  Standin() = default;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelk::standin
