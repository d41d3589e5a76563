/*
 * Builds everything the settings pages draw, and the diagnostics figures, out of one set of inputs
 * and the stored defaults. snapshot settles the disks first, because the storage card and every
 * drive card need the same cache disk, and then fills each part through the smaller builders.
 * diagnosticsSnapshot is a separate way in that reads the same inputs. No state is held between
 * calls, so the result depends only on the arguments. Inputs that haven't arrived become none,
 * zero or a waiting flag rather than an error.
 */
#include "app/services/settings/snapshot/settings_snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/design/labels/relative_day.h"
#include "app/models/transfer_lines.h"
#include "app/models/transfer_rows.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "app/services/settings/live/live_settings_drive_actions.h"
#include "app/models/drive_colour_files.h"

namespace pelk::app::views::SettingsSnapshot {

namespace {

// The file manager is "Files" here, where the sentence was first written for another one.
constexpr const char* kKeptUnavailable =
    "The list of what\u2019s kept offline arrives in a later version. Files shows it with the green badge.";

// The kinds whose switches are read from the defaults. The list the page is given in snapshot is
// shorter and leaves out updateReady.
constexpr NotificationKind kAllKinds[] = {NotificationKind::deviceWantsToJoin, NotificationKind::saveLanded,
                                          NotificationKind::lowOnRoom, NotificationKind::updateReady};

int64_t milliseconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The path with the home folder written "~": the home itself, or a path inside it.
std::string abbreviated(const std::string& path, const std::string& home) {
  std::string_view h = home;
  while (h.size() > 1 && h.back() == '/') h.remove_suffix(1);
  // A home of "/" is left alone too, as otherwise every absolute path would begin with a tilde.
  if (h.empty() || h == "/" || path.compare(0, h.size(), h) != 0) return path;
  if (path.size() == h.size()) return "~";
  // The letters match but the folder doesn't end there: with home /home/ann, /home/annie is
  // another folder.
  if (path[h.size()] != '/') return path;
  return "~" + path.substr(h.size());
}

// The daemon's cache status names each drive's folder on a line of its own, "<label>: <folder>".
std::optional<std::string> driveFolder(const std::string& roots, const std::string& label) {
  // The colon and space belong to what is matched, so the label "Footage" can't match a line for
  // "Footage 2".
  const std::string head = label + ": ";
  size_t at = 0;
  // The bound keeps compare in range, since it throws for a start past the end. After the last
  // line, at is size + 1 and the loop stops.
  while (at <= roots.size()) {
    size_t end = roots.find('\n', at);
    if (end == std::string::npos) end = roots.size();
    // Needs at least one character after the label, so a line without a folder counts as no
    // answer.
    if (roots.compare(at, head.size(), head) == 0 && end - at > head.size())
      return roots.substr(at + head.size(), end - at - head.size());
    at = end + 1;
  }
  return std::nullopt;
}

// Tests before adding, because unsigned addition would wrap: UINT64_MAX + 7 would come out as 6.
uint64_t saturatingSum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// An empty name counts as no name, and the email address stands in for it.
std::string myName(const std::optional<SnapshotInputs::Session>& session) {
  if (!session) return "";
  if (session->name && !session->name->empty()) return *session->name;
  return session->email;
}

// A drive's place from its store's status: none while it keeps its files on this device's own disk.
void placeDrive(const SnapshotInputs& in, const std::string& id, DriveSettings& out) {
  auto status = in.stores.find(id);
  if (status == in.stores.end() || status->second.away.place == StoreWire::Place::onThisDevice) return;
  const StoreWire::Away& away = status->second.away;
  // A disk that isn't listed still gets its name on the page, with no room and no path.
  out.location = LocalDisks::storageDisk(in.disks, away.disk).value_or(DiskChoice{away.disk, 0, false, false, {}, {}});
  // A read-only disk is still there, so it gets a location but isn't missing.
  out.locationMissing = away.place == StoreWire::Place::away || away.place == StoreWire::Place::gone;
}

KeptState keptState(uint64_t keptOffline) {
  if (keptOffline == 0) return {KeptState::Unavailable{kKeptUnavailable}};
  // byteCountText caps the count at the largest signed 64-bit number.
  return {KeptState::Unavailable{byteCountText(keptOffline) + " is kept offline on this device. " + kKeptUnavailable}};
}

}  // namespace

// Signed out reads as a member, so the pages show neither a manager's controls nor a guest's
// limits.
TeamRole teamRole(const std::optional<SnapshotInputs::Session>& session) {
  return teamRoleFromText(session ? std::string_view(session->role) : std::string_view("member"));
}

// Prefers the room measured against the limit when there is one; no reading at all gives 0.
uint64_t cacheDiskFree(const std::optional<models::DiskRoom>& room) {
  if (!room) return 0;
  return room->limitFree.value_or(room->free);
}

LocalDisks::Listing measuredDisks(const SnapshotInputs& in) {
  LocalDisks::Listing disks = in.disks;
  if (!in.cache.room || !disks.current) return disks;
  // One disk, one figure: the disk holding the cache reads the daemon's measure of it everywhere
  // it shows, not a second reading of the listing's own.
  const DiskChoice listed = *disks.current;
  // The current disk also appears among the eligible ones, so both entries are changed. They are
  // matched by name and path together, since two disks can share a name.
  const uint64_t free = cacheDiskFree(in.cache.room);
  disks.current->free = free;
  for (DiskChoice& disk : disks.eligible)
    if (disk.name == listed.name && disk.path == listed.path) disk.free = free;
  return disks;
}

DiskChoice cacheDiskChoice(const SnapshotInputs& in) {
  if (in.disks.current) return *measuredDisks(in).current;
  // With no current disk in the listing, the daemon's volume name and measure describe the cache
  // disk, without a path.
  return DiskChoice{in.cache.volume, cacheDiskFree(in.cache.room), true, true, {}, {}};
}

// Matched by path, so a disk whose label has changed is still found and shows its present name.
// One that is absent keeps its remembered name and path with no room.
DiskChoice defaultDiskChoice(const models::DefaultDisk& remembered, const LocalDisks::Listing& disks) {
  for (const DiskChoice& disk : disks.eligible)
    if (disk.path == remembered.path) return disk;
  return DiskChoice{remembered.name, 0, false, false, {}, remembered.path};
}

int64_t wholeGB(double gb) {
  // Converting a double outside int64's range (or NaN) is undefined, so those are settled first.
  if (!std::isfinite(gb) || gb < 0) return 0;
  // The largest int64 has no exact double, so the test is against the next power of two, the first
  // value that no longer fits.
  if (gb >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(gb);
}

// Rows name their drive either by id or by display name. An id match is certain; a name is used
// only when it can mean one drive.
WaitingUploads waitingUploads(const SnapshotInputs& in, const SnapshotInputs::Mount& drive) {
  WaitingUploads waiting;
  auto count = [&waiting](const models::Transfer& row) {
    ++waiting.files;
    waiting.bytes = saturatingSum(waiting.bytes, row.owed);
  };
  for (const models::Transfer& row : in.transfers) {
    if (row.owed == 0) continue;
    if (row.drive == drive.id) {
      count(row);
    } else if (row.drive == drive.name) {
      // Looks at all the mounts, since the name may be shared or may be another drive's id. Either
      // way the row is left out rather than counted for the wrong drive.
      size_t named = 0;
      bool anId = false;
      for (const SnapshotInputs::Mount& m : in.mounts) {
        anId = anId || m.id == row.drive;
        named += m.name == row.drive ? 1 : 0;
      }
      if (!anId && named == 1) count(row);
    }
  }
  return waiting;
}

DriveSettings driveSettings(const SnapshotInputs& in, const SnapshotInputs::Mount& drive, const DiskChoice& cacheDisk,
                            const desktop::Defaults& defaults) {
  const TeamRole role = teamRole(in.session);
  // Stays null both before any figures arrive and when this drive has none; measuring below tells
  // the two apart.
  const models::DriveSpace* space = nullptr;
  if (in.cache.perDrive) {
    auto found = in.cache.perDrive->find(drive.id);
    if (found != in.cache.perDrive->end()) space = &found->second;
  }

  DriveSettings out;
  out.id = drive.id;
  out.name = drive.name;
  out.colour = mounting::storedDriveColourName(defaults, drive.id);
  out.mounted = drive.mountPath.has_value();
  // A guest passes neither branch, so myAccess stays none.
  if (runsTheTeam(role)) {
    out.myAccess = DriveAccess::manage;
  } else if (role != TeamRole::guest) {
    out.myAccess = DriveAccess::edit;
  }
  out.isGuest = role == TeamRole::guest;
  out.whoCanOpen = WhoCanOpen::everyone;
  out.colourLine = drive.colourNote;
  out.colourBusy = drive.colourPending > 0;
  out.teamLoading = !in.backendAnswered;
  out.appDefault = cacheDisk;
  if (in.cache.root)
    if (const auto folder = driveFolder(*in.cache.root, drive.name)) out.storePath = abbreviated(*folder, in.home);
  placeDrive(in, drive.id, out);
  for (const DiskChoice& disk : in.disks.eligible)
    if (disk.name != cacheDisk.name) out.otherDisks.push_back(disk);
  out.measuring = !in.cache.perDrive.has_value();
  if (space) {
    // Bytes that aren't cache: kept offline, unsent and in the trash. For 10000 resident with
    // 1000, 2000 and 3000 of these, the cache's share is 4000.
    const uint64_t notCache = saturatingSum(saturatingSum(space->keptOffline, space->waiting), space->inTrash);
    // The min keeps the unsigned subtraction from wrapping when the parts exceed the resident
    // figure.
    out.used = space->resident - std::min(space->resident, notCache);
    out.keptOffline = space->keptOffline;
  }
  out.free = cacheDiskFree(in.cache.room);
  out.diskLow = in.cache.room && in.cache.room->state != models::DiskRoom::State::normal;
  out.sharedLimitGB = wholeGB(in.cache.budgetGB);
  out.ownLimitGB = defaults.int64Value(LiveDriveActions::driveLimitKey(drive.id));
  // Takes the last stop as the highest, so the stops have to come in rising order.
  out.maxLimitGB = in.cache.limitStops.empty() ? out.sharedLimitGB
                                               : std::min(out.sharedLimitGB, in.cache.limitStops.back());
  using mounting::MountOnDemand;
  out.mountWhenISignIn =
      defaults.boolValue(MountOnDemand::momentKey(mounting::Moment::signIn, drive.id)).value_or(false);
  out.mountWhenComputerStarts =
      defaults.boolValue(MountOnDemand::momentKey(mounting::Moment::startUp, drive.id)).value_or(false);
  // The files and the bytes waiting come from one reading, the transfer rows, so the card never says
  // "All uploaded" beside bytes still waiting. The cache's own waiting figure only keeps those bytes
  // out of the cache's share above.
  const WaitingUploads waiting = waitingUploads(in, drive);
  out.waitingFiles = waiting.files;
  out.waitingBytes = waiting.bytes;
  if (auto move = in.moves.find(drive.id); move != in.moves.end()) out.move = move->second;
  // Reads keptOffline from the result, so it has to come after the space figures are filled in.
  out.kept = keptState(out.keptOffline);
  out.retire = {RetireState::Idle{}};
  return out;
}

AccountSettingsState::Device deviceRow(const account::ControlPlane::Device& device,
                                       const std::optional<std::string>& thisDeviceID,
                                       std::chrono::system_clock::time_point now) {
  AccountSettingsState::Device row;
  row.id = device.id;
  row.name = device.name;
  // Without an id for this device, no row is marked, even one whose own id is empty.
  row.thisDevice = thisDeviceID.has_value() && *thisDeviceID == device.id;
  row.line = device.lastActive
                 ? "Last seen " + design::relativeDayText(milliseconds(*device.lastActive), milliseconds(now))
                 : "Approved";
  row.signedIn = true;
  return row;
}

// The order of the tests is the rule: preparing hides an offer, an offer hides the status line,
// and up to date is what remains.
UpdatesState updatesState(const SnapshotInputs& in) {
  const SnapshotInputs::Updates& u = in.updates;
  if (u.preparing) return {UpdatesState::Checking{}};
  if (u.offerVersion) {
    if (u.blocked) return {UpdatesState::WaitingForSave{*u.offerVersion}};
    return {UpdatesState::Ready{*u.offerVersion}};
  }
  if (!u.status.empty()) return {UpdatesState::Says{u.status, u.canCheck}};
  return {UpdatesState::UpToDate{in.appVersion, std::nullopt}};
}

std::string driveDiagnosticLine(const SnapshotInputs::Mount& drive) {
  std::string line = drive.name + ": " + (drive.reach ? drive.reach->detail() : "no reach yet") + "  " +
                     drive.status + "  " + drive.mountPath.value_or("not mounted") + "  " + drive.liveness;
  if (drive.legacyNote) line += "  legacy: " + *drive.legacyNote;
  return line;
}

models::Diagnostics::Snapshot diagnosticsSnapshot(const SnapshotInputs& in) {
  models::Diagnostics::Snapshot shot;
  shot.daemonStatus = in.agentDetail;
  size_t mounted = 0;
  for (const SnapshotInputs::Mount& m : in.mounts) {
    if (m.mountPath) {
      ++mounted;
      // Keeps the first mounted path only, while the count goes on; the legacy note below works
      // the same way.
      if (!shot.mount) shot.mount = m.mountPath;
    }
    if (m.legacyNote && !shot.legacy) shot.legacy = m.legacyNote;
    shot.drives.push_back(driveDiagnosticLine(m));
  }
  shot.mountStatus = in.mounts.empty()
                         ? "no drives listed"
                         : std::to_string(mounted) + " of " + std::to_string(in.mounts.size()) + " mounted";
  shot.cache = in.cache.summary;
  shot.cacheRoot = in.cache.root;
  shot.transfers = models::summaryLine(in.transfers);
  shot.transferRows.reserve(in.transfers.size());
  for (const models::Transfer& row : in.transfers)
    shot.transferRows.push_back(row.drive + "  " + models::detailLine(row) + "  " + row.path);
  return shot;
}

SettingsData snapshot(const SnapshotInputs& in, const desktop::Defaults& defaults) {
  SettingsData d;

  SettingsContext& c = d.context;
  c.role = teamRole(in.session);
  c.orgName = in.session ? in.session->orgName : "";
  c.myName = myName(in.session);
  c.signedIn = in.session.has_value();
  c.online = in.online;
  c.answering = in.transfersAnswered || in.backendAnswered;
  c.teamLoaded = in.backendAnswered;
  c.lastUpdated = in.offlineSince;

  const LocalDisks::Listing disks = measuredDisks(in);
  const DiskChoice cacheDisk = cacheDiskChoice(in);
  const std::optional<models::DefaultDisk> remembered = models::loadDefaultDisk(defaults);
  // A remembered disk is looked up in the measured listing, so if it holds the cache it shows the
  // daemon's figure too.
  const DiskChoice defaultDisk = remembered ? defaultDiskChoice(*remembered, disks) : cacheDisk;

  DeviceSettingsState& dev = d.device;
  dev.loading = false;
  dev.login = in.login;
  dev.notificationsAllowed = in.notificationsAllowed;
  for (NotificationKind kind : kAllKinds)
    if (notificationIsOn(kind, defaults)) dev.categoriesOn.insert(kind);
  dev.kinds = {NotificationKind::deviceWantsToJoin, NotificationKind::saveLanded, NotificationKind::lowOnRoom};
  using Finder = models::FinderExtensionModel::Status;
  // An unknown status leaves the value unset, so the page can tell "not known" from "off".
  if (in.finderStatus != Finder::unknown) dev.finderExtensionOn = in.finderStatus == Finder::enabled;

  StorageState& s = d.storage;
  const auto& cache = in.cache;
  s.measuring = !cache.room.has_value();
  s.error = cache.foreign;
  // The text is offered only when another copy holds the cache and this one can take over;
  // otherwise takeOver stays unset.
  if (cache.foreign && in.canTakeOver)
    s.takeOver = cache.engine == DaemonIdentity::Engine::moved ? "Reconnect from here" : "Use this copy";
  s.defaultDisk = defaultDisk;
  // An empty listing still gives the page one disk to show, the cache's own.
  s.disks = disks.eligible.empty() ? std::vector<DiskChoice>{cacheDisk} : disks.eligible;
  s.someDisksExcluded = in.disks.excluded;
  s.used = cache.freeableBytes;
  s.free = cacheDisk.free;  // the same figure the disk's own line shows
  s.stops = cache.limitStops;
  s.limitGB = wholeGB(cache.budgetGB);
  s.limitHeld = cache.room && cache.room->state != models::DiskRoom::State::normal;
  s.keptOffline = cache.keptOfflineBytes;
  s.drives.reserve(in.mounts.size());
  for (const SnapshotInputs::Mount& m : in.mounts) s.drives.push_back({m.id, m.name, std::nullopt});

  d.drives.reserve(in.mounts.size());
  for (const SnapshotInputs::Mount& m : in.mounts) d.drives.push_back(driveSettings(in, m, cacheDisk, defaults));

  d.colours = driveColourNames();

  AccountSettingsState& a = d.account;
  a.loading = false;
  a.name = c.myName;
  a.email = in.session ? in.session->email : "";
  a.devices.reserve(in.devices.size());
  for (const account::ControlPlane::Device& device : in.devices)
    a.devices.push_back(deviceRow(device, in.thisDeviceID, in.now));
  // Counts every row that owes bytes, including those waitingUploads can't tie to one drive, so it
  // can be higher than the drives' counts added up.
  a.uploading = std::count_if(in.transfers.begin(), in.transfers.end(),
                              [](const models::Transfer& row) { return row.owed != 0; });
  if (!in.devicesNote.empty()) a.leftNote = in.devicesNote;

  d.updates = updatesState(in);
  return d;
}

}  // namespace pelk::app::views::SettingsSnapshot
