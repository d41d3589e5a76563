#include "smb/adapter/service/stand_up.h"

#include <fmt/format.h>

#include <utility>

#include "daemon/service/write/stage_files/intent.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "smb/adapter/link/seen.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/recovery/drive_folder.h"
#include "smb/adapter/recovery/recover_landings.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "smb/adapter/service/id_tail.h"
#include "smb/adapter/service/reachable_socket.h"
#include "smb/adapter/service/share_scratch.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint8_t kOpCapabilities = 15;

// The socket of the share's own link.
Result<std::string, std::string> share_socket(const std::optional<DriveRecord>& drive, const std::string& daemon_socket,
                                              const platform::Places& places) {
  if (!drive) return daemon_socket;
  std::string name = platform::drive_socket_name(drive->id);
  // A relative service socket means reachable_socket moved the working directory into the
  // container already, so the bare name reaches the drive's socket there.
  if (daemon_socket.empty() || daemon_socket.front() != '/') return name;
  auto reachable = reachable_socket(platform::join(places.group(), name));
  if (!reachable.ok()) return Err(std::move(reachable).error().text);
  return std::move(reachable).value();
}

// The first 8 bytes of op 15's reply, big-endian; 0 when it is shorter or the request failed (the
// link has logged the failure).
asio::awaitable<uint64_t> capability_word(Daemon& link) {
  auto reply = co_await link.call(kOpCapabilities, {});
  if (!reply.ok() || reply->size() < 8) co_return 0;
  uint64_t word = 0;
  for (size_t i = 0; i < 8; ++i) word = (word << 8) | (*reply)[i];
  co_return word;
}

void say_capabilities(const std::string& share_name, uint64_t word) {
  if ((word & kDaemonEnforcesOnlyIfEmpty) == 0) {
    log_line(fmt::format(
        "pelkos-smb: {}: this daemon does not report enforcing only_if_empty; folder deletes will be REFUSED rather "
        "than risked",
        share_name));
  }
  if ((word & kDaemonRetainsDeletes) == 0) {
    log_line(fmt::format(
        "pelkos-smb: {}: this daemon does not report retaining what deletes and replaces remove; on this share a "
        "delete or a save-over DESTROYS the previous version",
        share_name));
  }
}

}  // namespace

std::optional<std::string> drive_id_problem(std::string_view drive_id) {
  // The id names the drive's socket; its last eight characters name its share, and its last
  // eight bytes its scratch folder.
  const std::string_view folder = drive_id.size() > 8 ? drive_id.substr(drive_id.size() - 8) : drive_id;
  if (platform::is_one_path_component(drive_id) && platform::is_one_path_component(id_tail(drive_id)) &&
      platform::is_one_path_component(folder)) {
    return std::nullopt;
  }
  return fmt::format("its drive id {} is not one safe path component", platform::quoted(drive_id));
}

asio::awaitable<Result<StoodUp, std::string>> stand_up(std::string share_name, std::optional<DriveRecord> drive,
                                                       std::string daemon_socket, std::string scratch_root,
                                                       StandUpSetup setup) {
  std::optional<std::string> drive_id;
  if (drive) {
    // The id names the drive's socket and its scratch folder: refused before either is touched.
    if (auto problem = drive_id_problem(drive->id)) co_return Err(std::move(*problem));
    drive_id = drive->id;
  }

  // The share's own link.
  auto socket = share_socket(drive, daemon_socket, setup.places);
  if (!socket.ok()) co_return Err(std::move(socket).error());
  // Opens on the share that come while the daemon restarts wait for it.
  Daemon::Options options{std::move(socket).value(), share_name, setup.clock, setup.board};
  options.restart_wait = Daemon::kRestartWait;
  std::shared_ptr<Daemon> link = Daemon::make(std::move(options));
  VolumeIcon icon = load_volume_icon(setup.places, drive_id, std::move(setup.icon));

  // The root's first listing.
  auto root = co_await link->list(0);
  if (!root.ok()) co_return Err(fmt::format("its root did not list ({})", root.error().debug()));
  const size_t root_entries = root->size();

  // The capability word.
  const uint64_t capabilities = co_await capability_word(*link);
  say_capabilities(share_name, capabilities);

  // The scratch folder.
  auto scratch = make_share_scratch(scratch_root, drive_id);
  if (!scratch.ok()) {
    const std::string folder = drive_id ? drive_folder(scratch_root, *drive_id) : scratch_root;
    co_return Err(fmt::format("scratch {} ({})", folder, scratch.error().text));
  }

  // The change journal.
  std::shared_ptr<Daemon> journal;
  if ((capabilities & kDaemonChangeJournal) != 0) {
    journal = link;
  } else {
    log_line(fmt::format(
        "pelkos-smb: {}: this daemon has no change journal; an open Finder window will not show a file another Mac "
        "adds, renames or replaces until it is reopened",
        share_name));
  }

  // The drive cell.
  auto cell = std::make_shared<SetOnce<std::string>>();
  if (drive_id) cell->set(*drive_id);

  // The backend.
  auto file_share = std::make_shared<FileShare>();
  file_share->parts = SaveParts{std::make_shared<ScratchPool>(*scratch, cell), link,
                                Opens::make(link->socket_path(), setup.runtime), setup.board, setup.runtime};
  file_share->seen = std::make_shared<Seen>();
  file_share->capabilities = capabilities;
  file_share->icon = std::move(icon);
  file_share->blocking = setup.blocking;
  NameRefusalsSetup refusals;
  refusals.drive_id = drive_id.value_or("");
  refusals.file = platform::join(setup.places.support(), "name-refusals");
  std::shared_ptr<Backend> backend =
      Backend::make(file_share, std::make_shared<NameRefusals>(std::move(refusals)));

  // Saves an earlier run answered and had not landed. A drive id that is not one an intent can
  // hold is served, but its saves can never be resumed: said once per process.
  if (drive_id && !pelk::service::stage_files::drive_id_ok(*drive_id) && first_time("stand-up id " + *drive_id)) {
    log_line(fmt::format(
        "pelkos-smb: {}: drive id {} is not 26 lower-case Crockford characters; no save intent can name it, so a save "
        "an earlier run had not landed is never resumed on it",
        share_name, platform::quoted(*drive_id)));
  }
  const size_t resumed = recover_landings(file_share->parts);
  if (resumed > 0) {
    log_line(fmt::format("pelkos-smb: {}: resumed {} save(s) an earlier run had not landed", share_name, resumed));
  }

  // The share definition.
  Share share(share_name, backend);
  share.user(std::string(kShareUser));

  co_return StoodUp{.share = std::move(share),
                    .link = std::move(link),
                    .scratch = std::move(scratch).value(),
                    .drive_cell = std::move(cell),
                    .capabilities = capabilities,
                    .journal = std::move(journal),
                    .root_entries = root_entries,
                    .backend = std::move(backend),
                    .resumed = resumed};
}

}  // namespace pelk::smb::adapter
