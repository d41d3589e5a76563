/*
 * Runs one diagnostics collection at a time and tells the panel how it goes. collectPressed takes
 * the snapshot on the calling thread, collect hands it to a background task, and finish turns the
 * outcome into the note and a log line and has the archive shown. The working flag goes up before
 * the task starts and comes down first thing in finish. Taking the snapshot, collecting and
 * showing go through replaceable functions, which live fills with the real ones.
 */
#include "app/models/diagnostics_model.h"

#include <QStandardPaths>

#include "app/spine/mounting/background.h"
#include "app/models/reveal_in_finder.h"

namespace pelk::app::views {

namespace Diagnostics = models::Diagnostics;

DiagnosticsServices DiagnosticsServices::live(const std::string& copyFolder, std::function<Snapshot()> snapshot,
                                              desktop::FileManager files) {
  DiagnosticsServices s;
  s.snapshot = std::move(snapshot);
  // The folder is captured by value because this runs later on another thread, when the caller's
  // string may be gone.
  s.collect = [copyFolder](const Snapshot& shot, bool redact) {
    return Diagnostics::run(shot, redact, copyFolder, Diagnostics::systemTemporaryFolder());
  };
  s.show = [files = std::move(files)](const std::string& archive) {
    // The collector writes into the Downloads folder the desktop names; an archive anywhere else
    // is not shown (the gate logs why).
    const std::string downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
    RevealInFinder::reveal(archive, {downloads}, false, files);
  };
  return s;
}

DiagnosticsModel::DiagnosticsModel(DiagnosticsServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), log_(desktop::appLogger("host")) {}

void DiagnosticsModel::setHidePaths(bool on) {
  // An unchanged value emits nothing, so a bound control that writes back what it was just given
  // starts no loop.
  if (on == hide_paths_) return;
  hide_paths_ = on;
  emit hidePathsChanged();
}

void DiagnosticsModel::setWorking(bool on) {
  if (on == working_) return;
  working_ = on;
  emit workingChanged();
}

void DiagnosticsModel::setNote(std::string note) {
  if (note == note_) return;
  note_ = std::move(note);
  emit noteChanged();
}

void DiagnosticsModel::collectPressed(spine::Safeguards* safeguards) {
  if (safeguards) safeguards->unprompted(spine::Safeguard::Action::collectDiagnostics);
  // The snapshot is taken even while a collection runs; collect then drops it.
  collect(services_.snapshot ? services_.snapshot() : DiagnosticsServices::Snapshot{});
}

void DiagnosticsModel::collect(const DiagnosticsServices::Snapshot& snapshot) {
  if (working_) return;
  setWorking(true);
  setNote(kCollecting);
  // The flag and the collector are copied here so that the task does not read the model from its
  // own thread. The same flag value travels on to finish, so the log tells what was used even if
  // the setting has changed since.
  const bool redact = hide_paths_;
  const auto run = services_.collect;
  mounting::inBackground<DiagnosticsServices::Outcome>(
      this,
      [run, snapshot, redact]() -> DiagnosticsServices::Outcome {
        // Calling an empty std::function would throw on the background thread, so a missing
        // collector becomes an ordinary failure.
        if (!run) return Err(Diagnostics::Failure{Diagnostics::Failure::Kind::failed, -1, "no collector"});
        return run(snapshot, redact);
      },
      [this, redact](DiagnosticsServices::Outcome outcome) { finish(outcome, redact); });
}

void DiagnosticsModel::finish(const DiagnosticsServices::Outcome& outcome, bool redacted) {
  setWorking(false);
  if (!outcome.ok()) {
    const std::string why = outcome.error().description();
    setNote("Could not collect diagnostics: " + why);
    log_.error("diagnostics failed: %{public}s", why);
    return;
  }
  const std::string& archive = *outcome;
  // Only the file name goes into the note: "/a/Downloads/x.tar.gz" gives "x.tar.gz", and a path
  // without a slash is kept whole.
  const size_t slash = archive.find_last_of('/');
  const std::string name = slash == std::string::npos ? archive : archive.substr(slash + 1);
  setNote("Wrote " + name + " to Downloads. Open it and read manifest.txt before you send it.");
  log_.log("diagnostics bundle written, paths %{public}s", std::string(redacted ? "redacted" : "kept"));
  if (services_.show) services_.show(archive);
}

}  // namespace pelk::app::views
