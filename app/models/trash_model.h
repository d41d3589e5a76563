// TrashModel: the application's view of a drive's Trash. A load asks the daemon, one request after
// another off the GUI thread, for the recently deleted items (operation 26, at most 200, the whole
// drive), the Trash's total (operation 29) and the restores the gateway refused for everyone
// (operation 49), then applies the three answers on the GUI thread, each on its own: a failed list
// empties the rows, a failed total hides the total, a failed refused-list hides its sentences. The
// application's own write probes (".install-check", ".eject-probe-…") are never shown. A restore
// (operation 27) brings an item back where it was and says where in `landed`, then reloads and asks
// for the refused publications once more 0.8 seconds later, so a restore the gateway refuses shows
// its sentence. The polling loop reloads every 30 seconds, and 2, 4, 8, 16, then 30 seconds after
// failed loads.
//
// The owner gives it a daemon client (the shared one, or a drive's own; none without an
// application-group container), the waits of its loop and the restore's label.
//
// Thread-safety: a GUI-thread object. Loads and restores run their requests on worker threads and
// apply their answers on the GUI thread; two loads may overlap. Loads are numbered, and a load's
// answers are dropped once a load asked after it has applied its own: the reload after the last of
// several restores must not be undone by an earlier reload that answers late, which would put a
// restored item back in the list.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/gui_wait.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::models {

inline constexpr const char* kTrashConnecting = "Connecting\u2026";
inline constexpr const char* kTrashUnavailable = "Trash unavailable";
inline constexpr const char* kNothingDeleted = "Nothing deleted recently";

// One load's answers, in the order they were asked.
struct TrashLoad {
  Result<Bytes, DaemonError> list = Err(DaemonError{});
  Result<Bytes, DaemonError> stats = Err(DaemonError{});
  Result<Bytes, DaemonError> refused = Err(DaemonError{});
};
// The list request: at most 200 items under "/".
Bytes trashListRequest();
TrashLoad askForTrash(const DaemonRequesting& client);

// The folder a restored item came back into: the path without its last component, or "the top of
// the drive" when that leaves "/" or nothing.
std::string restoredPlaceText(const std::string& path);
// Whether a trashed path is one of the application's own write probes: a last component of
// ".install-check", or one that begins with ".eject-probe-".
bool isWriteProbe(const std::string& path);

class TrashModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)
  Q_PROPERTY(QString landed READ landedText NOTIFY landedChanged)

 public:
  using Stamp = std::function<std::string()>;

  static constexpr std::chrono::milliseconds kPace{30'000};
  // The pause while the drive's index is still being built, which ends within seconds.
  static constexpr std::chrono::milliseconds kBuildingPace{2'000};
  static constexpr std::chrono::milliseconds kRecheck{800};
  static constexpr uint64_t kListLimit = 200;

  using Client = std::shared_ptr<const DaemonRequesting>;

  // Requests in flight keep the client; none without an application-group container.
  explicit TrashModel(Client client, GuiWaits waits = liveGuiWaits(), Stamp stamp = nullptr,
                      QObject* parent = nullptr);
  // The process's shared client, which lives as long as the process (none: no client).
  static Client unowned(const DaemonRequesting* client);
  ~TrashModel() override;

  // One load: the three requests, then their answers applied. Without a client, the unavailable
  // note at once and a finished task.
  QFuture<void> reload();
  // The polling loop: a load, then the pause after it, until stop.
  void start();
  void stop();
  bool polling() const { return polling_; }
  // The pause the loop takes after a load: 30 seconds, or 2 to the power of the failed loads in a
  // row, at most 30; 2 seconds while the drive's index is being built.
  std::chrono::milliseconds pause() const;

  // Restores one item where it was; the task ends once `landed` says how it went. Nothing without
  // a client.
  QFuture<void> restore(const Retained& row);

  const std::vector<Retained>& rows() const { return rows_; }
  const std::string& note() const { return note_; }
  const std::string& landed() const { return landed_; }
  const std::set<uint64_t>& restoring() const { return restoring_; }
  uint64_t window() const { return window_; }
  const std::optional<uint64_t>& inTrash() const { return inTrash_; }
  const std::vector<std::string>& refused() const { return refused_; }
  bool more() const { return more_; }
  int64_t failedAttempts() const { return failedAttempts_; }
  // One line for a page's header: empty without rows, else "40+ items · 2.1 GB in Trash ·
  // 30-day window", the bytes only when the total is known and the days only for a window of a
  // day or more. The bytes are the listed items' sizes added up while the list holds every item,
  // else the drive's total.
  std::string summary() const;

  QString noteText() const { return QString::fromStdString(note_); }
  QString landedText() const { return QString::fromStdString(landed_); }

 signals:
  void rowsChanged();
  void noteChanged();
  void landedChanged();
  void restoringChanged();
  void windowChanged();
  void inTrashChanged();
  void refusedChanged();
  void moreChanged();

 private:
  // The bytes the summary gives, once the total is known.
  uint64_t shownTotal() const;
  QFuture<void> load(std::function<void()> applied);
  void apply(const TrashLoad& answers);
  void applyList(const Result<Bytes, DaemonError>& reply);
  void applyStats(const Result<Bytes, DaemonError>& reply);
  void applyRefused(const Result<Bytes, DaemonError>& reply);
  void landRestore(const Retained& row, const Result<Bytes, DaemonError>& reply);
  void recheckRefused();
  void loopOnce();
  void setRows(std::vector<Retained> rows);
  void setNote(const std::string& note);
  void setInTrash(std::optional<uint64_t> total);
  void setRefused(std::vector<std::string> refused);
  void listFailed();

  Client client_;
  GuiWaits waits_;
  Stamp stamp_;
  desktop::AppLogger log_;
  std::unique_ptr<GuiWait> loopWait_;
  std::vector<std::unique_ptr<GuiWait>> rechecks_;
  bool polling_ = false;

  std::vector<Retained> rows_;
  std::string note_ = kTrashConnecting;
  std::string landed_;
  std::set<uint64_t> restoring_;
  uint64_t window_ = 0;
  std::optional<uint64_t> inTrash_;
  std::vector<std::string> refused_;
  bool more_ = false;
  int64_t failedAttempts_ = 0;
  // The last list answered that the drive's index is still being built.
  bool building_ = false;
  uint64_t loadsAsked_ = 0;
  uint64_t loadsApplied_ = 0;
};

}  // namespace pelk::app::models
