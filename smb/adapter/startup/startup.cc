/*
 * Brings the service up in one coroutine whose steps feed each other: settings give the socket and
 * port, the daemon gives the drives, plan_shares turns them into names, and the loop of step 20
 * stands each share up and hands it to the builder. Served collects what this run serves and is
 * moved into the new-drive task near the end. A failed step ends start-up, while a share that
 * share_refusal turns away is only skipped.
 */
#include "smb/adapter/startup/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/landing/bench_commit_delay.h"
#include "smb/adapter/recovery/sort_shared_stage.h"
#include "smb/adapter/service/container_claim.h"
#include "smb/adapter/service/journal_watch.h"
#include "smb/adapter/service/narrow.h"
#include "smb/adapter/service/reachable_socket.h"
#include "smb/adapter/service/share_names.h"
#include "smb/adapter/service/stand_up.h"
#include "smb/adapter/startup/daemon_wait.h"
#include "smb/adapter/startup/listen_port.h"
#include "smb/adapter/startup/new_drives.h"
#include "smb/adapter/startup/old_scratch.h"
#include "smb/adapter/startup/scratch_root.h"
#include "smb/adapter/startup/served.h"
#include "smb/adapter/startup/share_list.h"
#include "smb/adapter/startup/share_refusal.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/server/smb_server.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb::adapter {
namespace {

constexpr LogLevel kDefaultLogLevel = LogLevel::Warn;

struct Planned {
  std::string name;
  std::optional<DriveRecord> drive;
};

// A folder of ours only, made with its missing parents, and narrowed to 0700 when an earlier run
// or another program left it wider. Never through a link.
Result<void, std::string> private_folder(const std::string& path) {
  if (auto made = platform::make_private_folder(path); !made.ok()) return Err(std::move(made).error().text);
  // The mode is narrowed through this descriptor, so it stays with the folder that was opened even
  // if the path comes to name something else.
  auto fd = platform::open_nofollow(path, O_RDONLY | O_DIRECTORY);
  if (!fd.ok()) return Err(std::move(fd).error().text);
  if (auto narrowed = platform::narrow_mode(fd->get(), 0700, path); !narrowed.ok()) {
    return Err(std::move(narrowed).error().text);
  }
  return {};
}

// Step 4 (agent mode): the folders, adapter.log as standard error, the share list emptied and the
// activity board.
Result<std::shared_ptr<Board>, std::string> prepare_agent(const platform::Places& places,
                                                          const asio::any_io_executor& executor,
                                                          const std::shared_ptr<TimerClock>& clock) {
  PELK_TRY(private_folder(platform::join(places.group(), "smb")));
  PELK_TRY(private_folder(places.support()));
  const std::string log = places.adapter_log();
  // The 0600 given to open below counts only for a file it creates, so an existing log is narrowed
  // first. The former mode is kept because standard error is not the log yet; the line about it
  // has to wait until after dup2.
  const std::optional<mode_t> former = narrow(log);
  auto fd = platform::open_nofollow(log, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!fd.ok()) return Err(std::move(fd).error().text);
  if (::dup2(fd->get(), 2) < 0) return Err(IoError::last("dup2 " + log).text);
  if (former) {
    log_line(fmt::format("pelkos-smb: {} was mode 0{:o}, so every account on this Mac could read the paths it names; "
                         "narrowed to 0600. Nothing here can un-read what was already read.",
                         log, *former));
  }
  forget_last_run_shares(places.support());
  return Board::make(platform::join(places.support(), "landings"), executor, clock);
}

void install_structured_log(const Launch& launch) {
  LogLevel level = kDefaultLogLevel;
  if (std::optional<std::string> text = text_setting(launch, "SPDLOG_LEVEL")) {
    level = parse_log_level(*text).value_or(kDefaultLogLevel);
  }
  set_log_level(level);
  log_to_standard_output();
}

// Steps 14 and 15: one planned share per drive, or the one share without a drive. `placeholder`
// says the default share of agent mode, which no drive takes over.
std::vector<Planned> plan_shares(const Launch& launch, Mode mode, const std::vector<DriveRecord>& drives,
                                 Claims& claims, bool& default_placeholder) {
  std::vector<Planned> planned;
  const std::vector<std::string> names = share_names(drives, claims);
  // names[i] belongs to drives[i], so share_names has to return one name per drive in the same
  // order.
  for (size_t i = 0; i < drives.size(); ++i) planned.push_back(Planned{names[i], drives[i]});
  if (!planned.empty()) return planned;
  // Reached only without drives: a share name from the settings is ignored as soon as one drive is
  // listed. In bench mode the drives are always empty, so exactly one share is planned.
  if (std::optional<std::string> named = share_setting(launch)) {
    planned.push_back(Planned{std::move(*named), std::nullopt});
  } else if (mode == Mode::Agent) {
    planned.push_back(Planned{std::string(kAgentShare), std::nullopt});
    log_line(fmt::format("pelkos-smb: daemon gave no drive list; serving a placeholder share {} that no drive will be "
                         "mounted under",
                         kAgentShare));
    // Set for the built-in agent name only. Any other share without a drive leaves it false, and
    // start_up then records that name in served.placeholder.
    default_placeholder = true;
  } else {
    planned.push_back(Planned{std::string(kBenchShare), std::nullopt});
  }
  return planned;
}

}  // namespace

asio::awaitable<Result<void, std::string>> start_up(Launch launch, StartupRuntime runtime) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  // 1-3.
  const Mode mode = mode_of(launch);
  const platform::Places& places = launch.places;
  // The message is only held here. In agent mode standard error becomes adapter.log inside
  // prepare_agent, and the line printed at step 5 should land there.
  const std::optional<std::string> claimed = claim_group_container(places);

  // 4.
  std::shared_ptr<Board> board;
  // In bench mode the board stays null and is passed on that way.
  if (mode == Mode::Agent) {
    auto prepared = prepare_agent(places, executor, runtime.clock);
    if (!prepared.ok()) co_return Err(std::move(prepared).error());
    board = std::move(prepared).value();
  }
  // 5.
  if (claimed) log_line("pelkos-smb: " + *claimed);
  // 6.
  if (mode == Mode::Agent) {
    if (text_setting(launch, "PELK_SMB_BENCH_COMMIT_DELAY_MS")) {
      log_line("pelkos-smb: PELK_SMB_BENCH_COMMIT_DELAY_MS is a bench knob and is ignored under launchd");
    }
  } else {
    auto delay = bench_commit_delay_setting(launch);
    if (!delay.ok()) co_return Err(std::move(delay).error());
    if (*delay) {
      log_line(fmt::format("pelkos-smb: BENCH: every commit waits {} before it reaches the daemon",
                           platform::duration_text(**delay)));
      set_bench_commit_delay(**delay);
    }
  }
  // 7.
  install_structured_log(launch);
  // 8.
  auto reachable = reachable_socket(mode == Mode::Agent ? places.daemon_socket() : launch.args[0]);
  if (!reachable.ok()) co_return Err(std::move(reachable).error().text);
  const std::string daemon_socket = std::move(reachable).value();
  // 9, 10.
  auto port = service_port(launch);
  if (!port.ok()) co_return Err(std::move(port).error());
  // Port and password are settled before the daemon is waited for, so a bad setting ends start-up
  // without that wait.
  auto password = service_password(launch);
  if (!password.ok()) co_return Err(std::move(password).error());
  // 11, 12.
  std::shared_ptr<Daemon> fleet = Daemon::at(daemon_socket);
  std::vector<DriveRecord> drives;
  // Bench mode skips both waits and leaves the drives empty; it asks for its drive in step 20
  // instead.
  if (mode == Mode::Agent) {
    drives = co_await until_listable(*fleet, *runtime.clock);
    drives = co_await ask_again(*fleet, *runtime.clock, std::move(drives));
  }
  // 13-15.
  Served served;
  const std::string shares_path = platform::join(places.support(), "smb-shares");
  const std::string claims_path = platform::join(places.support(), "smb-claims");
  if (mode == Mode::Agent) {
    served.claims = Claims::load(claims_path);
    // Set after the load, because the assignment above replaces the whole Claims object, homes
    // included.
    served.claims.homes = drive_homes(places, launch.environment);
  }
  bool default_placeholder = false;
  const std::vector<Planned> planned = plan_shares(launch, mode, drives, served.claims, default_placeholder);
  // 16, 17.
  const ScratchChoice choice = scratch_choice(launch);
  auto root = prepare_scratch_root(choice);
  if (!root.ok()) co_return Err(std::move(root).error());
  const std::string scratch_root = std::move(root).value();
  if (mode == Mode::Agent) sort_shared_stage(scratch_root, board);
  // 18, 19.
  SmbServerBuilder builder = SmbServer::builder();
  // The listener's address is chosen at bind; the builder's is where an exact bind would go.
  builder.listen(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port->port));
  builder.user(std::string(kShareUser), *password);
  // A share without a drive is the only entry of its plan, so the first match is enough. The name
  // is recorded before step 20 because a refusal there has to clear it again.
  for (const Planned& p : planned) {
    if (!p.drive && !default_placeholder) {
      served.placeholder = p.name;
      break;
    }
  }
  StandUpSetup setup{places, board, executor, runtime.clock, runtime.blocking, VolumeIconSetup::from_environment()};

  // 20.
  std::vector<std::string> scratch_folders;
  // Filled only for shares that stand, so a refused one is neither announced nor counted: with
  // three planned and one refused, the closing line says 2 share(s).
  std::vector<std::pair<std::string, size_t>> announced;
  std::vector<std::pair<std::string, std::shared_ptr<Daemon>>> journals;
  for (const Planned& p : planned) {
    // A share the server would refuse is left out here, so the others are served.
    if (std::optional<std::string> refused = share_refusal(p.name, p.drive, served.keys)) {
      if (p.drive) {
        // The id is noted although no share runs for it. It stays out of served.shares, so the
        // published list does not name it.
        served.served_ids.insert(p.drive->id);
      } else if (served.placeholder == p.name) {
        // No share of that name runs, so no drive can take it over.
        served.placeholder.reset();
      }
      say_not_served(p.name, *refused);
      continue;
    }
    auto stood = co_await stand_up(p.name, p.drive, daemon_socket, scratch_root, setup);
    // Unlike a refusal, a failure to stand up ends the whole start-up, even when other shares
    // already stand.
    if (!stood.ok()) co_return Err(std::move(stood).error());
    StoodUp up = std::move(stood).value();
    scratch_folders.push_back(up.scratch);
    announced.emplace_back(p.name, up.root_entries);
    if (up.journal) journals.emplace_back(p.name, up.journal);
    // Added only once the share stands. Of two planned shares with the same key, the first to
    // stand is kept and the later one refused; a share refused earlier blocks nobody.
    served.keys.insert(share_key(p.name));
    if (p.drive) {
      // Step 24 publishes shares for this run and saves claims to the file that the next agent run
      // loads before it picks names.
      served.shares[p.drive->id] = p.name;
      served.claims.claim(*p.drive, p.name);
      served.record(p.drive->id, p.name);
    } else if (mode == Mode::Agent) {
      take(served.taken, clash_keys(p.name));
      // Kept only for a name from the settings, so a drive that turns up later can be put behind
      // this share. The default placeholder left served.placeholder empty and gets no cell.
      if (served.placeholder) served.placeholder_cell = up.drive_cell;
    } else {
      const std::vector<DriveRecord> behind = co_await fleet->drives();
      // Only the first drive counts: if the daemon lists two, the second is ignored. The daemon is
      // asked once here, without the waits of agent mode.
      if (!behind.empty()) {
        up.drive_cell->set(behind.front().id);
      } else {
        log_line(fmt::format("pelkos-smb: {}: the daemon names no drive behind {}, so this share takes NO write",
                             p.name, daemon_socket));
      }
    }
    builder.share(std::move(up.share));
  }
  // 21.
  // Only bench mode's default root lies among other runs' roots.
  const std::vector<std::string> ended =
      choice.predictable ? ended_run_folders(launch.temp_folder) : std::vector<std::string>{};
  // Runs after the loop, when scratch_folders names the folder of each share that stands, and
  // before the accept loop begins to serve clients.
  tidy_scratch(scratch_folders, ended);
  // 22, 23.
  auto built = SmbServer::build(std::move(builder));
  if (!built.ok()) co_return Err(built.error().message());
  std::shared_ptr<SmbServer> server = std::move(built).value();
  // The watchers could not start earlier because they need the built server. They are detached, so
  // start_up does not wait for them.
  for (auto& [name, link] : journals) asio::co_spawn(executor, watch_journal(name, link, server), asio::detached);
  // 26, its bind, before 24 and 25: the port is recorded once bound, before the list and the lines that
  // say the shares are served, so whoever acts on those finds the server where it listens.
  // A named value, not a temporary of the co_await's expression: this compiler destroys those twice.
  std::optional<std::string> record;
  if (mode == Mode::Agent) record = port_record_path(places);
  auto listening = co_await bind_listener(*server, *port, std::move(record));
  if (!listening.ok()) co_return Err(std::move(listening).error());
  // In agent mode this can differ from port->port, so the lines that announce the shares must use
  // this value.
  const uint16_t bound_port = *listening;
  // 24.
  if (mode == Mode::Agent) {
    // Both calls read served, so they have to come before it is moved into the NewDrives task;
    // nothing after that move may use it.
    publish_shares(shares_path, served.shares);
    served.claims.save(claims_path);
    auto task = std::make_shared<NewDrives>(NewDrives{std::move(served), shares_path, fleet, daemon_socket,
                                                      scratch_root, setup, server, {}});
    asio::co_spawn(executor, serve_new_drives(std::move(task), runtime.clock), asio::detached);
  }
  // 25.
  for (const auto& [name, entries] : announced) {
    log_line(fmt::format("pelkDrive share: localhost:{}/{}, {} items", bound_port, name, entries));
  }
  log_line(fmt::format("pelkos-smb: {} share(s), scratch under {}", announced.size(), scratch_root));
  // 26.
  if (auto served_loop = co_await server->serve(); !served_loop.ok()) co_return Err(std::move(served_loop).error().text);
  co_return Result<void, std::string>();
}

}  // namespace pelk::smb::adapter
