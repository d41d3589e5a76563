// The settings snapshot: SettingsData built from the live models' facts (SnapshotInputs) and the
// standard defaults, and the builders of its parts. Every builder only reads: it changes no model
// and writes no defaults. The defaults are read for the remembered default disk, the four
// notification switches and, per drive, its colour, its own cache limit and its mount moments.
//
// Thread-safety: pure functions of their arguments; the defaults may be read from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/models/default_disk.h"
#include "app/models/diagnostics.h"
#include "app/services/settings/snapshot/settings_data.h"
#include "app/services/settings/snapshot/snapshot_inputs.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views::SettingsSnapshot {

// The whole snapshot, in this order: context, the cache disk, the default disk, device, storage,
// one drive per mount, colours, account, updates; organization is left none (the team page loads
// it itself).
SettingsData snapshot(const SnapshotInputs& in, const desktop::Defaults& defaults);

// The session's role read as a TeamRole in lower case; not signed in, or any other word: member.
TeamRole teamRole(const std::optional<SnapshotInputs::Session>& session);

// The room's limitFree when set, else its free; 0 while the room is not known.
uint64_t cacheDiskFree(const std::optional<models::DiskRoom>& room);

// The disk listing with the disk holding the cache (the listing's current disk, and the eligible
// entry of its name and path) reading cacheDiskFree once the room is known, so that one disk shows
// one free figure on every line that names it.
LocalDisks::Listing measuredDisks(const SnapshotInputs& in);

// The measured listing's current disk; else one named after the cache's volume, with
// cacheDiskFree, internal and connected, no total and no path.
DiskChoice cacheDiskChoice(const SnapshotInputs& in);

// The first eligible disk at the remembered path; else the remembered disk as one not plugged in
// (free 0, not internal, not connected, no total, the remembered path).
DiskChoice defaultDiskChoice(const models::DefaultDisk& remembered, const LocalDisks::Listing& disks);

// The cache's budget as whole GB, the fraction dropped; a budget that is not a number, infinite or
// negative is 0, and one past the largest signed 64-bit number is that number.
int64_t wholeGB(double gb);

// One mounted drive's settings; `cacheDisk` is cacheDiskChoice(in).
DriveSettings driveSettings(const SnapshotInputs& in, const SnapshotInputs::Mount& drive, const DiskChoice& cacheDisk,
                            const desktop::Defaults& defaults);

// What waits to upload from this device for one drive, read from one place: the transfer rows that
// owe bytes and belong to the drive (by its id, or by its name when no mount has the row's text as
// its id and exactly one mount has it as its name: two drives of one name cannot tell their rows
// apart, so neither counts them), their number and the bytes they owe (capped at 2^64 - 1).
struct WaitingUploads {
  int64_t files = 0;
  uint64_t bytes = 0;
};
WaitingUploads waitingUploads(const SnapshotInputs& in, const SnapshotInputs::Mount& drive);

// One device of the account: "Approved" without a last activity, else "Last seen " and the day
// text of it against `now`.
AccountSettingsState::Device deviceRow(const account::ControlPlane::Device& device,
                                       const std::optional<std::string>& thisDeviceID,
                                       std::chrono::system_clock::time_point now);

// First match: preparing is checking; an offer is waitingForSave while blocked, else ready; a
// status line says it; else up to date with the application's version.
UpdatesState updatesState(const SnapshotInputs& in);

// The figures the diagnostics panel writes out.
models::Diagnostics::Snapshot diagnosticsSnapshot(const SnapshotInputs& in);

// name + ": " + the reach's line (or "no reach yet") + "  " + status + "  " + the mount path (or
// "not mounted") + "  " + liveness, then "  legacy: " + the legacy note when there is one.
std::string driveDiagnosticLine(const SnapshotInputs::Mount& drive);

}  // namespace pelk::app::views::SettingsSnapshot
