/*
 * Runs an HTTP server inside the calling process that answers a gateway's drive routes from a
 * SQLite database and the app side's routes from an in-memory AppSide. Standin::start opens the
 * database, registers the routes and starts the listening thread. A request then passes through
 * route() or app_route(), which log it, check its token, apply a configured fault and call the
 * handler. The control methods of Standin change the same database, maps and switches, so they
 * share one mutex with the requests. Destroying the object wakes hung requests, stops the server,
 * joins its thread and then closes the database.
 */
#include "tools/gateway-standin/standin.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <variant>

#include "daemon/remote/gateway/json.h"
#include "tools/gateway-standin/app_side.h"
#include "tools/gateway-standin/base64_text.h"
#include "tools/gateway-standin/browser_pages.h"
#include "daemon/remote/s3/r2.h"
#include "platform/crypto.h"
#include "platform/random.h"

namespace pelk::standin {
namespace {

using gateway::objects_in;
using gateway::quote;
using gateway::string_array;
using gateway::string_field;
using gateway::u64_field;

// One prepared statement with positional text/integer parameters.
class Stmt {
 public:
  // A statement that fails to prepare leaves s_ null. step() then answers false, which reads the
  // same as a query without rows.
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  // Parameter numbers start at 1. SQLITE_TRANSIENT makes SQLite copy the text at once, so a
  // temporary string may be bound. Returning *this lets the calls be chained up to run().
  Stmt& bind(int i, const std::string& v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLite integers are signed 64-bit. A value above 2^63-1 is stored as a negative number and
  // comes back unchanged through u64(), but comparisons inside SQL see it as negative.
  Stmt& bind(int i, uint64_t v) {
    sqlite3_bind_int64(s_, i, static_cast<sqlite3_int64>(v));
    return *this;
  }
  // True means a row is ready for the column readers. The end of the rows and an error both answer
  // false.
  bool step() { return sqlite3_step(s_) == SQLITE_ROW; }
  // Steps until no row is left, for statements whose effect is wanted and not their rows.
  void run() { while (step()) {} }
  uint64_t u64(int c) { return static_cast<uint64_t>(sqlite3_column_int64(s_, c)); }
  bool null(int c) { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
  // A NULL column reads as an empty string, so callers can test empty() without asking for the
  // column's type. The text is taken as a C string and ends at its first zero byte.
  std::string text(int c) {
    auto p = sqlite3_column_text(s_, c);
    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Runs at each start, and IF NOT EXISTS keeps the rows of a database file that is opened again.
// For a drive, top is the last feed seq given out and floor the lowest cursor seq still accepted.
// heads holds the newest feed row of a file, and first_seq the seq of that file's first version.
// Several INSERTs below name no columns, so a change of column order here must be carried into
// them.
const char* kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = OFF;
CREATE TABLE IF NOT EXISTS drives (drive TEXT PRIMARY KEY, incarnation INTEGER NOT NULL DEFAULT 1,
  top INTEGER NOT NULL DEFAULT 0, floor INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS feed (drive TEXT, seq INTEGER, file TEXT, version INTEGER, kind TEXT,
  manifest_key TEXT, device TEXT, first_seq INTEGER, PRIMARY KEY (drive, seq));
CREATE TABLE IF NOT EXISTS heads (drive TEXT, file TEXT, version INTEGER, kind TEXT,
  manifest_key TEXT, seq INTEGER, first_seq INTEGER, PRIMARY KEY (drive, file));
CREATE TABLE IF NOT EXISTS ops (op_id TEXT, drive TEXT, version INTEGER, manifest_key TEXT,
  seq INTEGER, PRIMARY KEY (drive, op_id));
CREATE TABLE IF NOT EXISTS missing_packs (drive TEXT, pack TEXT, PRIMARY KEY (drive, pack));
CREATE TABLE IF NOT EXISTS promoted (drive TEXT, pack TEXT, PRIMARY KEY (drive, pack));
CREATE TABLE IF NOT EXISTS refs (drive TEXT, pack TEXT, file_key TEXT, version INTEGER, manifest_key TEXT);
CREATE TABLE IF NOT EXISTS relocations (drive TEXT, old TEXT, new TEXT, ranges TEXT);
CREATE TABLE IF NOT EXISTS presence (drive TEXT, device TEXT, file TEXT, since INTEGER);
CREATE TABLE IF NOT EXISTS walks (drive TEXT, device TEXT, incarnation INTEGER,
  PRIMARY KEY (drive, device, incarnation));
CREATE TABLE IF NOT EXISTS credentials (drive TEXT, access_key_id TEXT, minted_at INTEGER);
)";

std::string random_text(size_t bytes) { return platform::random_hex(bytes); }

std::string sha256_hex(std::span<const uint8_t> bytes) { return platform::to_hex(platform::sha256(bytes)); }

// "http://127.0.0.1:9000" as the store client takes it: host and port.
std::string host_of(std::string endpoint) {
  // Text with neither scheme passes through unchanged. The result is a bare host and port, with no
  // slash left at its end.
  for (std::string_view scheme : {"http://", "https://"}) {
    if (endpoint.starts_with(scheme)) endpoint.erase(0, scheme.size());
  }
  while (endpoint.ends_with('/')) endpoint.pop_back();
  return endpoint;
}

// The device whose version a forced conflict makes win, its id in the devices' form, so that a key
// of its versions is well formed and only its object is missing.
constexpr const char* kRivalDevice = "a0e1e000-0000-4000-8000-00000000c0f1";

}  // namespace

// The handlers and helpers in here take for granted that the caller holds mu, and do not lock it
// themselves. The mutex is not recursive, so calling a locking method of Standin from inside a
// handler would deadlock.
struct Standin::Impl {
  Options opt;
  // Opened by start() and closed by the destructor. The Stmt objects borrow it, so they must be
  // gone before it closes.
  sqlite3* db = nullptr;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mu;  // guards everything below and the database
  // Waited on by requests under a Hang fault, so that destruction need not sit out their full
  // wait.
  std::condition_variable stopping_cv;
  bool stopping = false;
  std::map<std::string, Fault> faults;
  std::vector<Logged> log;
  // How many packs at the front of the next promotions request are answered as deferred. One
  // request uses it up, whatever its length.
  uint64_t defer_next = 0;
  std::optional<Forced> forced;
  // Publications still to be answered with the forced outcome. Zero turns forcing off, and a
  // negative count does not run out.
  int forced_times = 0;
  std::optional<s3::R2> store;  // where accepted manifests go, when a store endpoint is given
  // A misbehaviour of the changes pages of one drive, for the next `times` pages it applies to.
  struct PageSwitch {
    uint64_t back = 0;           // stale: how far before the cursor asked with the page starts
    std::set<uint64_t> skipped;  // gapped: seqs left out
    int times = 0;
  };
  // Keyed by drive, with one switch of each sort per drive. Setting a new one replaces what was
  // left of the old.
  std::map<std::string, PageSwitch> stale, gapped;
  AppSide app;

  ~Impl() {
    {
      // The flag is set under the mutex so that a hanging request cannot test it, miss the
      // notification and then go back to sleep.
      std::lock_guard<std::mutex> lock(mu);
      stopping = true;
    }
    stopping_cv.notify_all();
    server.stop();
    // start() can fail before the thread exists, hence the test. The join waits for listening to
    // end and its workers to finish, so no handler is using the database when it closes below.
    if (thread.joinable()) thread.join();
    // sqlite3_open can hand back a handle even when it fails, and that handle needs closing too.
    if (db) sqlite3_close(db);
  }

  // A drive comes into being when it is first mentioned, with the table's defaults: incarnation 1,
  // top 0, floor 0. A row that exists is left as it is.
  void ensure_drive(const std::string& drive) {
    Stmt(db, "INSERT OR IGNORE INTO drives (drive) VALUES (?1)").bind(1, drive).run();
  }
  uint64_t incarnation(const std::string& drive) {
    ensure_drive(drive);
    Stmt s(db, "SELECT incarnation FROM drives WHERE drive = ?1");
    s.bind(1, drive);
    return s.step() ? s.u64(0) : 1;
  }
  uint64_t top(const std::string& drive) {
    ensure_drive(drive);
    Stmt s(db, "SELECT top FROM drives WHERE drive = ?1");
    s.bind(1, drive);
    return s.step() ? s.u64(0) : 0;
  }
  // Incarnation 2 and seq 17 give "v1.2.17". Carrying the incarnation lets changes() refuse a
  // cursor handed out before the drive was restored, even when its seq exists again.
  std::string cursor(const std::string& drive, uint64_t seq) {
    return "v1." + std::to_string(incarnation(drive)) + "." + std::to_string(seq);
  }

  // Appends one version to the feed and moves the head; answers the new version.
  uint64_t publish(const std::string& drive, const std::string& device, const std::string& file,
                   bool tombstone, const std::string& manifest_key) {
    ensure_drive(drive);
    // Seqs are counted per drive and run on from top, so feed order is publication order. The
    // caller holds mu, so no request sees the new feed row without its head.
    uint64_t seq = top(drive) + 1;
    // These values stand for a file without a head. Otherwise the version counts on and first_seq
    // is kept: a file first published at seq 4 and published twice more is at version 3 with
    // first_seq still 4. A tombstone counts as a version like any other.
    uint64_t version = 1, first_seq = seq;
    {
      Stmt s(db, "SELECT version, first_seq FROM heads WHERE drive = ?1 AND file = ?2");
      s.bind(1, drive).bind(2, file);
      if (s.step()) {
        version = s.u64(0) + 1;
        first_seq = s.u64(1);
      }
    }
    const std::string kind = tombstone ? "tombstone" : "live";
    Stmt(db, "UPDATE drives SET top = ?2 WHERE drive = ?1").bind(1, drive).bind(2, seq).run();
    Stmt(db, "INSERT INTO feed VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, drive).bind(2, seq).bind(3, file).bind(4, version).bind(5, kind)
        .bind(6, manifest_key).bind(7, device).bind(8, first_seq).run();
    // The primary key (drive, file) makes this replace the file's former head, so heads holds one
    // row per file.
    Stmt(db, "INSERT OR REPLACE INTO heads VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, drive).bind(2, file).bind(3, version).bind(4, kind).bind(5, manifest_key)
        .bind(6, seq).bind(7, first_seq).run();
    return version;
  }

  // The fault that applies to this request, consuming one use.
  std::optional<Fault> take_fault(const std::string& route, const httplib::Request& req) {
    // A route name has at most one fault, under the same name that the log records for it.
    auto it = faults.find(route);
    if (it == faults.end()) return std::nullopt;
    Fault& f = it->second;
    // only_with is looked for as plain text in the target, query included, and in the body. A
    // request that holds it in neither place goes through untouched and leaves the fault's count
    // as it was.
    if (!f.only_with.empty() && req.target.find(f.only_with) == std::string::npos &&
        req.body.find(f.only_with) == std::string::npos) {
      return std::nullopt;
    }
    // f refers into the map, so the copy must be made before the erase below can destroy it.
    Fault copy = f;
    // With times at 2, the second matching request gets the fault and removes it. With times at 0
    // the count is not touched and the fault stays until it is cleared or replaced.
    if (f.times > 0 && --f.times == 0) faults.erase(it);
    return copy;
  }

  static void reply(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
  }

  // Copies what it needs from the request, since the log entry outlives it. The target is kept as
  // it was sent, with its query string.
  static Logged logged(const std::string& name, const httplib::Request& req) {
    Logged l{req.method, name, req.target, req.body, {}};
    l.headers.assign(req.headers.begin(), req.headers.end());
    return l;
  }

  // Applies a fault; answers whether the route's handler still runs (Delay and OkNotCreated).
  bool apply_fault(const Fault& fault, std::unique_lock<std::mutex>& lock, httplib::Response& res) {
    switch (fault.kind) {
      case Fault::Kind::Unavailable:
        if (!fault.retry_after.empty()) res.set_header("Retry-After", fault.retry_after);
        reply(res, 503, fault.body);
        return false;
      case Fault::Kind::Hang:
        // wait_for gives up the lock while it waits, so other requests and the control methods go
        // on meanwhile. The wait ends after 40 seconds or when the destructor sets stopping, and
        // the client then gets a 504.
        stopping_cv.wait_for(lock, std::chrono::seconds(40), [&] { return stopping; });
        reply(res, 504, "{}");
        return false;
      case Fault::Kind::Revoked:
        reply(res, 401, R"({"reason":"revoked"})");
        return false;
      case Fault::Kind::Status:
        reply(res, fault.status, fault.body);
        return false;
      case Fault::Kind::Delay:
        // Sleeping with the lock held would stall the whole server. Other requests can change the
        // state during the delay, and the handler then answers from what it finds afterwards.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
        lock.lock();
        return true;
      // Nothing is done here: the caller lets the handler run and changes the status of its
      // answer.
      case Fault::Kind::OkNotCreated:
        return true;
    }
    return true;
  }

  // Runs an app-side route: logs it, checks the token (when the route takes one), applies a
  // fault, then answers from the app side's state, all under the lock.
  void app_route(const std::string& name, bool takes_token, const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> lock(mu);
    // Logged before the token is looked at, so refused requests show up in requests() too.
    log.push_back(logged(name, req));
    AppSide::Caller who;
    if (takes_token) {
      // The answer is either a reply that refuses the token or the caller it belongs to. On routes
      // that take no token, who stays default-made.
      auto c = app.caller(req.get_header_value("Authorization"));
      if (const auto* refused = std::get_if<AppReply>(&c)) return reply(res, refused->status, refused->body);
      who = std::get<AppSide::Caller>(c);
    }
    // Taken after the token check, so a refused request does not use up a fault.
    auto fault = take_fault(name, req);
    if (fault && !apply_fault(*fault, lock, res)) return;
    AppRequest ar{req.method, {}, req.body, {req.params.begin(), req.params.end()}};
    // matches[0] is the whole path, so the identifiers start at 1. For
    // "orgs/{id}/people/{identity}" ids holds the organisation first and the identity second, in
    // path order.
    for (size_t i = 1; i < req.matches.size(); i++) ar.ids.emplace_back(req.matches[i]);
    AppReply answer = app.handle(name, who, ar);
    // Just a 201 is lowered to 200. Refusals and other answers keep their status.
    if (fault && fault->kind == Fault::Kind::OkNotCreated && answer.status == 201) answer.status = 200;
    reply(res, answer.status, answer.body);
  }

  // Runs a route: logs it, checks the token, applies a fault, then the handler under the lock.
  template <class Handler>
  void route(const std::string& name, const httplib::Request& req, httplib::Response& res,
             Handler handler) {
    // The lock is held from the log entry to the end of the handler, apart from the waits of a
    // Hang or Delay fault. Each handler therefore sees and changes the database as one step,
    // without a transaction.
    std::unique_lock<std::mutex> lock(mu);
    log.push_back(logged(name, req));
    std::string auth = req.get_header_value("Authorization");
    bool known = false;
    std::string device;
    // For a configured token, the token itself serves as the device name in workspaces, keys and
    // feed rows.
    for (const auto& t : opt.tokens) {
      if (auth == "Bearer " + t) {
        known = true;
        device = t;
      }
    }
    // A device session the app side opened is a device too: the program hands its session to its
    // daemon, which asks with it. The device is the session's device id: its workspace and the
    // keys of its versions name it, and the token is a secret that names nothing.
    std::optional<std::string> person;
    if (!known) {
      const auto c = app.caller(auth);
      if (const auto* who = std::get_if<AppSide::Caller>(&c); who && who->device) {
        known = true;
        device = *who->device;
        person = who->identity;
      } else if (const auto* refused = std::get_if<AppReply>(&c)) {
        // A session the app side ended is refused here as there, with its reason (revoked,
        // expired), so the daemon learns why its credential stopped and can say it.
        return reply(res, refused->status, refused->body);
      }
    }
    // Reached also by a valid app-side caller whose session belongs to no device: the drive routes
    // need a device to act for.
    if (!known) return reply(res, 401, R"({"detail":"signed_out"})");
    const std::string drive = req.matches.size() > 1 ? std::string(req.matches[1]) : "";
    // Whose drive it is decides before anything else: a person taken off it is refused every
    // route of it, reads as much as publications.
    if (person) {
      // Requests with a configured token have no person attached and skip this test.
      if (auto refused = app.refused_on_drive(drive, *person)) return reply(res, refused->status, refused->body);
    }
    // Comes after the checks of token and drive, so a refused request leaves the fault for the
    // next one that gets this far.
    auto fault = take_fault(name, req);
    if (fault && !apply_fault(*fault, lock, res)) return;
    handler(drive, device, req, res);
    if (fault && fault->kind == Fault::Kind::OkNotCreated) res.status = 200;
  }

  // A device's workspace on a drive: the segment under "w/" names the device, as the pack keys the
  // upload sink writes there require.
  static std::string workspace_prefix(const std::string& drive, const std::string& device) {
    // Drive "a" and device "b" give "d/a/w/b/". manifest_of() looks for staged manifests below
    // this prefix, so the prefix sent out by credentials() and the one searched there must stay
    // the same.
    return "d/" + drive + "/w/" + device + "/";
  }

  // Makes up fresh random credentials on each call and records the read key's id with the time.
  // The first set names the whole drive as its prefix, while the optional write set names just the
  // device's workspace.
  void credentials(const std::string& drive, const std::string& device, httplib::Response& res) {
    std::string key = "ASIA" + random_text(8);
    Stmt(db, "INSERT INTO credentials VALUES (?1, ?2, strftime('%s','now'))")
        .bind(1, drive).bind(2, key).run();
    std::string prefix = "d/" + drive + "/";
    std::string body = "{\"accessKeyId\":" + quote(key) +
                       ",\"secretAccessKey\":" + quote(random_text(20)) +
                       ",\"sessionToken\":" + quote(random_text(24)) +
                       ",\"endpoint\":" + quote(opt.store_endpoint) + ",\"bucket\":" + quote(opt.bucket) +
                       ",\"prefix\":" + quote(prefix) + ",\"scope\":" + quote(opt.scope) +
                       ",\"expires_in_seconds\":" + std::to_string(opt.expires_in) +
                       ",\"refresh_in_seconds\":" + std::to_string(opt.refresh_in);
    // Left out of the answer when unset, so a client can be shown a reply without the field.
    if (opt.storage_layout) body += ",\"storage_layout\":" + std::to_string(*opt.storage_layout);
    if (opt.workspace) {
      body += ",\"write_accessKeyId\":" + quote("ASIA" + random_text(8)) +
              ",\"write_secretAccessKey\":" + quote(random_text(20)) +
              ",\"write_sessionToken\":" + quote(random_text(24)) +
              ",\"write_prefix\":" + quote(workspace_prefix(drive, device)) +
              ",\"write_scope\":\"object-read-write\",\"write_expires_in_seconds\":" +
              std::to_string(opt.write_expires_in) +
              ",\"write_refresh_in_seconds\":" + std::to_string(opt.write_refresh_in);
    }
    reply(res, 201, body + "}");
  }

  // Reads the current row by column position, so step() must have answered true and the SELECT
  // must list the columns in this order. heads() has no device column and selects '' in its place
  // to keep the positions.
  std::string record_json(Stmt& s, bool with_device) {
    // columns: seq, file, version, kind, manifest_key, device, first_seq
    std::string o = "{\"seq\":" + std::to_string(s.u64(0)) + ",\"file\":" + quote(s.text(1)) +
                    ",\"version\":" + std::to_string(s.u64(2)) + ",\"kind\":" + quote(s.text(3));
    // Tombstones published through the route have no manifest, and the field is then left out
    // instead of sent empty.
    if (!s.text(4).empty()) o += ",\"manifest_key\":" + quote(s.text(4));
    if (with_device) o += ",\"device\":" + quote(s.text(5));
    return o + ",\"first_seq\":" + std::to_string(s.u64(6)) + "}";
  }

  // The switch of a drive that applies to this page, consuming one use.
  static std::optional<PageSwitch> take_switch(std::map<std::string, PageSwitch>& switches,
                                               const std::string& drive) {
    auto it = switches.find(drive);
    if (it == switches.end()) return std::nullopt;
    PageSwitch copy = it->second;
    // The count goes down after the copy is made, so a switch set with times at 1, or at 0,
    // applies to one page.
    if (--it->second.times <= 0) switches.erase(it);
    return copy;
  }

  void changes(const std::string& drive, const httplib::Request& req, httplib::Response& res) {
    // The default page size, which also holds when the parameter is absent or cannot be parsed.
    uint64_t limit = 1000;
    if (auto l = gateway::parse_u64(req.get_param_value("limit"))) limit = *l;
    uint64_t after = 0;
    uint64_t until = top(drive);
    uint64_t inc = incarnation(drive);
    // Without a cursor the feed is read from its start, and the floor is not consulted.
    if (req.has_param("cursor")) {
      std::string c = req.get_param_value("cursor");
      uint64_t ci = 0, cs = 0;
      // Text of another form and a cursor from another incarnation both get 410, which tells the
      // client that this cursor cannot be continued.
      if (sscanf(c.c_str(), "v1.%lu.%lu", &ci, &cs) != 2 || ci != inc) return reply(res, 410, "{}");
      Stmt f(db, "SELECT floor FROM drives WHERE drive = ?1");
      f.bind(1, drive);
      // A cursor exactly at the floor is accepted and one below it is refused. With floor 5 and
      // top 9, the seqs 5 to 9 pass, while 4 and 10 get 410.
      if ((f.step() && cs < f.u64(0)) || cs > top(drive)) return reply(res, 410, "{}");
      after = cs;
      // Replays rows the client already has. With the cursor at 10 and back at 3, after becomes 7
      // and the page holds 8, 9 and 10, so the returned cursor stands at 10 again. A request
      // refused above does not use up the switch.
      if (auto st = take_switch(stale, drive)) {
        until = cs;
        // The test keeps the unsigned subtraction from wrapping when back reaches past the start
        // of the feed.
        after = cs > st->back ? cs - st->back : 0;
      }
    }
    // Unlike the stale switch, this one also applies to a page asked without a cursor. It is used
    // up even when none of the skipped seqs falls on the page.
    const std::set<uint64_t> skipped = [&] {
      auto g = take_switch(gapped, drive);
      return g ? g->skipped : std::set<uint64_t>{};
    }();
    Stmt s(db, "SELECT seq, file, version, kind, manifest_key, device, first_seq FROM feed "
               "WHERE drive = ?1 AND seq > ?2 AND seq <= ?3 ORDER BY seq LIMIT ?4");
    s.bind(1, drive).bind(2, after).bind(3, until).bind(4, limit);
    std::string items;
    // Starts at after, so a page without rows returns the position it was asked from.
    uint64_t last = after;
    while (s.step()) {
      // Moves on before the skip test, so the returned cursor passes over the gap. With 5 skipped,
      // a page over 4 to 6 shows 4 and 6 and ends at cursor 6, and following the cursors will not
      // bring 5 back.
      last = s.u64(0);
      if (skipped.contains(last)) continue;
      if (!items.empty()) items += ",";
      items += record_json(s, true);
    }
    // Compared with the drive's top and not with until, so a stale page still says that more
    // follows when the feed goes on past the cursor.
    const bool more = last < top(drive);
    reply(res, 200, "{\"changes\":[" + items + "],\"cursor\":" + quote(cursor(drive, last)) +
                        ",\"more\":" + (more ? "true" : "false") + "}");
  }

  void heads(const std::string& drive, const httplib::Request& req, httplib::Response& res) {
    uint64_t limit = 1000;
    if (auto l = gateway::parse_u64(req.get_param_value("limit"))) limit = *l;
    // An empty string sorts before any file name that is not empty, so a walk without the
    // parameter starts at the first file.
    std::string after = req.has_param("after") ? req.get_param_value("after") : "";
    Stmt s(db, "SELECT seq, file, version, kind, manifest_key, '', first_seq FROM heads "
               "WHERE drive = ?1 AND file > ?2 ORDER BY file LIMIT ?3");
    // Asks for one row beyond the page. That row is not sent: its presence alone proves that
    // another page follows. With limit 2 and three files, two are sent and "next" names the
    // second.
    s.bind(1, drive).bind(2, after).bind(3, limit + 1);
    std::string items, last;
    uint64_t n = 0;
    bool more = false;
    while (s.step()) {
      if (n == limit) {
        more = true;
        break;
      }
      if (n++) items += ",";
      items += record_json(s, false);
      // The last file sent becomes "next", and the following request returns it as "after". The
      // query compares with >, so the file is not sent twice.
      last = s.text(1);
    }
    // The cursor at the drive's present top, from which changes() can carry on after the walk. It
    // is worked out anew for each page.
    std::string body = "{\"heads\":[" + items + "],\"as_of\":" + quote(cursor(drive, top(drive)));
    if (more) body += ",\"next\":" + quote(last);
    reply(res, 200, body + "}");
  }

  void walked(const std::string& drive, const std::string& device, const httplib::Request& req,
              httplib::Response& res) {
    uint64_t inc = incarnation(drive);
    auto asked = u64_field(req.body, "incarnation");
    // A walk counts for the incarnation it was made in. A request with an old number, or with
    // none, is told the current one and nothing is recorded. Reporting the same walk twice leaves
    // one row.
    if (asked && *asked == inc) {
      Stmt(db, "INSERT OR IGNORE INTO walks VALUES (?1, ?2, ?3)").bind(1, drive).bind(2, device).bind(3, inc).run();
      return reply(res, 200, R"({"result":"recorded"})");
    }
    reply(res, 409, "{\"result\":\"fenced\",\"incarnation\":" + std::to_string(inc) + "}");
  }

  // Promotes a pack as the gateway does: the committed key ("c") gets the bytes of the device's
  // workspace copy ("w") when it has none yet. Without a store there is nothing to copy; answers
  // why the copy failed, or "". A pack is named in full or relative to the drive's prefix.
  std::string promote_in_store(const std::string& drive, const std::string& named) {
    // Publications and promotions without a store thus succeed as far as copying is concerned.
    if (!store) return "";
    const std::string prefix = "d/" + drive + "/";
    const std::string pack = named.starts_with(prefix) ? named : prefix + named;
    // The key is taken apart from its end. In "d/x/c/dev/p/q", p is the slash before "p", segment
    // the slash before "dev" and kind_at the position of "c". Replacing that "c" with "w" gives
    // the workspace key "d/x/w/dev/p/q".
    const size_t p = pack.rfind("/p/");
    // The test for 0 guards the p - 1 below, which would wrap to the largest size_t. The same
    // holds for segment in the next test.
    if (p == std::string::npos || p == 0) return "";
    const size_t segment = pack.rfind('/', p - 1);
    if (segment == std::string::npos || segment == 0) return "";
    const size_t kind = pack.rfind('/', segment - 1);
    const size_t kind_at = kind == std::string::npos ? 0 : kind + 1;
    // A key whose part before the device is not exactly "c" has no workspace twin, so it is left
    // alone and counts as no failure.
    if (pack.compare(kind_at, segment - kind_at, "c") != 0) return "";
    const std::string workspace = pack.substr(0, kind_at) + "w" + pack.substr(segment);
    auto committed = store->head_len(pack);
    // An object already at the committed key is not written again, so promoting a pack twice costs
    // one lookup and changes nothing.
    if (committed.ok() && *committed) return "";
    auto len = store->head_len(workspace);
    if (!len.ok() || !*len) return "";  // nothing staged: the pack is another device's, or missing
    // The length just looked up is passed on with the read, so the order of head_len and get
    // matters here.
    auto got = store->get(workspace, **len);
    if (!got.ok()) return got.error().text();
    auto put = store->put_with(pack, got->bytes, s3::send_limit_for(got->bytes.size()), std::nullopt, nullptr);
    return put.ok() ? "" : put.error().text();
  }

  void promotions(const std::string& drive, const httplib::Request& req, httplib::Response& res) {
    auto packs = string_array(req.body, "packs");
    if (!packs) return reply(res, 400, R"({"error":"no packs"})");
    std::string missing, deferred;
    uint64_t defer = defer_next;
    // Reset before the loop, so what a short request does not use is not carried over to the next
    // one.
    defer_next = 0;
    for (size_t i = 0; i < packs->size(); i++) {
      const std::string& p = (*packs)[i];
      Stmt m(db, "SELECT 1 FROM missing_packs WHERE drive = ?1 AND pack = ?2");
      m.bind(1, drive).bind(2, p);
      // A missing mark goes before deferral, but the pack still takes up its place in the count.
      // With two to defer and the first pack missing, just the second is deferred.
      if (m.step()) {
        missing += (missing.empty() ? "" : ",") + quote(p);
      } else if (i < defer) {
        deferred += (deferred.empty() ? "" : ",") + quote(p);
      } else {
        const std::string failed = promote_in_store(drive, p);
        // Ends the whole request at the first copy that fails. Packs handled earlier in the loop
        // stay recorded as promoted, so asking again goes on from there.
        if (!failed.empty()) return reply(res, 503, "{\"error\":" + quote("the pack could not be promoted: " + failed) + "}");
        // Records the pack's name as the request spelled it. publications() looks for the same
        // text, so a pack must be named the same way in both requests, in full or relative.
        Stmt(db, "INSERT OR IGNORE INTO promoted VALUES (?1, ?2)").bind(1, drive).bind(2, p).run();
      }
    }
    reply(res, 200, "{\"missing\":[" + missing + "],\"deferred\":[" + deferred + "]}");
  }

  // Uses up one forced answer and clears the setting with the last one, so later publications are
  // judged normally.
  std::optional<Forced> take_forced() {
    if (!forced || forced_times == 0) return std::nullopt;
    Forced f = *forced;
    if (--forced_times == 0) forced.reset();
    return f;
  }

  static std::string published_body(uint64_t version, const std::string& key, bool replayed) {
    std::string body = "{\"result\":\"published\",\"version\":" + std::to_string(version);
    if (!key.empty()) body += ",\"manifest_key\":" + quote(key);
    if (replayed) body += ",\"replayed\":true";
    return body + "}";
  }

  // The sealed manifest of a live publication, its bytes read from the request or from the
  // workspace where the publisher staged it; the reply to give instead when it cannot be had.
  struct Manifest {
    // The lowercase or uppercase form matters: the digest is compared as text with a computed hash
    // and becomes the last part of the manifest's key.
    std::string digest;
    // Stays empty when the request names a digest and there is no store to read the bytes from.
    std::vector<uint8_t> bytes;
  };
  std::optional<Manifest> manifest_of(const std::string& drive, const std::string& device, const std::string& body,
                                      httplib::Response& res) {
    // A digest in the request is tried before inline bytes. When both are present the inline
    // manifest is not looked at.
    if (auto sha = string_field(body, "manifest_sha256")) {
      Manifest m{*sha, {}};
      // With no store the digest is taken as given. publications() stores nothing in that case, so
      // the empty bytes are not used.
      if (!store) return m;
      const std::string staged = workspace_prefix(drive, device) + "m/" + *sha;
      auto there = store->head_len(staged);
      if (!there.ok() || !*there) {
        reply(res, 422, "{\"error\":" + quote("no staged manifest at " + staged) + "}");
        return std::nullopt;
      }
      auto got = store->get(staged, **there);
      // The bytes must hash to the name they were staged under, since that name goes into the
      // committed key and from there into the feed.
      if (!got.ok() || sha256_hex(got->bytes) != *sha) {
        reply(res, 422, "{\"error\":" + quote("the staged manifest at " + staged + " does not hash to its name") + "}");
        return std::nullopt;
      }
      m.bytes = std::move(got->bytes);
      return m;
    }
    auto inline_text = string_field(body, "manifest");
    // A field that is absent and text that cannot be decoded both end as nullopt and get the same
    // 400.
    auto bytes = inline_text ? base64url_decode(*inline_text) : std::nullopt;
    if (!bytes) {
      reply(res, 400, R"({"error":"a live publication carries no readable manifest"})");
      return std::nullopt;
    }
    // The hash has to be taken before the bytes are moved out. Braces guarantee that order,
    // because their elements are evaluated from left to right.
    return Manifest{sha256_hex(*bytes), std::move(*bytes)};
  }

  void publications(const std::string& drive, const std::string& device,
                    const httplib::Request& req, httplib::Response& res) {
    // The checks run in a fixed order: form, repeated operation, forced answer, incarnation,
    // missing packs, promotion, expected version. The first that fails decides the reply, so
    // moving one changes what clients see when several apply.
    const std::string& b = req.body;
    auto file = string_field(b, "file_key");
    auto op = string_field(b, "op_id");
    auto expected = u64_field(b, "expected_version");
    auto inc = u64_field(b, "incarnation");
    auto kind = string_field(b, "kind");
    auto packs = string_array(b, "packs");
    // An empty list of packs is accepted, but the field itself must be there, for a tombstone too.
    // Whether a live publication has a manifest is looked at later, in manifest_of().
    if (!file || !op || !expected || !inc || !kind || !packs || (*kind != "live" && *kind != "tombstone")) {
      return reply(res, 400, R"({"error":"malformed publication"})");
    }
    const bool tombstone = *kind == "tombstone";
    {
      // A client that lost the answer can send the same op_id again and gets the version it was
      // given the first time, with "replayed". This comes before the incarnation and version
      // checks, which the repeat could otherwise fail because of its own first success.
      Stmt s(db, "SELECT version, manifest_key FROM ops WHERE drive = ?1 AND op_id = ?2");
      s.bind(1, drive).bind(2, *op);
      if (s.step()) return reply(res, 200, published_body(s.u64(0), s.text(1), true));
    }
    // Taken after the two returns above, so malformed and repeated publications do not use up a
    // forced answer.
    const std::optional<Forced> force = take_forced();
    if (force == Forced::Missing) {
      std::string all;
      for (const auto& p : *packs) all += (all.empty() ? "" : ",") + quote(p);
      return reply(res, 422, "{\"missing\":[" + all + "]}");
    }
    if (force == Forced::Promote) {
      // Forgets the promotions of these packs, so the client has to ask for them again before they
      // count as promoted.
      for (const auto& p : *packs) {
        Stmt(db, "DELETE FROM promoted WHERE drive = ?1 AND pack = ?2").bind(1, drive).bind(2, p).run();
      }
      return reply(res, 503, R"({"reason":"promote"})");
    }
    // Raises the incarnation and lets the ordinary check below refuse the request. A publication
    // carrying 3 on a drive at 3 finds it at 4 and gets 409 with 4. The change stays, so older
    // cursors stop working as well.
    if (force == Forced::Fenced) {
      const uint64_t next = incarnation(drive) + 1;
      Stmt(db, "UPDATE drives SET incarnation = ?2 WHERE drive = ?1").bind(1, drive).bind(2, next).run();
    }
    // Publishes a real rival version first, so the ordinary version check below finds the
    // conflict. A request expecting 2 on a file at 2 finds it at 3 and is answered with 3. The
    // rival stays in the feed and in heads for other readers to meet.
    if (force == Forced::Conflict) {
      // Building the text from the op_id gives each operation's rival a manifest key of its own.
      const std::string rival = "rival of " + *op;
      const std::string rival_key = "d/" + drive + "/c/" + kRivalDevice + "/m/" +
                                    sha256_hex(std::span(reinterpret_cast<const uint8_t*>(rival.data()), rival.size()));
      publish(drive, kRivalDevice, *file, false, rival_key);
    }
    uint64_t current_inc = incarnation(drive);
    if (*inc != current_inc) {
      return reply(res, 409, "{\"result\":\"fenced\",\"incarnation\":" + std::to_string(current_inc) + "}");
    }
    std::string missing;
    uint64_t unpromoted = 0;
    for (const auto& p : *packs) {
      Stmt m(db, "SELECT 1 FROM missing_packs WHERE drive = ?1 AND pack = ?2");
      m.bind(1, drive).bind(2, p);
      if (m.step()) missing += (missing.empty() ? "" : ",") + quote(p);
      Stmt pr(db, "SELECT 1 FROM promoted WHERE drive = ?1 AND pack = ?2");
      pr.bind(1, drive).bind(2, p);
      if (!pr.step()) unpromoted++;
    }
    if (!missing.empty()) return reply(res, 422, "{\"missing\":[" + missing + "]}");
    // Up to 512 packs the publication copies them itself further down. Above that, a single pack
    // without a promotion record is enough for a refusal: 513 packs with one unrecorded get 503.
    if (opt.require_promotion && packs->size() > 512 && unpromoted > 0) {
      return reply(res, 503, R"({"reason":"promote"})");
    }
    // Zero stands for a file without a head, so the first version of a file is published with
    // expected_version 0. A deleted file keeps its head, and bringing it back must name the
    // tombstone's version.
    uint64_t current = 0;
    {
      Stmt s(db, "SELECT version FROM heads WHERE drive = ?1 AND file = ?2");
      s.bind(1, drive).bind(2, *file);
      if (s.step()) current = s.u64(0);
    }
    if (*expected != current) {
      return reply(res, 409, "{\"result\":\"conflict\",\"version\":" + std::to_string(current) + "}");
    }
    // Stays empty for a tombstone, and published_body() then leaves the field out.
    std::string key;
    if (!tombstone) {
      // Packs go before the manifest, and both before the feed row, so a copy that fails ends the
      // request with no version published. Copies already made stay, and a retry finds them in
      // place.
      for (const auto& p : *packs) {
        const std::string failed = promote_in_store(drive, p);
        if (!failed.empty()) return reply(res, 503, "{\"error\":" + quote("the pack could not be promoted: " + failed) + "}");
      }
      auto manifest = manifest_of(drive, device, b, res);
      // manifest_of() has already written the reply in this case.
      if (!manifest) return;
      // The manifest is named by its digest under the device's committed part of the drive, so
      // publishing the same bytes again leads to the same key.
      key = "d/" + drive + "/c/" + device + "/m/" + manifest->digest;
      if (store) {
        auto put = store->put_with(key, manifest->bytes, s3::send_limit_for(manifest->bytes.size()), std::nullopt,
                                   nullptr);
        if (!put.ok()) {
          return reply(res, 503, "{\"error\":" + quote("the manifest could not be stored: " + put.error().text()) + "}");
        }
      }
    }
    uint64_t version = publish(drive, device, *file, tombstone, key);
    // Remembered after publish() has succeeded, so refused attempts leave no record and their
    // op_id can be used again. top() now gives the seq of the version just published, by which
    // restore() decides which operations to forget.
    Stmt(db, "INSERT INTO ops VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, *op).bind(2, drive).bind(3, version).bind(4, key).bind(5, top(drive)).run();
    // The version is new and really published. Just the answer pretends to be a repeat, with
    // status 200 and "replayed".
    const bool replayed = force == Forced::Replayed;
    reply(res, replayed ? 200 : 201, published_body(version, key, replayed));
  }

  // Lists what add_reference() has put in. Publishing does not add to this table.
  void references(const std::string& drive, const httplib::Request& req, httplib::Response& res) {
    Stmt s(db, "SELECT file_key, version, manifest_key FROM refs WHERE drive = ?1 AND pack = ?2");
    s.bind(1, drive).bind(2, req.get_param_value("pack"));
    std::string items;
    while (s.step()) {
      items += (items.empty() ? "" : ",") + std::string("{\"file_key\":") + quote(s.text(0)) +
               ",\"version\":" + std::to_string(s.u64(1)) + ",\"manifest_key\":" + quote(s.text(2)) + "}";
    }
    reply(res, 200, "{\"versions\":[" + items + "]}");
  }

  void compactions(const std::string& drive, const httplib::Request& req, httplib::Response& res) {
    auto old_pack = string_field(req.body, "old");
    auto new_pack = string_field(req.body, "new");
    auto ranges = gateway::u64_array(req.body, "ranges");
    if (!old_pack || !new_pack || !ranges) return reply(res, 400, R"({"error":"malformed"})");
    // The numbers are kept as bare text, so [0,10,40] is stored as "0,10,40". relocations() puts
    // the brackets back around it.
    std::string flat;
    for (uint64_t v : *ranges) flat += (flat.empty() ? "" : ",") + std::to_string(v);
    // Records the switch and does nothing else: neither the heads nor any stored object is
    // changed.
    Stmt(db, "INSERT INTO relocations VALUES (?1, ?2, ?3, ?4)")
        .bind(1, drive).bind(2, *old_pack).bind(3, *new_pack).bind(4, flat).run();
    reply(res, 200, R"({"outcome":"switched"})");
  }

  void relocations(const std::string& drive, const httplib::Request& req, httplib::Response& res) {
    std::string items;
    // The pack parameter may be given several times, and each is looked up in turn. A pack that
    // was not relocated adds nothing to the answer.
    size_t n = req.get_param_value_count("pack");
    for (size_t i = 0; i < n; i++) {
      Stmt s(db, "SELECT old, new, ranges FROM relocations WHERE drive = ?1 AND old = ?2");
      s.bind(1, drive).bind(2, req.get_param_value("pack", i));
      while (s.step()) {
        items += (items.empty() ? "" : ",") + std::string("{\"old\":") + quote(s.text(0)) +
                 ",\"new\":" + quote(s.text(1)) + ",\"ranges\":[" + s.text(2) + "]}";
      }
    }
    reply(res, 200, "{\"relocations\":[" + items + "]}");
  }

  void presence(const std::string& drive, const std::string& device, const httplib::Request& req,
                httplib::Response& res) {
    // The request states everything the device holds, so its former rows go first. A body without
    // "files" clears them. Rows do not expire with time and stay until the device reports again.
    Stmt(db, "DELETE FROM presence WHERE drive = ?1 AND device = ?2").bind(1, drive).bind(2, device).run();
    if (auto files = objects_in(req.body, "files")) {
      for (const auto& f : *files) {
        Stmt(db, "INSERT INTO presence VALUES (?1, ?2, ?3, ?4)")
            .bind(1, drive).bind(2, device).bind(3, string_field(f, "file").value_or(""))
            .bind(4, u64_field(f, "since").value_or(0)).run();
      }
    }
    // The device's own rows are left out, which is why "mine" can be written as false for all of
    // them.
    Stmt s(db, "SELECT file, device, since FROM presence WHERE drive = ?1 AND device <> ?2");
    s.bind(1, drive).bind(2, device);
    std::string holds;
    while (s.step()) {
      holds += (holds.empty() ? "" : ",") + std::string("{\"file\":") + quote(s.text(0)) +
               ",\"device\":" + quote(s.text(1)) + ",\"since\":" + std::to_string(s.u64(2)) +
               ",\"state\":\"live\",\"mine\":false}";
    }
    reply(res, 200, "{\"holds\":[" + holds + "],\"feed\":{\"inc\":" +
                        std::to_string(incarnation(drive)) + ",\"top\":" + std::to_string(top(drive)) + "}}");
  }
};

std::unique_ptr<Standin> Standin::start_in(const std::string& folder, std::string* why) {
  Options options;
  options.db_path = folder + "/standin.db";
  return start(std::move(options), why);
}

// Answers null on failure and puts the reason into *why, which must not be null. The half-built
// object is destroyed on the way out, and Impl's destructor copes with a database or a thread that
// is not there.
std::unique_ptr<Standin> Standin::start(Options options, std::string* why) {
  std::unique_ptr<Standin> s(new Standin());
  s->impl_ = std::make_unique<Impl>();
  // The handlers below keep this reference. It stays good after the return because Impl lives on
  // the heap, and moving the unique_ptr does not move it.
  Impl& im = *s->impl_;
  im.opt = std::move(options);
  if (!im.opt.store_endpoint.empty()) {
    im.store.emplace(host_of(im.opt.store_endpoint), im.opt.bucket, "standin", "standin-secret");
  }
  if (sqlite3_open(im.opt.db_path.c_str(), &im.db) != SQLITE_OK) {
    *why = "cannot open " + im.opt.db_path + ": " + (im.db ? sqlite3_errmsg(im.db) : "no memory");
    return nullptr;
  }
  char* err = nullptr;
  if (sqlite3_exec(im.db, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
    *why = std::string("schema: ") + (err ? err : "?");
    // sqlite3_exec allocates the message, so it must go back through sqlite3_free once it has been
    // copied into *why.
    sqlite3_free(err);
    return nullptr;
  }
  // The one capture group is the drive's name, which route() reads as matches[1].
  const std::string d = R"(/v1/drives/([^/]+)/)";
  auto& srv = im.server;
  // A request under a Hang or Delay fault holds its thread all that time. With 16 threads the
  // others are still served. The server takes ownership of the pool.
  srv.new_task_queue = [] { return new httplib::ThreadPool(16); };
  srv.Post(d + "credentials", [&im](const httplib::Request& q, httplib::Response& r) {
    im.route("credentials", q, r, [&](const std::string& drive, const std::string& device, auto&, auto& res) {
      im.credentials(drive, device, res);
    });
  });
  // Registers a handler that takes the drive but not the device. name and member are captured by
  // value because they are gone by the time a request arrives. The name is both the end of the
  // path and the key for faults and the log.
  auto get = [&](const std::string& name, auto member) {
    srv.Get(d + name, [&im, name, member](const httplib::Request& q, httplib::Response& r) {
      im.route(name, q, r, [&](const std::string& drive, const std::string&, auto& req, auto& res) {
        (im.*member)(drive, req, res);
      });
    });
  };
  get("changes", &Impl::changes);
  get("heads", &Impl::heads);
  get("references", &Impl::references);
  get("relocations", &Impl::relocations);
  auto post = [&](const std::string& name, auto member) {
    srv.Post(d + name, [&im, name, member](const httplib::Request& q, httplib::Response& r) {
      im.route(name, q, r, [&](const std::string& drive, const std::string&, auto& req, auto& res) {
        (im.*member)(drive, req, res);
      });
    });
  };
  post("promotions", &Impl::promotions);
  post("compactions", &Impl::compactions);
  // Like post, but hands on the device as well, for routes that write under it or answer
  // differently for it.
  auto post_dev = [&](const std::string& name, auto member) {
    srv.Post(d + name, [&im, name, member](const httplib::Request& q, httplib::Response& r) {
      im.route(name, q, r, [&](const std::string& drive, const std::string& dev, auto& req, auto& res) {
        (im.*member)(drive, dev, req, res);
      });
    });
  };
  post_dev("publications", &Impl::publications);
  post_dev("presence", &Impl::presence);
  post_dev("walked", &Impl::walked);
  // The app side's routes: each one's name is its path after "/v1/", identifiers as "{id}".
  struct AppRoute {
    const char* method;
    const char* name;
    bool takes_token;
  };
  static const AppRoute kAppRoutes[] = {
      {"GET", "auth/config", false},
      {"POST", "auth/exchange", false},
      {"GET", "me", true},
      {"GET", "devices", true},
      {"POST", "devices", true},
      {"POST", "devices/{id}/challenge", true},
      {"POST", "devices/{id}/sessions", true},
      {"GET", "devices/{id}/standing", true},
      {"POST", "devices/{id}/withdraw", true},
      {"POST", "devices/{id}/approve", true},
      {"POST", "devices/{id}/decline", true},
      {"POST", "devices/{id}/sign-out", true},
      {"POST", "devices/{id}/revoke", true},
      {"POST", "devices/{id}/rename", true},
      {"GET", "orgs", true},
      {"POST", "orgs", true},
      {"GET", "orgs/{id}/pending-devices", true},
      {"POST", "orgs/{id}/invites", true},
      {"GET", "orgs/{id}/drives", true},
      {"POST", "orgs/{id}/drives", true},
      {"GET", "orgs/{id}/guest-mac-limit", true},
      {"PUT", "orgs/{id}/guest-mac-limit", true},
      {"GET", "orgs/{id}/people", true},
      {"PATCH", "orgs/{id}/people/{identity}", true},
      {"POST", "orgs/{id}/people/{identity}/suspend", true},
      {"POST", "orgs/{id}/people/{identity}/unsuspend", true},
      {"POST", "orgs/{id}/members/{identity}/revoke", true},
      {"PATCH", "drives/{id}", true},
      {"GET", "drives/{id}/key", true},
      {"POST", "drives/{id}/key", true},
      {"GET", "drives/{id}/people", true},
      {"POST", "drives/{id}/people", true},
      {"PATCH", "drives/{id}/people/{identity}", true},
      {"DELETE", "drives/{id}/people/{identity}", true},
      {"PUT", "drives/{id}/who-can-open", true},
  };
  for (const AppRoute& r : kAppRoutes) {
    std::string pattern = std::string("/v1/") + r.name;
    // Turns the name into a pattern: "orgs/{id}/people/{identity}" becomes
    // "/v1/orgs/([^/]+)/people/([^/]+)". Each hole becomes one capture group, and app_route()
    // passes the captures on in path order. The unchanged name stays the key for faults, the log
    // and AppSide.
    for (const std::string hole : {"{id}", "{identity}"}) {
      for (size_t at; (at = pattern.find(hole)) != std::string::npos;) pattern.replace(at, hole.size(), "([^/]+)");
    }
    auto handler = [&im, name = std::string(r.name), token = r.takes_token](const httplib::Request& q,
                                                                            httplib::Response& a) {
      im.app_route(name, token, q, a);
    };
    const std::string method = r.method;
    if (method == "GET") srv.Get(pattern, handler);
    if (method == "POST") srv.Post(pattern, handler);
    if (method == "PUT") srv.Put(pattern, handler);
    if (method == "PATCH") srv.Patch(pattern, handler);
    if (method == "DELETE") srv.Delete(pattern, handler);
  }
  if (im.opt.pages) serve_browser_pages(srv, *s, *im.opt.pages);
  // Answers go out whole at once: a reply written in pieces would otherwise wait on the client's
  // delayed acknowledgement, 40 ms a request on loopback. Accepted sockets inherit the option.
  srv.set_socket_options([](socket_t sock) {
    // Setting a callback replaces the library's own, so its defaults have to be applied by hand
    // here.
    httplib::default_socket_options(sock);
    int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  });
  // Each connection carries one answer and is closed after it ("Connection: close"). A connection
  // kept alive holds a server thread until the client lets it go or five idle seconds pass, and the
  // clients under test keep theirs for the life of the process, so every stand-in that had served
  // one took five seconds to stop: most of the time of the tests that start a stand-in each.
  srv.set_keep_alive_max_count(1);
  im.port = srv.bind_to_any_port(im.opt.host);
  if (im.port <= 0) {
    *why = "cannot bind a port on " + im.opt.host;
    return nullptr;
  }
  // listen_after_bind blocks until stop() is called, so it needs a thread of its own, which the
  // destructor joins.
  im.thread = std::thread([&srv] { srv.listen_after_bind(); });
  // A stop() issued before the server runs would be lost and leave it listening forever.
  for (int i = 0; i < 5000 && !srv.is_running(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return s;
}

// Written here because destroying the unique_ptr needs the full definition of Impl, which this
// source has and the header's users do not.
Standin::~Standin() = default;
int Standin::port() const { return impl_->port; }
std::string Standin::base() const { return "http://" + impl_->opt.host + ":" + std::to_string(impl_->port); }

// Header names compare without regard to case, as HTTP asks. The first match wins when a header
// was sent more than once.
std::optional<std::string> Logged::header(const std::string& name) const {
  auto same = [&](const std::string& other) {
    return std::ranges::equal(name, other, [](char a, char b) {
      // tolower is undefined for negative values, which a plain char can hold, hence the casts.
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  for (const auto& [n, v] : headers) {
    if (same(n)) return v;
  }
  return std::nullopt;
}

// The name is the one used at registration, such as "changes" or "devices/{id}/approve", with the
// holes left as written. A fault already set for that route is replaced, its remaining count
// included.
void Standin::set_fault(const std::string& route, Fault fault) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults[route] = std::move(fault);
}
// A request already hanging or delayed works from its own copy of the fault and is not released by
// this.
void Standin::clear_faults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.clear();
}
// An empty name selects the whole log. The entries are copied under the lock and in order of
// arrival, so the caller can read them while requests go on.
std::vector<Logged> Standin::requests(const std::string& route) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<Logged> out;
  for (const auto& l : impl_->log) {
    if (route.empty() || l.route == route) out.push_back(l);
  }
  return out;
}
void Standin::forget_requests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->log.clear();
}
// Changes the number alone: feed, heads and top stay. Cursors and publications that carry another
// number are refused from then on.
void Standin::set_incarnation(const std::string& drive, uint64_t incarnation) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->ensure_drive(drive);
  Stmt(impl_->db, "UPDATE drives SET incarnation = ?2 WHERE drive = ?1").bind(1, drive).bind(2, incarnation).run();
}
// Deletes no feed rows. It makes changes() refuse cursors below seq, as if the entries before it
// had been dropped.
void Standin::set_log_floor(const std::string& drive, uint64_t seq) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->ensure_drive(drive);
  Stmt(impl_->db, "UPDATE drives SET floor = ?2 WHERE drive = ?1").bind(1, drive).bind(2, seq).run();
}
// The pack is matched by its exact text, in promotions as well as in publications. The mark is not
// used up by a request.
void Standin::mark_missing(const std::string& drive, const std::string& pack) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Stmt(impl_->db, "INSERT OR IGNORE INTO missing_packs VALUES (?1, ?2)").bind(1, drive).bind(2, pack).run();
}
void Standin::defer_next_promotion(uint64_t count) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->defer_next = count;
}
void Standin::add_reference(const std::string& drive, const std::string& pack,
                            const std::string& file_key, uint64_t version,
                            const std::string& manifest_key) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Stmt(impl_->db, "INSERT INTO refs VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(1, drive).bind(2, pack).bind(3, file_key).bind(4, version).bind(5, manifest_key).run();
}
// The ranges must be the inside of a JSON array without its brackets, such as "0,10,40", because
// relocations() puts the text between brackets unchanged.
void Standin::add_relocation(const std::string& drive, const std::string& old_pack,
                             const std::string& new_pack, const std::string& ranges_json) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Stmt(impl_->db, "INSERT INTO relocations VALUES (?1, ?2, ?3, ?4)")
      .bind(1, drive).bind(2, old_pack).bind(3, new_pack).bind(4, ranges_json).run();
}
// Goes straight to publish(), past the version, incarnation and pack checks of the route. A client
// that still expects the former version will meet a conflict on its next publication of the file.
uint64_t Standin::publish_as(const std::string& drive, const std::string& device,
                             const std::string& file, bool tombstone,
                             const std::string& manifest_key) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->publish(drive, device, file, tombstone, manifest_key);
}
// Takes the drive back to its state at seq. With top 10 and seq 6, the rows 7 to 10 go and the
// next publication gets seq 7 again. Because seqs are used twice, the incarnation has to rise, or
// old cursors would silently point at other changes.
uint64_t Standin::restore(const std::string& drive, uint64_t seq) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& im = *impl_;
  const uint64_t next = im.incarnation(drive) + 1;
  // A seq beyond the top is brought down to it, so a restore cannot move top forward over seqs
  // that have no rows.
  seq = std::min(seq, im.top(drive));
  Stmt(im.db, "DELETE FROM feed WHERE drive = ?1 AND seq > ?2").bind(1, drive).bind(2, seq).run();
  // An operation whose version is gone must be forgotten too. Otherwise its repeat would be
  // answered as published.
  Stmt(im.db, "DELETE FROM ops WHERE drive = ?1 AND seq > ?2").bind(1, drive).bind(2, seq).run();
  // The heads are rebuilt from the shortened feed by taking the newest remaining row of each file.
  // A file first published after seq has no row left and disappears. The trimming of the feed must
  // therefore come first.
  Stmt(im.db, "DELETE FROM heads WHERE drive = ?1").bind(1, drive).run();
  Stmt(im.db, "INSERT INTO heads SELECT drive, file, version, kind, manifest_key, seq, first_seq FROM feed "
              "WHERE drive = ?1 AND seq IN (SELECT MAX(seq) FROM feed WHERE drive = ?1 GROUP BY file)")
      .bind(1, drive).run();
  // The floor may not stay above the new top, or even a cursor at the very end would be refused:
  // floor 8 with top 6 becomes 6.
  Stmt(im.db, "UPDATE drives SET incarnation = ?2, top = ?3, floor = MIN(floor, ?3) WHERE drive = ?1")
      .bind(1, drive).bind(2, next).bind(3, seq).run();
  return next;
}
// Lists the walks of the drive's present incarnation alone, in the order they were first recorded.
// After a restore the list starts out empty.
std::vector<std::string> Standin::walks_recorded(const std::string& drive) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& im = *impl_;
  Stmt s(im.db, "SELECT device FROM walks WHERE drive = ?1 AND incarnation = ?2 ORDER BY rowid");
  s.bind(1, drive).bind(2, im.incarnation(drive));
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}
// Applies to pages asked with an accepted cursor: they start back seqs before it and end at it.
void Standin::serve_stale(const std::string& drive, uint64_t back, int times) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->stale[drive] = Impl::PageSwitch{back, {}, times};
}
// Applies to the next pages of the drive, with or without a cursor, and leaves the feed itself
// untouched, so the left-out rows show again once the switch has run out.
void Standin::serve_gapped(const std::string& drive, std::vector<uint64_t> skipped, int times) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->gapped[drive] = Impl::PageSwitch{0, {skipped.begin(), skipped.end()}, times};
}
// Lists packs recorded by the promotions route, in order and as the requests named them. Packs
// that a publication copied by itself are not recorded here.
std::vector<std::string> Standin::promoted(const std::string& drive) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Stmt s(impl_->db, "SELECT pack FROM promoted WHERE drive = ?1 ORDER BY rowid");
  s.bind(1, drive);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

void Standin::set_sign_in_config(std::optional<SignInConfig> config) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.config = std::move(config);
}
void Standin::add_person(Person person) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.add_person(std::move(person));
}
std::optional<Person> Standin::person(const std::string& identity_id) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.person(identity_id);
}
MintedCode Standin::mint_code(const std::string& identity_id, const std::string& challenge, const std::string& state) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.mint_code(identity_id, challenge, state);
}
// Needs no lock, as it reads no shared state. Both values are put in as they are, without URL
// escaping.
std::string Standin::callback_url(const std::string& code, const std::string& state) {
  return "pelkdrive://auth/callback?code=" + code + "&state=" + state;
}
std::string Standin::sign_in_token(const std::string& identity_id) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.sign_in_token(identity_id);
}
void Standin::end_token(const std::string& token, const std::string& reason) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.end_token(token, reason);
}
void Standin::add_org(const std::string& id, const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.add_org(id, name);
}
void Standin::add_member(const std::string& org, const std::string& identity_id, const std::string& role) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.add_member(org, identity_id, role);
}
std::string Standin::add_device(AppDevice device) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.add_device(std::move(device));
}
std::optional<AppDevice> Standin::app_device(const std::string& id) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.device(id);
}
std::vector<AppDevice> Standin::app_devices() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.devices();
}
void Standin::approve_device(const std::string& device, const std::string& org) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.approve(device, org);
}
void Standin::decline_device(const std::string& device, const std::string& org) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.decline(device, org);
}
void Standin::enrolment_answers_201(bool claims_approval) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.enrolment_claims_approval = claims_approval;
}
std::string Standin::open_session(const std::string& device, const std::string& org) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.open_session(device, org);
}
std::vector<AppSession> Standin::app_sessions(const std::string& device) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.sessions_of(device);
}
void Standin::add_drive(const std::string& org, const std::string& drive, const std::string& display_name,
                        const std::string& who_can_open, int layout) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.add_drive(org, drive, display_name, who_can_open, layout);
}
void Standin::add_stanza(const std::string& drive, const std::string& recipient, const std::string& stanza) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.add_stanza(drive, recipient, stanza);
}
std::optional<std::string> Standin::stanza(const std::string& drive, const std::string& recipient) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.stanza(drive, recipient);
}
void Standin::set_guest_mac_limit(const std::string& org, int64_t limit) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->app.set_guest_mac_limit(org, limit);
}
std::string Standin::grant(const std::string& drive, const std::string& identity_id, const std::string& level,
                           std::optional<std::string> expires_at) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->app.grant(drive, identity_id, level, std::move(expires_at), "");
}

// Replaces an earlier setting together with its remaining count. Publications that are well formed
// and not repeats use it up one at a time, across all drives.
void Standin::force_publications(Forced answer, int times) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->forced = answer;
  impl_->forced_times = times;
}

}  // namespace pelk::standin
