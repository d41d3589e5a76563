/*
 * Takes a Launch from raw arguments and settings to a serving daemon. prepare loads the config
 * file first, because the later choices read the merged settings, then fixes the gateway, the
 * drives folder, the budget and the opening configuration before open_drives builds the fleet
 * under the retry rule. run binds the sockets over that fleet and blocks on them. Drives are told
 * apart by their slot position, which stays the same from the plan list through the fleet to the
 * socket bound for it.
 */
#include "daemon/service/serve/startup/run.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/sealing/private/private.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/drives/handover/places.h"
#include "daemon/service/drives/handover/sign_in.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/serve/bench/bench_controls.h"
#include "daemon/service/serve/startup/discovery.h"
#include "daemon/service/serve/startup/options.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace pelk::service {
namespace {

// In megabytes. It stands in for a missing or unparsable budget and is not a minimum: "+12" gives
// 12.
constexpr uint64_t kFloorMb = 64;

bool exists_or_unknown(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

Result<std::unique_ptr<Fleet>, StartError> open_drives(Launch& launch, const DiscoveryInput& where, uint64_t budget_mb,
                                                       uint64_t workers) {
  // Why each root has no id, as last said: an attempt retried for another reason says it again only
  // when it changed.
  std::map<std::string, std::string> no_id;
  // The whole body runs again on each attempt, so discovery, ids and storage limits are read
  // afresh; no_id stays outside it to remember what was already said.
  return with_startup_retry<std::unique_ptr<Fleet>>(launch.clock, [&]() -> Result<std::unique_ptr<Fleet>, StartError> {
    PELK_ASSIGN(std::vector<FoundDrive> found, discover_drives(where));
    std::vector<SlotPlan> plans;
    for (FoundDrive& d : found) {
      std::string id;
      if (launch.open) {
        // Only a daemon that opens drives mints ids; one that serves them pending reads what is there.
        auto got = drive_id(d.root);
        if (got.ok()) {
          id = *got;
          // Forgotten once the root has an id, so the same failure coming back later is said
          // again.
          no_id.erase(d.root);
        } else if (auto said = no_id.find(d.root); said == no_id.end() || said->second != got.error()) {
          say(d.name + ": NOT SERVED: this drive has no usable id and one could not be minted at " + d.root + ": " +
              got.error());
          no_id[d.root] = got.error();
        }
      } else {
        id = read_drive_id(d.root).value_or("");
      }
      auto storage = stores::Storage::read(d.root);
      // A storage record that cannot be read does not stop the drive; it is planned without a
      // limit.
      std::optional<uint64_t> limit = storage.ok() ? storage->limit : std::nullopt;
      plans.push_back({std::move(id), d.name, d.root, limit});
    }
    // With --socket no per-drive socket is bound, so two drives wanting the same name do no harm
    // there.
    if (!option_value(launch.args, "--socket")) {
      if (auto clash = socket_clash(plans)) return Err(StartError::ordinary(*clash));
    }
    // Counted here because the plans are moved into the fleet on the next line.
    size_t n = plans.size();
    auto fleet = std::make_unique<Fleet>(std::move(plans), budget_mb, workers, launch.open, launch.start);
    size_t opened = fleet->mount_pending();
    // Drives left pending do not fail the attempt; the fleet is returned with them in place.
    if (opened < n) {
      say(std::to_string(opened) + " of " + std::to_string(n) + " drive(s) opened; " + std::to_string(n - opened) +
          " waiting. A drive whose key is sealed to this Mac's Keychain opens when the app hands the agreement down, "
          "and the socket it does that on is served either way");
    }
    return fleet;
  });
}

}  // namespace

std::optional<std::string> read_drive_id(const std::string& root) {
  auto text = platform::read_file(platform::join(root, "id"));
  if (!text.ok()) return std::nullopt;
  std::string id(platform::trim_white_space(*text));
  // Checked after trimming, so a trailing newline in the file is accepted. The alphabet below has
  // no i, l, o or u and no capitals, so an upper-case id of the right length is refused.
  if (id.size() != 26) return std::nullopt;
  for (char c : id) {
    if (std::string_view("0123456789abcdefghjkmnpqrstvwxyz").find(c) == std::string_view::npos) return std::nullopt;
  }
  return id;
}

std::optional<std::string> socket_clash(const std::vector<SlotPlan>& plans) {
  for (size_t i = 0; i < plans.size(); ++i) {
    // A drive without an id gets no socket of its own and cannot clash. Each remaining pair is
    // compared once, and the sentence names the earlier drive first.
    if (plans[i].id.empty()) continue;
    std::string name = platform::drive_socket_name(plans[i].id);
    for (size_t j = 0; j < i; ++j) {
      if (!plans[j].id.empty() && platform::drive_socket_name(plans[j].id) == name) {
        return "drives " + plans[j].id + " and " + plans[i].id + " both want " + name;
      }
    }
  }
  return std::nullopt;
}

Result<Started, StartError> prepare(Launch& launch) {
  const std::vector<std::string>& args = launch.args;
  env::Settings& settings = launch.settings;

  // The environment file: narrowed when open to others, then read under the launch environment.
  std::string config = launch.places.config();
  env::Loaded loaded = settings.load_private(config);
  if (loaded.widened) {
    say(private_files::widened_line(config, "this Mac's R2 credentials and session token", *loaded.widened));
  }
  if (loaded.refused) say(*loaded.refused);

  std::optional<std::string> root = option_value(args, "--root");
  std::string root_source = "--root";
  if (!root) {
    root = settings.get("PELKOS_ROOT");
    root_source = "PELKOS_ROOT";
  }
  // A --root counts even when its path is absent, while a PELKOS_ROOT that does not exist leaves
  // this false, which lets a bundled daemon fall back to its own drives folder below.
  bool single_root = root && (root_source == "--root" || exists_or_unknown(*root));

  // The gateway: the environment (or config) first; spaces alone there mean none at all.
  std::optional<std::string> gateway;
  std::string gateway_source;
  std::optional<std::string> bundle = platform::bundle_gateway(launch.executable);
  if (auto set = settings.get("PELK_GATEWAY_URL")) {
    if (!platform::trim_white_space(*set).empty()) gateway = *set;
    gateway_source = "the environment or container config";
  } else if (bundle) {
    gateway = bundle;
    gateway_source = "this app bundle";
  }

  // A bundled daemon without a configured drive serves this Mac's own drives folder. The choice is
  // kept here, never put into the process environment.
  std::optional<std::string> drives_dir = settings.get("PELKOS_DRIVES_DIR");
  if (!single_root && !drives_dir && bundle) {
    std::string dir = launch.places.drives();
    auto made = platform::make_private_folder(dir);
    // Failure here is logged and not returned: the folder is still used, and discovery reports
    // what it finds when it tries to list it.
    if (!made.ok()) say("cannot create this Mac's drives folder " + dir + ": " + made.error().text);
    drives_dir = dir;
    say("no drive configured; this Mac's drives live in " + dir);
  }
  if (gateway) say("drives lease their credentials through " + *gateway + " (from " + gateway_source + ")");
  handover::set_places({drives_dir, gateway});

  // A sign-in from the environment is handed over as the application's would be.
  if (auto token = settings.get("PELK_GATEWAY_TOKEN"); token && !platform::trim_white_space(*token).empty()) {
    if (launch.handover) {
      // The token goes over as set; the trimming above serves just to spot a blank one.
      handover::hand_session(*launch.handover, settings.get("PELK_GATEWAY_ORG").value_or("(unnamed)"), *token, gateway);
    }
  }

  Started started;
  std::optional<std::string> socket = option_value(args, "--socket");
  started.bench = socket.has_value();
  started.fleet_socket = socket.value_or(launch.places.daemon_socket());

  BenchReading bench = read_bench_controls(settings, started.bench);
  for (const std::string& line : bench.lines) say(line);
  set_bench_controls(bench.controls);

  if (settings.has("PELKOS_TEST_FAULT") || settings.has("PELKOS_TEST_FAULT_TRACE")) {
    say("PELKOS_TEST_FAULT is set and IGNORED: fault points are compiled out of release builds");
  }

  std::optional<std::string> budget_text = option_value(args, "--budget-mb");
  // The setting is consulted when the option is absent, not when it is malformed: "--budget-mb
  // abc" ends on the floor even if PELKOS_BUDGET_MB holds a number.
  if (!budget_text) budget_text = settings.get("PELKOS_BUDGET_MB");
  std::optional<uint64_t> budget = budget_text ? parse_count(*budget_text) : std::nullopt;
  if (!budget) {
    say("no cache budget configured; running on the 64 MB floor, playback of files larger than that will refetch "
        "from the cloud");
  }
  started.budget_mb = budget.value_or(kFloorMb);

  auto opening = opening::daemon_opening_config([&](std::string_view name) { return settings.get(name); });
  // Lasting, because running again with the same settings would fail the same way.
  if (!opening.ok()) return Err(StartError::lasting(opening.error()));
  say(opening->line());
  opening::set_process_config(*opening);

  std::optional<std::string> workers_text = option_value(args, "--workers");
  std::optional<uint64_t> workers = workers_text ? parse_count(*workers_text) : std::nullopt;
  started.workers = workers.value_or(opening->fetch_workers);

  // Made this late so that it sees the settings from the config file and the gateway chosen above.
  // An opener supplied by the caller is kept.
  if (!launch.open && launch.make_opener) launch.open = launch.make_opener(settings, gateway);
  DiscoveryInput where{launch.cwd.empty() ? "/" : launch.cwd, root, root_source, drives_dir};
  PELK_ASSIGN(started.fleet, open_drives(launch, where, started.budget_mb, started.workers));
  return started;
}

Result<void, StartError> run(Launch& launch) {
  PELK_ASSIGN(Started started, prepare(launch));
  Fleet& fleet = *started.fleet;
  if (launch.start_daemon_threads) PELK_TRY(launch.start_daemon_threads(fleet));
  auto dispatcher = std::make_shared<Dispatcher>(fleet);
  // Declared after started and the dispatcher, so that on an early return the bound sockets are
  // released before the fleet.
  std::vector<BoundSocket> listeners;
  auto bind = [&](const std::string& path, size_t position) -> Result<void, StartError> {
    // Each socket has its own retry state, so a path that stays unavailable can hold start-up for
    // a minute before the error ends it.
    PELK_ASSIGN(BoundSocket bound, with_startup_retry<BoundSocket>(launch.clock, [&] {
                  return launch.listen(path, dispatcher, position);
                }));
    listeners.push_back(std::move(bound));
    return {};
  };
  if (!started.bench) {
    for (size_t i = 0; i < fleet.size(); ++i) {
      const std::string& id = fleet.slot(i)->id();
      // The slot index is passed on unchanged, so drives skipped for want of an id leave gaps:
      // with ids at slots 0 and 3, the positions bound are 0 and 3.
      if (!id.empty()) PELK_TRY(bind(launch.places.drive_socket(id), i));
    }
  }
  // Bound last, so the drive sockets already exist when a client first reaches this one. It is
  // tied to position 0 even when the fleet is empty.
  PELK_TRY(bind(started.fleet_socket, 0));
  bool pending = false;
  for (size_t i = 0; i < fleet.size(); ++i) pending = pending || fleet.slot(i)->pending();
  if (pending && launch.open && launch.retry_pending) launch.retry_pending(fleet);
  // Serving: the listeners accept until the process ends, so this normally never returns.
  for (BoundSocket& listener : listeners) {
    // A listener without a wait function is passed over, so run returns at once when no socket has
    // one. The first wait that reports a fault ends the loop, and later listeners are not waited
    // on.
    if (listener.wait && listener.wait()) return Err(StartError::ordinary("listener thread panicked"));
  }
  return {};
}

}  // namespace pelk::service
