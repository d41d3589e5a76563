// Transfers: the application's live picture of bytes in flight. Every 5 seconds it asks the daemon
// what this device uploads and downloads (operation 19, with stop reasons), reads the SMB server's
// `landings` board, asks for the uploads other devices are making (operation 60) and the files open
// on other devices (operation 66), merges the daemon's rows and the landings into one list,
// measures a rate for every row from its own recent samples, and publishes the rows, a one-line
// note, the uploads elsewhere and the open-elsewhere answer. Its owner gives it the shared daemon
// client (none without an application-group container), the board's place and a clock, sets its
// rows callback and stamps the session-ended flag.
//
// Thread-safety: a GUI-thread object. The poll's requests and the board read run on a worker
// thread of their own; their results come back to the GUI thread in one step, which clears the
// poll in flight and applies them in order. At most one poll is in flight.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/presence_answer.h"
#include "app/models/transfer.h"
#include "app/models/transfer_rows.h"
#include "app/spine/daemon/daemon_client.h"
#include "platform/clock.h"
#include "platform/desktop/app_log.h"

template <typename T>
class QPromise;

namespace pelk::app::models {

// The notes of the list.
inline constexpr const char* kConnecting = "Connecting\u2026";
inline constexpr const char* kNothingMoving = "Nothing uploading or downloading";
inline constexpr const char* kNotConnected =
    "PELK DRIVE isn't connected, so transfers can't be shown. It reconnects by itself; if this stays, use Reconnect "
    "under Support. Your files weren't touched.";
// "PELK DRIVE can't reach its own files, so transfers can't be shown. Install PELK DRIVE again from
// <the download site>. Your files weren't touched."
std::string noContainerNote();

// What one poll gathers off the GUI thread, in order: operation 19 with stop reasons, the board,
// operation 60, operation 66, each request on its own connection.
struct TransfersPoll {
  Result<Bytes, DaemonError> transfers = Err(DaemonError{});
  std::vector<LandingLine> landings;
  Result<Bytes, DaemonError> uploads = Err(DaemonError{});
  Result<Bytes, DaemonError> openElsewhere = Err(DaemonError{});
};
TransfersPoll askForTransfers(const DaemonRequesting& client, const std::optional<std::string>& landings);

class Transfers : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)
  Q_PROPERTY(bool answered READ answered NOTIFY answeredChanged)
  Q_PROPERTY(QString summary READ summaryText NOTIFY rowsChanged)

 public:
  struct Clock {
    platform::NanosClock monotonic;      // samples, the list's age
    std::function<int64_t()> wallMillis;  // when the last rate was measured
    static Clock live();
  };
  struct LastRate {
    double bytesPerSecond = 0;
    int64_t atWallMillis = 0;
    bool operator==(const LastRate&) const = default;
  };
  // Told the landing lines each time the landings board has been read (the landing notices).
  using RowsCallback = std::function<void(const std::vector<LandingLine>&)>;

  static constexpr std::chrono::milliseconds kTick{5000};

  // `client` must outlive every poll (the shared client lives as long as the process).
  Transfers(const DaemonRequesting* client, std::optional<std::string> landings, Clock clock = Clock::live(),
            QObject* parent = nullptr);
  ~Transfers() override;

  // The ticker: a poll at once, then one every 5 seconds on the monotonic clock; a tick while a
  // poll is in flight starts none. Runs until stopWatching.
  void watch();
  void stopWatching();
  // The poll in flight, else a new one; without a client the no-container note, and a finished
  // task.
  QFuture<void> start();

  const std::vector<Transfer>& rows() const { return rows_; }
  const std::vector<UploadFromElsewhere>& elsewhere() const { return elsewhere_; }
  const PresenceAnswer& openElsewhere() const { return openElsewhere_; }
  const std::string& note() const { return note_; }
  const std::optional<LastRate>& lastRate() const { return lastRate_; }
  bool answered() const { return answered_; }
  uint64_t owedBytes() const { return models::owedBytes(rows_); }
  std::string summaryLine() const { return models::summaryLine(rows_); }
  const Samples& samples() const { return samples_; }

  bool sessionEnded() const { return sessionEnded_; }
  // The owner's stamp: a change is written into every published row (the rows callback is not
  // called for it).
  void setSessionEnded(bool ended);
  void setOnRows(RowsCallback onRows) { onRows_ = std::move(onRows); }

  QString noteText() const { return QString::fromStdString(note_); }
  QString summaryText() const { return QString::fromStdString(summaryLine()); }

 signals:
  void rowsChanged();
  void elsewhereChanged();
  void openElsewhereChanged();
  void noteChanged();
  void lastRateChanged();
  void answeredChanged();

 private:
  void apply(const TransfersPoll& result);
  void applyTransfers(const Result<Bytes, DaemonError>& reply, const std::vector<LandingLine>& landings);
  void applyUploads(const Result<Bytes, DaemonError>& reply);
  void applyOpenElsewhere(const Result<Bytes, DaemonError>& reply);
  void publish(std::vector<Transfer> rows, const std::string& note, const std::optional<std::string>& logText);
  void keepLastList(const std::string& reason);
  void setAnswered(bool answered);

  const DaemonRequesting* client_;
  std::optional<std::string> landings_;
  Clock clock_;
  desktop::AppLogger log_;
  QTimer ticker_;

  std::vector<Transfer> rows_;
  std::vector<UploadFromElsewhere> elsewhere_;
  PresenceAnswer openElsewhere_;
  std::string note_ = kConnecting;
  std::optional<LastRate> lastRate_;
  bool sessionEnded_ = false;
  RowsCallback onRows_;
  Samples samples_;
  bool answered_ = false;
  std::shared_ptr<QPromise<void>> asking_;
  QFuture<void> askingFuture_;
  std::optional<int64_t> heardNanos_;
};

}  // namespace pelk::app::models
