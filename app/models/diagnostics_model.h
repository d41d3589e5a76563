// DiagnosticsModel: the collecting state of the support panel. "Collect diagnostics" takes the
// application's snapshot and hands it to this device's collector, which zips the logs, the drive
// list and the versions into the Downloads folder with the secrets removed ("Hide file paths"
// also writes the home folder as "~"); the archive is then shown selected in the file manager.
// Nothing is sent anywhere. `note` says what the panel is for, that a collection runs, or how the
// last one ended, until the next one starts.
//
// Ownership and threads: AppState makes one at start and keeps it for the life of the process;
// the tray and the settings window observe that one. Every member is used on the GUI thread; the
// collector runs on the mounting pool and its result comes back to finish (dropped when the model
// has gone). `working` is the only guard against a second collection.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <string>

#include "app/models/diagnostics.h"
#include "app/spine/tokens/safeguards.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/file_manager.h"
#include "platform/result.h"

namespace pelk::app::views {

struct DiagnosticsServices {
  using Snapshot = models::Diagnostics::Snapshot;
  using Outcome = Result<std::string, models::Diagnostics::Failure>;

  // The application-side snapshot that goes into the bundle, taken on the GUI thread from the
  // live models.
  std::function<Snapshot()> snapshot;
  // The collector over a snapshot, removing file paths when asked (blocking; off the GUI thread):
  // the archive's path or why there is none.
  std::function<Outcome(const Snapshot& snapshot, bool redactPaths)> collect;
  // Shows the written archive selected in the file manager (GUI thread).
  std::function<void(const std::string& archive)> show;

  // The collector of the copy at `copyFolder` in the system's temporary folder, and the archive
  // revealed through `files` when it lies in the Downloads folder the desktop names.
  static DiagnosticsServices live(const std::string& copyFolder, std::function<Snapshot()> snapshot,
                                  desktop::FileManager files);
};

class DiagnosticsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one diagnostics model")
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(bool hidePaths READ hidePaths WRITE setHidePaths NOTIFY hidePathsChanged)
  Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)

 public:
  static constexpr const char* kAbout =
      "Zips this device's logs, its drive list and its versions into Downloads, with tokens, keys, share passwords "
      "and signed URLs removed. Nothing is sent: read the bundle, then decide.";
  static constexpr const char* kCollecting = "Collecting. This takes a few seconds.";

  explicit DiagnosticsModel(DiagnosticsServices services, QObject* parent = nullptr);

  bool working() const { return working_; }
  bool hidePaths() const { return hide_paths_; }
  void setHidePaths(bool on);
  const std::string& note() const { return note_; }

  // "Collect diagnostics" pressed: the tier-0 line of collectDiagnostics and the refusal cleared
  // through `safeguards` (when given), then the snapshot collected.
  Q_INVOKABLE void collectPressed(pelk::spine::Safeguards* safeguards);
  // Starts a collection of the snapshot; nothing while one runs. Hide file paths is read once,
  // here.
  void collect(const DiagnosticsServices::Snapshot& snapshot);
  // Ends a collection with the archive's path or the failure, and whether paths were removed.
  void finish(const DiagnosticsServices::Outcome& outcome, bool redacted);

 signals:
  void workingChanged();
  void hidePathsChanged();
  void noteChanged();

 private:
  QString noteText() const { return QString::fromStdString(note_); }
  void setWorking(bool on);
  void setNote(std::string note);

  DiagnosticsServices services_;
  const desktop::AppLogger log_;
  bool working_ = false;
  bool hide_paths_ = false;
  std::string note_ = kAbout;
};

}  // namespace pelk::app::views
