/*
 * Fills plain inputs for snapshot tests, plus a defaults store written to a temporary folder.
 * Fields that a helper doesn't assign keep the defaults their types give them, so a test overrides
 * just what it is about.
 */
#include "app/services/settings/snapshot/testing/snapshot_fixture.h"

#include <stdexcept>

namespace pelk::app::views::testing {

// Relies on dir_ being declared before defaults_: the folder must exist when the file path is
// joined, and it is removed after the store is gone.
TableDefaults::TableDefaults(std::initializer_list<Row> rows)
    : defaults_(std::make_unique<desktop::Defaults>(dir_.join("defaults.json"))) {
  // A failed write throws, so a test can't go on with a key silently absent.
  for (const Row& row : rows)
    if (!defaults_->set(row.first, row.second)) throw std::runtime_error("cannot write defaults key " + row.first);
}

SnapshotInputs memberInputs() {
  SnapshotInputs in;
  in.session = SnapshotInputs::Session{"member", "Atelier", "Ann Lee", "ann@example.com"};
  in.online = true;
  in.cache.volume = "System";
  in.cache.budgetGB = 20;
  in.cache.limitStops = {5, 10, 20, 50};
  in.appVersion = "1.4.2";
  in.home = "/home/ann";
  return in;
}

SnapshotInputs::Mount mountOf(std::string id, std::string name, std::optional<std::string> path) {
  SnapshotInputs::Mount m;
  m.id = std::move(id);
  m.name = std::move(name);
  m.mountPath = std::move(path);
  // Reads the member, since the parameter has been moved from by now.
  m.status = m.mountPath ? "Mounted" : "Not mounted";
  m.liveness = "ok";
  return m;
}

models::Transfer transferOf(std::string drive, uint64_t owed, std::string path) {
  models::Transfer row;
  row.drive = std::move(drive);
  // A row that owes nothing still needs a size: owed 0 gives size 1000, while owed 250 gives size
  // 250, so the whole file is still owed.
  row.size = owed == 0 ? 1000 : owed;
  row.owed = owed;
  row.path = std::move(path);
  return row;
}

}  // namespace pelk::app::views::testing
