// AppState's pieces for tests, over a home folder of the test's: no service manager tool, no
// shared client unless the test gives one, the drive list with no client, a notice centre that
// keeps what it is given, an approver whose lines the test reads, and no File Provider.
// Thread-safety: build on the test's thread; the approver's lines arrive from its own thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/state/app_state.h"

namespace pelk::spine::testing {

struct ApproverLines {
  std::mutex lock;
  std::vector<std::string> lines;
  std::vector<std::string> taken() {
    std::lock_guard<std::mutex> g(lock);
    return lines;
  }
};

inline AppStatePieces testPieces(const std::string& home, std::shared_ptr<ApproverLines> approver = nullptr) {
  AppStatePieces p(desktop::AppPlaces::forHome(home));
  p.agents = AgentManager{home + "/no-manager", {}, home + "/no-units"};
  p.sharedClient = [] { return nullptr; };
  p.drives = [places = p.places](desktop::Defaults& defaults, mounting::Notifiers& notifiers) {
    mounting::DriveServices drive{mounting::MountServices(places)};
    drive.defaults = &defaults;
    mounting::DrivesServices s(std::move(drive));
    s.notifiers = &notifiers;
    return s;
  };
  p.notices = [](desktop::DesktopNotices&) { return std::make_unique<mounting::testing::RecordingCentre>(); };
  if (!approver) approver = std::make_shared<ApproverLines>();
  p.eject.volumes = [] { return std::vector<std::string>{"/Volumes/pelk/01hq3v9zk4m8x2c6d0r5t7w9ya"}; };
  p.eject.saving = [] { return std::optional<std::vector<app::Saving>>(std::vector<app::Saving>{}); };
  p.eject.mark = [approver](const std::string& volume) {
    std::lock_guard<std::mutex> g(approver->lock);
    approver->lines.push_back("marked " + volume);
  };
  p.eject.log = [approver](const std::string& line) {
    std::lock_guard<std::mutex> g(approver->lock);
    approver->lines.push_back(line);
  };
  p.domains = std::make_shared<NoFileProvider>();
  return p;
}

}  // namespace pelk::spine::testing
