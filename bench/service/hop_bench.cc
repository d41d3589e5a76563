// The seconds between two computers: two built pelkos-daemons on two homes share one layout-2
// drive through the gateway stand-in over a moto store, each signed in as its own device. A small
// file (4 KiB, PELK_BENCH_HOP_BYTES) is saved on one computer and timed until the other reads the
// same bytes, PELK_BENCH_HOPS times each way (5 by default) on two roads: through the drive sockets
// (create, stage, commit as a mount saves; the reader's operation 1), and through each computer's
// mount (pelkos-smb as the login agent starts it; smbclient's put, and the reader's get). Both
// computers are in use while it runs: the bench asks each of them about the drive every 10 ms, as
// a mounted share's listings do.
//
// Each hop is cut into the legs of the road of a save, from what is seen from outside:
//   landing      the save answered on the writer (its commit, or smbclient's put);
//   upload       the writer's file owes the store nothing (operation 2's owed bytes);
//   publication  the last publication the writer sent to the gateway before the reader had the file;
//   feed         the reader's drive lists the file at its new size (its feed pass took it in);
//   fetch        the reader's read of the file answers its bytes.
// PELK_BENCH_SIGN_IN_AFTER=N starts both daemons signed out and hands each its session through
// operation 35 N seconds after it serves the drive, as the app does once the login agents started
// them; by default they sign in from their environment at start.
// Prints, for each way and road, the median and p90 of the hop and each leg's share of the median
// with the wait the leg has by design, beside the goal of 4 s. A figure, not a gate.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_ticks.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/loopback_port.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

#ifndef PELKOS_DAEMON_PATH
#error "PELKOS_DAEMON_PATH names the daemon under test"
#endif

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;
using std::chrono::duration;

constexpr const char* kDeviceA = "a1a1a1a1-0000-4000-8000-00000000000a";
constexpr const char* kDeviceB = "b1b1b1b1-0000-4000-8000-00000000000b";
constexpr const char* kOrg = "org-1";
constexpr uint8_t kOk = 0x80;
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr auto kHopBound = std::chrono::seconds(120);
constexpr double kGoalSeconds = 4.0;
// The median of the road's own waits: 1 s to the next upload round, 6 s of rounds until 5 s of
// quiet, 2 s to the publishing round, 0.5 s to the reader's presence report.
constexpr double kDesignMedianSeconds = 9.5;

// A drive whose index is still being built from the heads answers this to every request.
constexpr std::string_view kBeingBuilt = "this drive's index is being built from the drive's heads";

// One computer: a daemon on a home of its own with the drive's folder and a staging folder.
struct Computer {
  std::unique_ptr<testing::TempDir> home;
  pid_t pid = -1;
  std::string socket;  // the drive's socket, once its id is known

  std::string root() const { return home->join("drives/work"); }
  std::string stage() const { return home->join("stage"); }
  std::string log() const {
    return platform::read_file(platform::Places::for_home(home->path()).daemon_log()).value_or("") +
           platform::read_file(home->join("daemon.err")).value_or("");
  }
  ~Computer() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Starts the daemon over a home that holds the drive's folder (its key, and for B its id too),
// signed in from its environment unless the session is handed down later.
bool start(Computer& c, const std::string& device, const std::string& gateway, bool signed_in) {
  ::mkdir(c.stage().c_str(), 0700);
  std::vector<std::string> env = {"HOME=" + c.home->path(),   "PATH=/usr/bin:/bin",
                                  "PELKOS_DRIVES_DIR=" + c.home->join("drives"), "PELKOS_STAGE_DIRS=" + c.stage(),
                                  "PELKOS_BUDGET_MB=256",     "PELK_GATEWAY_URL=" + gateway};
  if (signed_in) env.insert(env.end(), {"PELK_GATEWAY_TOKEN=" + device, std::string("PELK_GATEWAY_ORG=") + kOrg});
  c.pid = testing::spawn_program({PELKOS_DAEMON_PATH}, env, c.home->path(), c.home->join("daemon.err"));
  return c.pid > 0;
}

// The drive's socket once the daemon wrote the drive's id and answers on it.
bool served(Computer& c) {
  return testing::eventually(
      [&] {
        auto id = platform::read_file(platform::join(c.root(), "id"));
        if (!id.ok()) return false;
        c.socket = platform::Places::for_home(c.home->path()).drive_socket(std::string(platform::trim_white_space(*id)));
        auto caps = testing::daemon_request(c.socket, 15);
        return caps.ok() && caps->reply.kind == kOk;
      },
      std::chrono::minutes(2));
}

// The reply body of a request answered with success, else why not.
Result<wire::Bytes, std::string> ask(const std::string& socket, uint8_t op, const wire::Bytes& body) {
  auto answer = testing::daemon_request(socket, op, body);
  if (!answer) return Err("operation " + std::to_string(op) + ": " + answer.error());
  if (answer->reply.kind != kOk) return Err("operation " + std::to_string(op) + ": " + answer->text());
  return std::move(answer->reply.body);
}

Result<wire::Metadata, std::string> metadata(const std::string& socket, uint64_t item) {
  wire::Bytes body;
  wire::put_u64(body, item);
  PELK_ASSIGN(wire::Bytes reply, ask(socket, 2, body));
  wire::Body in(reply);
  auto meta = wire::read_metadata(in);
  if (!meta) return Err("operation 2: " + meta.error().text);
  return *meta;
}

// Hands the session down to the daemon as the app does (operation 35 on the daemon's socket).
Result<void, std::string> sign_in(const Computer& c, const std::string& device) {
  wire::Bytes body;
  wire::put_text(body, kOrg);
  wire::put_text(body, device);
  PELK_ASSIGN(wire::Bytes done, ask(platform::Places::for_home(c.home->path()).daemon_socket(), 35, body));
  (void)done;
  return {};
}

// The item named `name` at the drive's top (operation 32), none while it is not there.
Result<std::optional<wire::Item>, std::string> named(const std::string& socket, const std::string& name) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_text(body, name);
  PELK_ASSIGN(wire::Bytes reply, ask(socket, 32, body));
  wire::Body in(reply);
  auto there = in.u8();
  if (!there || *there == 0) return std::optional<wire::Item>{};
  auto item = wire::read_item(in);
  if (!item) return Err("operation 32: " + item.error().text);
  return std::optional<wire::Item>(*item);
}

// A save as the mount makes one of a new file: create it at the drive's top, stage the staged copy's
// first half under a session, commit the whole of it.
Result<uint64_t, std::string> save_new(const std::string& socket, const std::string& name, const std::string& staged,
                                       uint64_t size, uint64_t session) {
  wire::Bytes create;
  wire::put_u64(create, 0);
  wire::put_u8(create, 0);
  wire::put_text(create, name);
  PELK_ASSIGN(wire::Bytes made, ask(socket, 11, create));
  wire::Body made_in(made);
  auto item = made_in.u64();
  if (!item) return Err(std::string("operation 11: a short reply"));
  PELK_ASSIGN(wire::Metadata meta, metadata(socket, *item));
  wire::Bytes stage;
  wire::put_u64(stage, session);
  wire::put_u64(stage, 0);
  wire::put_u64(stage, size / 2);
  wire::put_text(stage, staged);
  PELK_ASSIGN(wire::Bytes staged_reply, ask(socket, 20, stage));
  (void)staged_reply;
  wire::Bytes commit;
  wire::put_u64(commit, *item);
  wire::put_u64(commit, meta.content_version);
  wire::put_text(commit, staged);
  wire::put_u64(commit, session);
  wire::put_u8(commit, 1);
  wire::put_u8(commit, 0);
  wire::put_text(commit, "hop");
  PELK_ASSIGN(wire::Bytes committed, ask(socket, 14, commit));
  (void)committed;
  return *item;
}

// The instants of one hop, from the start of the save.
struct Hop {
  double landing = 0, upload = 0, publication = 0, feed = 0, fetch = 0;
  double total() const { return landing + upload + publication + feed + fetch; }
};

double seconds(Clock::duration d) { return duration<double>(d).count(); }

// How a save reaches computer A's daemon: answers the saved item's id once the save is answered.
using Saver = std::function<Result<uint64_t, std::string>(const std::string& name, const std::string& staged,
                                                          uint64_t size, int n)>;

Saver through_socket(const Computer& a) {
  return [&a](const std::string& name, const std::string& staged, uint64_t size, int n) {
    return save_new(a.socket, name, staged, size, 0x4000000ULL + static_cast<uint64_t>(n));
  };
}

// How computer B reads the file: answers its bytes.
using Reader = std::function<Result<std::string, std::string>(const std::string& name, uint64_t item)>;

Reader read_through_socket(const Computer& b) {
  return [&b](const std::string&, uint64_t item) -> Result<std::string, std::string> {
    wire::Bytes body;
    wire::put_u64(body, item);
    PELK_ASSIGN(wire::Bytes got, ask(b.socket, 1, body));
    return std::string(got.begin(), got.end());
  };
}

// pelkos-smb as the login agent starts it over one computer's daemon (its home), and smbclient's
// put onto the share it serves for the drive: the road of a save through a mount.
class Share {
 public:
  explicit Share(const Computer& c) : c_(c), port_(testing::free_loopback_port()) {
    const platform::Places places = platform::Places::for_home(c.home->path());
    pid_ = testing::spawn_program({PELKOS_SMB_PATH},
                                  {"HOME=" + c.home->path(), "PATH=/usr/bin:/bin", "PELK_SMB_PORT=" + std::to_string(port_)},
                                  c.home->path(), c.home->join("smb.err"));
    const std::string ready = "pelkDrive share: localhost:" + std::to_string(port_) + "/";
    const bool up = pid_ > 0 && testing::eventually(
                                    [&] {
                                      auto said = platform::read_file(places.adapter_log());
                                      return said.ok() && said->find(ready) != std::string::npos;
                                    },
                                    std::chrono::minutes(1));
    if (!up) {
      failure_ = "pelkos-smb did not serve: " + platform::read_file(places.adapter_log()).value_or("") +
                 platform::read_file(c.home->join("smb.err")).value_or("");
      return;
    }
    // The share of the drive: the name after its id in smb-shares (NUL-separated pairs).
    const std::string id(platform::trim_white_space(platform::read_file(platform::join(c.root(), "id")).value_or("")));
    const std::string list = platform::read_file(platform::join(places.support(), "smb-shares")).value_or("");
    std::vector<std::string> fields;
    for (size_t at = 0; at <= list.size();) {
      const size_t end = std::min(list.find('\0', at), list.size());
      fields.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
      if (fields[i] == id) share_ = fields[i + 1];
    }
    if (share_.empty()) failure_ = "smb-shares names no share for drive " + id;
    // The password goes to smbclient in a private file, never on its command line.
    const std::string password =
        platform::read_file(platform::join(platform::join(places.group(), "smb"), "pass")).value_or("");
    auth_ = c.home->join("smb.auth");
    if (auto made = platform::replace_file(auth_, "username = bench\npassword = " + password + "\n", 0600); !made.ok()) {
      failure_ = made.error().text;
    }
  }
  ~Share() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& failure() const { return failure_; }

  Saver saver() const {
    return [this](const std::string& name, const std::string& staged, uint64_t, int) -> Result<uint64_t, std::string> {
      const testing::CommandRun put = testing::run_command(
          "smbclient //127.0.0.1/" + share_ + " -p " + std::to_string(port_) + " -m SMB3 -A " + auth_ + " -c 'put " +
          staged + " " + name + "' 2>&1");
      if (!put.ok()) return Err("smbclient put " + name + ": " + put.out);
      PELK_ASSIGN(std::optional<wire::Item> there, named(c_.socket, name));
      if (!there) return Err("smbclient put " + name + " but the drive does not list it");
      return there->id;
    };
  }

  Reader reader() const {
    return [this](const std::string& name, uint64_t) -> Result<std::string, std::string> {
      const std::string out = c_.home->join("got.bin");
      ::unlink(out.c_str());
      const testing::CommandRun get = testing::run_command(
          "smbclient //127.0.0.1/" + share_ + " -p " + std::to_string(port_) + " -m SMB3 -A " + auth_ + " -c 'get " +
          name + " " + out + "' 2>&1");
      if (!get.ok()) return Err("smbclient get " + name + ": " + get.out);
      auto got = platform::read_file(out);
      if (!got.ok()) return Err(got.error().text);
      return std::move(got).value();
    };
  }

 private:
  const Computer& c_;
  int port_;
  pid_t pid_ = -1;
  std::string share_, auth_, failure_;
};

// One save on `a`, timed until `b` reads it.
Result<Hop, std::string> hop(Computer& a, Computer& b, standin::Standin& gateway, int n, size_t bytes_len,
                             const Saver& saver, const Reader& reader) {
  std::mt19937_64 random(static_cast<uint64_t>(n) * 7919 + 17);
  std::string bytes(bytes_len, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string name = "hop-" + std::to_string(n) + ".bin";
  const std::string staged = platform::join(a.stage(), name);
  if (auto written = platform::replace_file(staged, bytes, 0600); !written.ok()) return Err(written.error().text);
  gateway.forget_requests();

  const Clock::time_point start = Clock::now();
  PELK_ASSIGN(uint64_t item, saver(name, staged, bytes.size(), n));
  const Clock::time_point landed = Clock::now();
  std::optional<Clock::time_point> uploaded, adopted, read;
  Clock::time_point published{};
  size_t publications = 0;
  std::optional<uint64_t> item_b;
  std::string last = "nothing seen yet";
  while (!read) {
    const Clock::time_point now = Clock::now();
    if (now - start > kHopBound) return Err(name + " was not read on B within 120 s: " + last);
    if (!uploaded) {
      auto meta = metadata(a.socket, item);
      if (!meta) return Err(meta.error());
      if (meta->owed_bytes == 0 && meta->size == bytes.size()) uploaded = now;
    }
    // A's publications up to the moment B has the file: the last of them is the one B took in.
    if (!adopted) {
      const size_t sent = gateway.requests("publications").size();
      if (sent > publications) {
        publications = sent;
        published = now;
      }
      auto there = named(b.socket, name);
      if (!there) {
        if (there.error().find(kBeingBuilt) == std::string::npos) return Err(there.error());
      } else if (*there && (*there)->size == bytes.size()) {
        adopted = now;
        item_b = (*there)->id;
      }
    } else {
      // B's own read, its blocks fetched from the store.
      auto got = reader(name, *item_b);
      if (!got) {
        last = got.error();
      } else if (*got == bytes) {
        read = Clock::now();
        break;
      } else {
        last = "B read other bytes";
      }
    }
    std::this_thread::sleep_for(kPoll);
  }
  if (!uploaded) uploaded = *adopted;  // a hop faster than one poll of A
  if (publications == 0) published = *uploaded;
  Hop h;
  h.landing = seconds(landed - start);
  h.upload = std::max(0.0, seconds(*uploaded - landed));
  const Clock::time_point pub = std::max(published, *uploaded);
  h.publication = seconds(pub - *uploaded);
  h.feed = seconds(*adopted - pub);
  h.fetch = seconds(*read - *adopted);
  return h;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
  return v[at];
}

// Prints the hops of one way and answers their median.
double report(const std::vector<Hop>& runs, const char* way, int bytes_len) {
  std::vector<double> totals, legs[5];
  for (const Hop& h : runs) {
    totals.push_back(h.total());
    const double each[5] = {h.landing, h.upload, h.publication, h.feed, h.fetch};
    for (int i = 0; i < 5; ++i) legs[i].push_back(each[i]);
  }
  const double median = quantile(totals, 0.5), p90 = quantile(totals, 0.9);
  std::printf("a %d-byte save through %s, %zu hops, both computers in use:\n", bytes_len, way, runs.size());
  std::printf("  hop: median %.2f s, p90 %.2f s; goal <= %.1f s: %s\n", median, p90, kGoalSeconds,
              median <= kGoalSeconds ? "met" : "NOT met");
  const char* names[5] = {"landing (commit answered)", "upload (owed nothing)", "publication (to gateway)",
                          "feed pass wait (listed)", "fetch (bytes read)"};
  // What each leg waits by design, beside what it took: the upload worker's rounds come every 2 s
  // and ship a small amount once it has stood still for 5 s (so at the third round after the one
  // that saw it, 6 s), and publish in the round after the one that shipped; the reader's presence
  // report (each second while it is in use) names the feed's new top, which kicks a feed pass at
  // its next 250 ms step.
  const char* waits[5] = {"none", "~7 s: next round (<=2 s), then 5 s still, seen at 2 s rounds",
                          "2 s: the round after the one that shipped", "<=1.25 s: next presence report, then a step",
                          "none"};
  double median_legs = 0;
  for (const auto& l : legs) median_legs += quantile(l, 0.5);
  std::printf("  %-26s %9s %9s %8s   %s\n", "leg", "median s", "p90 s", "share", "its own wait by design");
  for (int i = 0; i < 5; ++i) {
    const double m = quantile(legs[i], 0.5);
    std::printf("  %-26s %9.2f %9.2f %7.0f%%   %s\n", names[i], m, quantile(legs[i], 0.9),
                median_legs > 0 ? 100.0 * m / median_legs : 0.0, waits[i]);
  }
  std::printf("  the waits by design add up to about %.1f s at the median; what holds the hop above the goal is the\n"
              "  upload worker's 5 s of quiet before a small amount ships, in its 2 s rounds, and the round more\n"
              "  before it publishes\n",
              kDesignMedianSeconds);
  std::printf("  each hop (landing/upload/publication/feed/fetch = total):\n");
  for (size_t i = 0; i < runs.size(); ++i) {
    const Hop& h = runs[i];
    std::printf("    %2zu: %.2f/%.2f/%.2f/%.2f/%.2f = %.2f s\n", i, h.landing, h.upload, h.publication, h.feed,
                h.fetch, h.total());
  }
  return median;
}

void BM_SaveToOtherComputer(benchmark::State& state) {
  const int hops = bench::seconds_from_env("PELK_BENCH_HOPS", 5);
  const int bytes_len = bench::seconds_from_env("PELK_BENCH_HOP_BYTES", 4096);
  const char* later = std::getenv("PELK_BENCH_SIGN_IN_AFTER");
  const int sign_in_after = later != nullptr && *later != 0 ? std::atoi(later) : -1;
  testing::TempDir place{"hop-gateway"};
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  if (!moto || !moto->create_bucket("pelk", &why)) return state.SkipWithError(why.c_str());
  standin::Options options;
  options.db_path = place.join("standin.sqlite");
  options.store_endpoint = "127.0.0.1:" + std::to_string(moto->port());
  options.tokens = {kDeviceA, kDeviceB};
  options.storage_layout = 2;
  options.scope = "object-read-only";
  options.workspace = true;
  auto gateway = standin::Standin::start(options, &why);
  if (!gateway) return state.SkipWithError(why.c_str());

  for (auto _ : state) {
    // A makes the drive; B gets its own copy of the drive's key (A seals its copy away at open)
    // and the drive's id.
    Computer a, b;
    const std::string key(32, 'k');
    a.home = std::make_unique<testing::TempDir>("hop-a");
    ::chmod(a.home->write("drives/work/key", key).c_str(), 0600);
    if (!start(a, kDeviceA, gateway->base(), sign_in_after < 0) || !served(a)) {
      return state.SkipWithError(("A does not serve the drive:\n" + a.log()).c_str());
    }
    b.home = std::make_unique<testing::TempDir>("hop-b");
    ::chmod(b.home->write("drives/work/key", key).c_str(), 0600);
    b.home->write("drives/work/id", platform::read_file(platform::join(a.root(), "id")).value_or(""));
    if (!start(b, kDeviceB, gateway->base(), sign_in_after < 0) || !served(b)) {
      return state.SkipWithError(("B does not serve the drive:\n" + b.log()).c_str());
    }
    if (sign_in_after >= 0) {
      std::this_thread::sleep_for(std::chrono::seconds(sign_in_after));
      for (auto [c, device] : {std::pair<Computer*, const char*>{&a, kDeviceA}, {&b, kDeviceB}}) {
        if (auto done = sign_in(*c, device); !done.ok()) return state.SkipWithError(done.error().c_str());
      }
      std::printf("both computers were handed their session %d s after they served the drive\n", sign_in_after);
    }
    // B's index is built from the drive's heads before it answers about files.
    std::string built_why;
    const bool built = testing::eventually(
        [&] {
          auto there = named(b.socket, "none-such");
          if (!there) built_why = there.error();
          return there.ok();
        },
        std::chrono::minutes(2));
    if (!built) return state.SkipWithError(("B's drive was not built: " + built_why + "\n" + b.log()).c_str());

    // Each way in turn, so that both computers' roads are timed under the same load.
    std::vector<Hop> runs[2];
    for (int n = 0; n < 2 * hops; ++n) {
      const bool back = n % 2 == 1;
      auto h = back ? hop(b, a, *gateway, n, static_cast<size_t>(bytes_len), through_socket(b), read_through_socket(a))
                    : hop(a, b, *gateway, n, static_cast<size_t>(bytes_len), through_socket(a), read_through_socket(b));
      if (!h) return state.SkipWithError((h.error() + "\nA:\n" + a.log() + "\nB:\n" + b.log()).c_str());
      runs[back ? 1 : 0].push_back(*h);
    }
    // Then through each computer's mount: its pelkos-smb and smbclient's put.
    std::vector<Hop> mounted[2];
    {
      Share share_a(a), share_b(b);
      if (!share_a.failure().empty()) return state.SkipWithError(share_a.failure().c_str());
      if (!share_b.failure().empty()) return state.SkipWithError(share_b.failure().c_str());
      for (int n = 0; n < 2 * hops; ++n) {
        const bool back = n % 2 == 1;
        const int at = 2 * hops + n;
        auto h = back ? hop(b, a, *gateway, at, static_cast<size_t>(bytes_len), share_b.saver(), share_a.reader())
                      : hop(a, b, *gateway, at, static_cast<size_t>(bytes_len), share_a.saver(), share_b.reader());
        if (!h) return state.SkipWithError((h.error() + "\nA:\n" + a.log() + "\nB:\n" + b.log()).c_str());
        mounted[back ? 1 : 0].push_back(*h);
      }
    }
    const char* ways[4] = {"A's drive socket, read through B's", "B's drive socket, read through A's",
                           "A's mount (pelkos-smb, smbclient put), read through B's (get)",
                           "B's mount (pelkos-smb, smbclient put), read through A's (get)"};
    const char* counters[4] = {"socket_a_to_b_s", "socket_b_to_a_s", "mount_a_to_b_s", "mount_b_to_a_s"};
    for (int way = 0; way < 4; ++way) {
      state.counters[counters[way]] = report(way < 2 ? runs[way] : mounted[way - 2], ways[way], bytes_len);
    }
  }
}
BENCHMARK(BM_SaveToOtherComputer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
