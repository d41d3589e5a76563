/*
 * Turns a yes-or-no probe into a status, a repeating check and the sentences of a notice. Control
 * centres on refresh(), which stores the probe's answer and then either clears what the off state
 * had gathered or makes sure one wait is running, and that wait's function calls refresh() again.
 * applicationBecameActive() combines a fresh answer with the flag left by pressSettings(), so the
 * press has to come before the return to count. The static functions build a probe and an action
 * that can be passed to the constructor.
 */
#include "app/models/finder_extension_model.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/spine/links/app_move.h"
#include "platform/files.h"

namespace pelk::app::models {

FinderExtensionModel::FinderExtensionModel(bool inApplications, Probe probe, OpenSettings openSettings,
                                           GuiWaits waits, std::chrono::milliseconds recheck, QObject* parent)
    : QObject(parent),
      inApplications_(inApplications),
      probe_(std::move(probe)),
      openSettings_(std::move(openSettings)),
      waits_(std::move(waits)),
      recheck_(recheck) {}

FinderExtensionModel::~FinderExtensionModel() = default;

FinderExtensionModel::InstalledPlaces FinderExtensionModel::InstalledPlaces::ofThisBuild(
    const std::string& copyFolder) {
  return {PELK_FILE_MANAGER_MODULE, PELK_FILE_MANAGER_EMBLEM, PELK_FINDER_PROGRAM_FILE, copyFolder + "/bin/pelk-finder"};
}

FinderExtensionModel::Probe FinderExtensionModel::installedProbe(InstalledPlaces places) {
  // The disk is read on each call, not here, so an install step that finishes while the model runs
  // is seen by the next recheck.
  return [places = std::move(places)] {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(places.module, ignored)) return false;
    if (!std::filesystem::is_regular_file(places.emblem, ignored)) return false;
    auto named = platform::read_file(places.programFile);
    if (!named.ok()) return false;
    // With no newline find() gives npos, and substr then takes the whole text, so a file without a
    // final line break works too.
    const std::string line = named->substr(0, named->find('\n'));
    if (line.empty()) return false;
    const auto real = [](const std::string& path) {
      std::error_code failed;
      auto resolved = std::filesystem::canonical(path, failed);
      return failed ? std::optional<std::filesystem::path>() : std::optional(resolved);
    };
    const auto namedProgram = real(line);
    // The first test matters: two paths that both fail to resolve give two empty optionals, which
    // compare equal and would read as on.
    return namedProgram && namedProgram == real(places.program);
  };
}

FinderExtensionModel::Probe FinderExtensionModel::liveProbe(const std::string& copyFolder) {
  return installedProbe(InstalledPlaces::ofThisBuild(copyFolder));
}

FinderExtensionModel::OpenSettings FinderExtensionModel::liveOpenSettings() {
  return [] {
    desktop::appLogger("host").log("the file manager's extension is turned on by the install's file-manager step; no settings to open");
  };
}

bool FinderExtensionModel::runsFromApplications(const std::string& copyFolder, const std::string& home) {
  return !spine::AppMove::needsMove(copyFolder, home);
}

void FinderExtensionModel::refresh() {
  setStatus(probe_() ? Status::enabled : Status::disabled);
  if (status_ == Status::enabled) {
    // No wait exists until the first off answer.
    if (watching_) watching_->cancel();
    rechecking_ = false;
    pressed_ = false;
    setCameBackStillOff(false);
    return;
  }
  // Starting again here would replace the running wait, so frequent refreshes would keep pushing
  // the recheck back.
  if (rechecking_) return;
  rechecking_ = true;
  // The wait is made once and kept: a refresh that its own wait runs must not destroy it.
  if (!watching_) watching_ = waits_();
  recheckLater();
}

void FinderExtensionModel::recheckLater() {
  watching_->start(recheck_, [this] {
    // The wait belongs to the model, so the model is alive here. A refresh that finds the
    // extension on ends the recheck; one that finds it off leaves it to wait again.
    refresh();
    // After an off answer rechecking_ is still set and the one-shot wait has run out, so it is
    // started again; a wait already begun during refresh() is left alone.
    if (rechecking_ && !watching_->waiting()) recheckLater();
  });
}

void FinderExtensionModel::applicationBecameActive() {
  refresh();
  if (status_ == Status::disabled && pressed_) setCameBackStillOff(true);
}

void FinderExtensionModel::pressSettings() {
  pressed_ = true;
  if (openSettings_) openSettings_();
}

std::vector<std::string> FinderExtensionModel::noticeLines() const {
  // Before the first refresh the status is unknown, and that shows no notice either.
  if (status_ != Status::disabled) return {};
  std::vector<std::string> lines{"Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files."};
  if (!inApplications_ || cameBackStillOff_) {
    lines.push_back("Don't see PELK DRIVE there? Quit PELK DRIVE and open it from your Applications folder.");
  }
  return lines;
}

QStringList FinderExtensionModel::noticeLineTexts() const {
  QStringList out;
  for (const std::string& line : noticeLines()) out.push_back(QString::fromStdString(line));
  return out;
}

void FinderExtensionModel::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  emit statusChanged();
  // noticeLines() is computed from the status and cameBackStillOff_, so both setters announce it.
  emit noticeLinesChanged();
}

void FinderExtensionModel::setCameBackStillOff(bool value) {
  if (value == cameBackStillOff_) return;
  cameBackStillOff_ = value;
  emit cameBackStillOffChanged();
  emit noticeLinesChanged();
}

}  // namespace pelk::app::models
