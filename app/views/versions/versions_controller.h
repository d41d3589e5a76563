// VersionsController: the model object behind the versions sheet of one file. It holds the
// sheet's state (VersionsModel), reads the list of versions from the drive's own daemon socket
// (operation 33, the newest 5000), makes an earlier version current (34) or saves one beside the
// file as a copy (46), puts every outcome into one sentence and writes a log line for it. After a
// restore or copy that reached the daemon it reloads the list and calls `changed`, so the window
// refreshes what it shows of the drive. While the sheet is up, the window tells it each time the
// drive changed, so saves made elsewhere (through the mount, on another device) show as they land.
//
// Every request goes on a fresh client (30 seconds) made for the socket, off the GUI thread; the
// outcome comes back by a queued call. Loads are numbered, and only the latest one's outcome is
// applied: a list asked before a restore that answers after the restore's own reload would
// otherwise put the old list back, showing the restored version as earlier.
//
// QML reads the model through the properties below and acts through the invokable methods; the
// sheet keeps only its selection. Version ids pass to QML as decimal texts, so no id is rounded.
//
// Thread-safety: a GUI-thread object; the requests alone run on workers.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/spine/daemon/daemon_client.h"
#include "app/models/versions/versions_model.h"
#include "app/views/versions/version_rows.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

// "… isn’t at this place on the drive any more. It may have moved or been renamed."
inline constexpr const char* kMovedAway = " isn\u2019t at this place on the drive any more. It may have moved or been renamed.";

class VersionsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the window that shows the sheet")

  Q_PROPERTY(QString name READ name NOTIFY modelChanged)
  // The name as the views draw it (shownName).
  Q_PROPERTY(QString shownName READ shownName NOTIFY modelChanged)
  Q_PROPERTY(QString path READ path NOTIFY modelChanged)
  Q_PROPERTY(QString drive READ drive NOTIFY modelChanged)
  Q_PROPERTY(bool isFolder READ isFolder NOTIFY modelChanged)
  // The symbol of the file's kind ("film", "folder", "doc", ...).
  Q_PROPERTY(QString kindSymbol READ kindSymbol NOTIFY modelChanged)
  // "failed", "loading", "loaded", "folder" or "unmounted"; failedText is the failed sentence.
  Q_PROPERTY(QString phase READ phase NOTIFY modelChanged)
  Q_PROPERTY(QString failedText READ failedText NOTIFY modelChanged)
  Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY modelChanged)
  Q_PROPERTY(bool offline READ offline NOTIFY modelChanged)
  // "Showing the newest 5,000. Older ones are still kept on the drive." when the daemon holds more.
  Q_PROPERTY(QString moreNote READ moreNote NOTIFY modelChanged)
  // "No earlier versions yet"'s message, with the file's name and the days.
  Q_PROPERTY(QString noEarlierText READ noEarlierText NOTIFY modelChanged)
  // The current version: {id, stamp, size (its byte count)}, or undefined.
  Q_PROPERTY(QVariant current READ current NOTIFY modelChanged)
  // The window's item for the file (an mwItem), or undefined.
  Q_PROPERTY(QVariant item READ item NOTIFY modelChanged)
  Q_PROPERTY(VersionRows* earlier READ earlierRows CONSTANT)
  // "restoring", "copying", "restored", "copied", "failed" or "idle"; actVersion the id of the one
  // restoring or copying; actText the finished outcome's sentence.
  Q_PROPERTY(QString act READ act NOTIFY modelChanged)
  Q_PROPERTY(QString actVersion READ actVersion NOTIFY modelChanged)
  Q_PROPERTY(QString actText READ actText NOTIFY modelChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY modelChanged)

 public:
  using Client = std::shared_ptr<const DaemonRequesting>;
  // A fresh client for a socket; the live one is a DaemonClient with 30 seconds.
  using Clients = std::function<Client(const std::string& socket)>;
  // Runs a request's work off the GUI thread; the live one starts a worker thread.
  using Worker = std::function<void(std::function<void()>)>;
  using Changed = std::function<void()>;

  struct Services {
    Clients clients;
    Worker worker;
    std::function<std::string()> stamp;  // the label a restore or copy carries: hostStamp
    std::function<int64_t()> clock;      // milliseconds since 1970
  };
  static Services live();

  static constexpr uint64_t kListLimit = 5000;
  static constexpr double kSeconds = 30;

  // Sends nothing; the sheet loads when it is shown.
  VersionsController(VersionsSubject subject, std::string socket, bool mounted, bool online, Changed changed,
                     Services services = live(), QObject* parent = nullptr);
  ~VersionsController() override;

  const VersionsModel& model() const { return model_; }
  bool mounted() const { return mounted_; }

  // Whether the drive is mounted and the network up, as they change.
  Q_INVOKABLE void update(bool mounted, bool online);
  // Reads the list (also the sheet's "Try again").
  Q_INVOKABLE void load();
  // The drive changed while the sheet is up (its change journal moved): the list is read again,
  // quietly over the one shown, when one is shown or on its way. A failed list waits for "Try
  // again", an unmounted drive for its mount, and a folder has none.
  void driveChanged();
  void restore(const FileVersion& version);
  void saveCopy(const FileVersion& version);

  // The sheet's ways in, by the version's id text; an id no longer listed does nothing.
  Q_INVOKABLE void restoreVersion(const QString& id);
  Q_INVOKABLE void saveCopyOf(const QString& id);
  // Whether an earlier version of that id is listed: the sheet keeps its selection only then.
  Q_INVOKABLE bool isEarlier(const QString& id) const;
  // "<date> selected", or "Pick a version" without an earlier one of that id.
  Q_INVOKABLE QString selectionText(const QString& id) const;
  // The keys' help: "Saves it beside the file as …" and "Make the … version current"; empty
  // without a selection.
  Q_INVOKABLE QString copyHelp(const QString& id) const;
  Q_INVOKABLE QString restoreHelp(const QString& id) const;
  // The restore's confirmation for that version, as SettingsConfirm's fields (title, body, verb,
  // cancel, who, notified, destructive); empty without one.
  Q_INVOKABLE QVariantMap restoreConfirm(const QString& id) const;

  QString name() const;
  QString shownName() const;
  QString path() const;
  QString drive() const;
  bool isFolder() const { return model_.subject.isFolder; }
  QString kindSymbol() const;
  QString phase() const;
  QString failedText() const;
  QString summaryLine() const;
  bool offline() const { return model_.offline; }
  QString moreNote() const;
  QString noEarlierText() const;
  QVariant current() const;
  QVariant item() const;
  VersionRows* earlierRows() { return &rows_; }
  QString act() const;
  QString actVersion() const;
  QString actText() const;
  bool busy() const { return model_.act.busy(); }

 signals:
  void modelChanged();

 private:
  using Reply = Result<Bytes, DaemonError>;
  void ask(DaemonOp op, Bytes body, std::function<void(VersionsController*, const Reply&)> then);
  void applyList(uint64_t number, const std::string& path, bool mountedAtStart, const Reply& reply);
  void landRestore(const FileVersion& version, const std::string& dateText, const Reply& reply);
  void landCopy(const FileVersion& version, const std::string& destination, const Reply& reply);
  const FileVersion* earlierOf(const QString& id) const;
  void changedModel();

  VersionsModel model_;
  std::string socket_;
  bool mounted_;
  Changed changed_;
  Services services_;
  desktop::AppLogger log_;
  VersionRows rows_;
  uint64_t loads_ = 0;  // the number of the latest load
};

}  // namespace pelk::app::views
