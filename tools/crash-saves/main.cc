// pelkos-crash-saves: runs pelkos-daemon as a child and kills it with SIGKILL at random moments
// while a client saves files of random sizes through its socket (staged in pieces with operation
// 20 and committed with operation 14, or committed whole). After every restart it checks, with the
// daemon serving again, that every save the daemon acknowledged reads back byte-identical, that
// the index passes SQLite's integrity check, that the boot scrub left no temporary block file, and
// that every pending staging row belongs to a session the index can revive.
//
// Several clients save at once (4 unless CLIENTS says otherwise), so that saves meet in the
// daemon's group commit when it is killed.
//
// Usage: pelkos-crash-saves DAEMON [KILLS] [SEED] [CLIENTS]. Prints one line per restart and a
// last line "N passed, M failed"; exits 1 when a check failed.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/cache/loader.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "daemon/core/stores/stores.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;

// "{target}.{pid}.{n}.tmp", the temporary of a whole-file replacement of {target} beside it.
bool is_replace_temporary_of_sibling(const std::string& name) {
  if (name.size() < 4 || name.substr(name.size() - 4) != ".tmp") return false;
  const std::string rest = name.substr(0, name.size() - 4);
  const size_t counter = rest.rfind('.');
  if (counter == std::string::npos || counter == 0) return false;
  const size_t pid = rest.rfind('.', counter - 1);
  if (pid == std::string::npos || pid == 0) return false;
  return platform::is_replace_temporary(name, rest.substr(0, pid));
}

constexpr int kItems = 24;

struct Known {
  uint64_t version = 0;
  cipher::Hash digest{};
  uint64_t size = 0;
};

struct InFlight {
  cipher::Hash digest{};
  uint64_t size = 0;
};

struct World {
  testing::TempDir home{"crash-saves"};
  std::string drives = home.join("drives");
  std::string root = drives + "/work";
  std::string stage = home.join("stage");
  platform::Places places = platform::Places::for_home(home.path());
  std::string daemon;
  pid_t pid = -1;
  std::string socket;
  cipher::Key key{};

  std::mutex lock;
  std::map<int64_t, Known> acked;                   // item -> what the daemon last acknowledged
  std::map<int64_t, std::vector<InFlight>> flying;  // saves sent and not answered
  std::atomic<uint64_t> saves{0};
  // When the running daemon was started: a temporary it writes after that is its own work in
  // flight, not one the kill left behind.
  std::filesystem::file_time_type started{};
};

// Serves the daemon again; answers what stood in the way, empty once it serves.
std::string start(World& w) {
  // No app hands a key down here, so every start opens the drive from its bare key.
  if (!testing::bare_drive_key(w.root, 'k')) return "the drive's bare key could not be written";
  w.started = std::filesystem::file_time_type::clock::now();
  std::vector<std::string> argv = {w.daemon};
  std::vector<std::string> env = {"HOME=" + w.home.path(), "PATH=/usr/bin:/bin", "PELKOS_DRIVES_DIR=" + w.drives,
                                  "PELKOS_STAGE_DIRS=" + w.stage};
  w.pid = testing::spawn_program(argv, env, w.home.path());
  if (w.pid < 0) return "the daemon could not be started";
  // Bounds a hang only: a start on a loaded machine takes seconds.
  const auto until = Clock::now() + std::chrono::seconds(300);
  while (!testing::daemon_request(w.places.daemon_socket(), 15).ok()) {
    int status = 0;
    if (::waitpid(w.pid, &status, WNOHANG) == w.pid) {
      w.pid = -1;
      return WIFSIGNALED(status) ? "the daemon ended by signal " + std::to_string(WTERMSIG(status))
                                 : "the daemon exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (Clock::now() > until) return "the daemon did not answer on its socket within 300 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto id = platform::read_file(w.root + "/id");
  if (!id.ok()) return "the drive's id cannot be read: " + id.error().text;
  w.socket = w.places.drive_socket(*id);
  return "";
}

// The daemon's log, copied where it outlives the campaign's home; answers where.
std::string keep_daemon_log(const World& w) {
  const std::string kept =
      (std::filesystem::temp_directory_path() / ("pelkos-save-crash-" + std::to_string(::getpid()) + ".log")).string();
  std::error_code ec;
  std::filesystem::copy_file(w.places.daemon_log(), kept, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? "(the daemon's log could not be kept: " + ec.message() + ")" : kept;
}

void kill_daemon(World& w) {
  if (w.pid <= 0) return;
  ::kill(w.pid, SIGKILL);
  ::waitpid(w.pid, nullptr, 0);
  w.pid = -1;
}

size_t scrubs(const World& w) {
  auto log = platform::read_file(w.places.daemon_log());
  if (!log.ok()) return 0;
  size_t n = 0;
  for (size_t at = log->find("boot scrub done"); at != std::string::npos; at = log->find("boot scrub done", at + 1)) ++n;
  return n;
}

std::vector<uint8_t> random_bytes(std::mt19937_64& rng, uint64_t size) {
  std::vector<uint8_t> out(size);
  for (uint64_t i = 0; i < size; i += 8) {
    uint64_t x = rng();
    std::memcpy(out.data() + i, &x, std::min<uint64_t>(8, size - i));
  }
  return out;
}

// One save of a random item of this client's share (item % clients == client) with random bytes;
// answers false once the daemon stopped answering. Clients never share an item, so the answers
// each client records for its items come in the order their versions were made.
bool save_once(World& w, std::mt19937_64& rng, uint64_t n, int client, int clients) {
  const int share = (kItems - client + clients - 1) / clients;
  const int64_t item = static_cast<int64_t>(client + clients * static_cast<int>(rng() % share)) + 1;
  uint64_t base = 0;
  {
    std::lock_guard hold(w.lock);
    base = w.acked[item].version;
  }
  const uint64_t sizes[] = {0, 1, 4096, 300000, 3 << 20, 17 << 20, 40 << 20};
  uint64_t size = sizes[rng() % std::size(sizes)];
  if (size > 1) size -= rng() % 1000;
  const std::vector<uint8_t> bytes = random_bytes(rng, size);
  const std::string path = w.stage + "/save-" + std::to_string(n);
  if (!platform::replace_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644)
           .ok()) {
    return false;
  }
  const cipher::Hash digest = cipher::block_hash(bytes);
  {
    std::lock_guard hold(w.lock);
    w.flying[item].push_back({digest, size});
  }
  const uint64_t session = 0x100000 + n;
  const bool staged = (rng() % 2) == 0 && size > 0;
  if (staged) {
    // The prefix in pieces, as the adapter stages a save still being written.
    uint64_t end = 0;
    for (uint64_t to : {size / 3, 2 * size / 3}) {
      wire::Bytes body;
      wire::put_u64(body, session);
      wire::put_u64(body, end);
      wire::put_u64(body, to);
      wire::put_text(body, path);
      auto r = testing::daemon_request(w.socket, 20, body);
      if (!r.ok()) return false;
      if (r->reply.kind != 0x80) break;
      wire::Body b(r->reply.body);
      end = *b.u64();
    }
  }
  wire::Bytes body;
  wire::put_u64(body, static_cast<uint64_t>(item));
  wire::put_u64(body, base);
  wire::put_text(body, path);
  wire::put_u64(body, session);
  wire::put_u8(body, staged ? 1 : 0);
  wire::put_u8(body, 4);
  wire::put_text(body, "Mac");
  auto r = testing::daemon_request(w.socket, 14, body);
  if (!r.ok()) return false;
  std::lock_guard hold(w.lock);
  auto& flying = w.flying[item];
  for (auto it = flying.begin(); it != flying.end(); ++it) {
    if (it->digest == digest) {
      flying.erase(it);
      break;
    }
  }
  if (r->reply.kind == 0x80) {
    wire::Body b(r->reply.body);
    (void)b.u64();
    (void)b.u64();
    w.acked[item] = Known{*b.u64(), digest, size};
    ++w.saves;
  }
  // Answered, taken or refused, the file is the client's again. A refused one left behind piled
  // up with every retry: on a disk near its floor every commit is refused at once, and the savers
  // filled the disk to its last byte.
  ::unlink(path.c_str());
  return true;
}

// Checks the drive with the daemon serving again; answers the failures found.
std::vector<std::string> check(World& w) {
  std::vector<std::string> failures;
  auto conn = sql::Conn::open(w.root + "/index.sqlite", SQLITE_OPEN_READONLY);
  if (!conn.ok()) return {"the index does not open: " + conn.error().message};
  // The index's generated columns call the name-key function.
  if (!names::register_name_key(conn->raw()).ok()) return {"the name-key function cannot be registered"};
  auto integrity = conn->query_text("PRAGMA integrity_check");
  if (!integrity.ok()) {
    failures.push_back("integrity_check did not run: " + integrity.error().message);
  } else if (integrity->value_or("") != "ok") {
    failures.push_back("integrity_check: " + integrity->value_or(""));
  }
  auto strays = conn->query_int(
      "SELECT count(*) FROM pending WHERE session NOT IN (SELECT session FROM staged_file)");
  if (!strays.ok() || strays->value_or(0) != 0) failures.push_back("pending rows no session can claim");

  auto stores = stores::Stores::open(w.root, w.key);
  if (!stores.ok()) return {"the stores do not open: " + stores.error().text};
  cache::Loader loader(*stores, w.key);
  std::lock_guard hold(w.lock);
  for (auto& [item, known] : w.acked) {
    auto version = conn->query_int("SELECT generation FROM files WHERE id = ?1", item);
    if (!version.ok() || !*version) {
      failures.push_back("item " + std::to_string(item) + " has no row");
      continue;
    }
    auto stmt = conn->prepare(
        "SELECT b.byte_offset, o.len, b.hash FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1 "
        "ORDER BY b.idx");
    stmt->bind(1, item);
    std::vector<uint8_t> content;
    bool readable = true;
    while (true) {
      auto row = stmt->step();
      if (!row.ok() || !*row) break;
      index::BlockRow block;
      block.file_id = item;
      block.byte_offset = static_cast<uint64_t>(stmt->int64(0));
      block.len = static_cast<uint32_t>(stmt->int64(1));
      block.hash = *stmt->hash(2);
      auto bytes = loader.read_block(block);
      if (!bytes.ok() || block.byte_offset != content.size()) {
        readable = false;
        break;
      }
      content.insert(content.end(), bytes->begin(), bytes->end());
    }
    const uint64_t now = static_cast<uint64_t>(**version);
    const cipher::Hash digest = cipher::block_hash(content);
    if (now == known.version) {
      if (!readable || digest != known.digest || content.size() != known.size) {
        failures.push_back("item " + std::to_string(item) + " does not read back as its acknowledged save");
      }
      continue;
    }
    // A save sent before the kill may have landed without its answer: then it is what reads back.
    bool landed = false;
    for (const InFlight& f : w.flying[item]) landed = landed || (readable && f.digest == digest);
    if (now > known.version && landed) {
      known = Known{now, digest, content.size()};
    } else {
      failures.push_back("item " + std::to_string(item) + " is at version " + std::to_string(now) +
                         ", not the acknowledged " + std::to_string(known.version));
    }
  }
  for (auto& [item, f] : w.flying) f.clear();

  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(w.root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& p = it->path();
    std::error_code file_ec;
    // A block write's temporary file lies beside its block in a shard folder: a sealed name and more.
    const std::string name = p.filename().string();
    const bool beside_blocks = p.parent_path().parent_path().filename() == "blocks" && name.size() > 65 && name[64] == '.';
    if (!it->is_regular_file(file_ec) ||
        (p.parent_path().filename() != "tmp" && p.extension() != ".tmp" && !beside_blocks)) {
      continue;
    }
    // A small file replaced whole (the store's marker, written at every start) leaves its
    // temporary when the kill lands between its creation and its rename; the target stays whole
    // and no scrub owns such a file, so it is no block write left half-done.
    if (p.parent_path().filename() != "tmp" && !beside_blocks && is_replace_temporary_of_sibling(name)) continue;
    const auto written = std::filesystem::last_write_time(p, file_ec);
    // Gone since the listing (a rename or removal in flight) or written by this run: not a leftover.
    if (!file_ec && written < w.started) {
      failures.push_back("a temporary file is left: " + p.string());
    }
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pelkos-crash-saves DAEMON [KILLS] [SEED] [CLIENTS]\n");
    return 2;
  }
  World w;
  w.daemon = std::filesystem::absolute(argv[1]).string();
  const int kills = argc > 2 ? std::atoi(argv[2]) : 200;
  std::mt19937_64 rng(argc > 3 && argv[3][0] != 0 ? std::strtoull(argv[3], nullptr, 10) : std::random_device{}());
  const int clients = std::clamp(argc > 4 ? std::atoi(argv[4]) : 4, 1, kItems);
  w.key.fill('k');
  std::filesystem::create_directories(w.root);
  std::filesystem::create_directories(w.stage);
  (void)platform::replace_file(w.root + "/key", std::string(32, 'k'));

  // The first start makes the index; the items the saves go to are made while it is down.
  if (const std::string why = start(w); !why.empty()) {
    return std::fprintf(stderr, "the daemon did not start: %s; its log: %s\n", why.c_str(), keep_daemon_log(w).c_str()), 1;
  }
  kill_daemon(w);
  {
    auto ix = index::Index::open(w.root + "/index.sqlite");
    if (!ix.ok()) return std::fprintf(stderr, "%s\n", ix.error().display().c_str()), 1;
    for (int i = 1; i <= kItems; ++i) {
      auto made = ix->install_map({index::Install::Path{"/f" + std::to_string(i)}}, 0, {});
      if (!made.ok()) return std::fprintf(stderr, "%s\n", made.error().display().c_str()), 1;
      w.acked[made->id] = Known{static_cast<uint64_t>(*ix->content_version(made->id)), cipher::block_hash({}), 0};
    }
  }

  int passed = 0, failed = 0;
  std::atomic<uint64_t> n{0};
  std::error_code ec;
  for (int round = 0; round < kills; ++round) {
    const size_t scrubbed = scrubs(w);
    const auto began = Clock::now();
    if (const std::string why = start(w); !why.empty()) {
      std::printf("restart %d: the daemon did not serve again: %s; its log: %s\n", round, why.c_str(),
                  keep_daemon_log(w).c_str());
      ++failed;
      break;
    }
    // Bounds a hang only: the scrub runs in the background of a start on a loaded machine.
    const auto until = Clock::now() + std::chrono::seconds(300);
    while (scrubs(w) <= scrubbed && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::vector<std::string> failures = check(w);
    if (failures.empty()) {
      ++passed;
    } else {
      ++failed;
      for (const std::string& f : failures) std::printf("restart %d: %s\n", round, f.c_str());
    }
    std::printf("restart %d: served and scrubbed in %.1f s, %llu saves acknowledged so far, %zu problem(s)\n", round,
                std::chrono::duration<double>(Clock::now() - began).count(),
                static_cast<unsigned long long>(w.saves.load()), failures.size());
    std::fflush(stdout);
    // The files of saves whose answer the kill cut off: their outcome was checked above, and kept
    // round after round they filled the disk (up to four a round, of up to 40 MiB).
    for (const auto& left : std::filesystem::directory_iterator(w.stage, ec)) {
      std::filesystem::remove(left.path(), ec);
    }
    std::vector<std::thread> savers;
    for (int c = 0; c < clients; ++c) {
      savers.emplace_back([&w, seed = rng(), &n, c, clients] {
        std::mt19937_64 local(seed);
        while (save_once(w, local, n++, c, clients)) {
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 3000));
    kill_daemon(w);
    for (std::thread& t : savers) t.join();
  }
  kill_daemon(w);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
