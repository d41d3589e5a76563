// The first run's live controller: it turns the account model, the drive list and the cache
// model into the one screen the first-run cards draw, gives the cards' actions their meaning,
// watches this computer's disks every 5 s while the storage screen is up, records the disk new
// drives keep their files on, and ends the first run through `finish` ("done", "tour" or
// "makeDrive"). It makes no gateway or daemon call of its own: every request goes through the
// account model.
//
// Thread-safety: a QObject of the GUI thread; the disk scan runs on a worker thread of its own and
// posts its list back, dropped once the controller is gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/gui_wait.h"
#include "app/views/firstrun/model/disk_scan.h"
#include "app/views/firstrun/model/fr_screen.h"

namespace pelk::desktop {
class Defaults;
class FileManager;
}  // namespace pelk::desktop
namespace pelk::mounting {
class Drives;
}
namespace pelk::app::account {
class AccountModel;
}
namespace pelk::app::views {
class CacheModel;
}

namespace pelk::app::views::firstrun {

struct FirstRunPieces {
  account::AccountModel* account = nullptr;
  mounting::Drives* drives = nullptr;
  CacheModel* cache = nullptr;  // none: the home folder is the cache root and no drive's figures are known
  desktop::Defaults* defaults = nullptr;
  std::shared_ptr<const desktop::FileManager> files;
  // Ends the first run: "done", "tour" or "makeDrive".
  std::function<void(const QString& exit)> finish;
  // Lists the disks; run on a worker thread. Live: scanDisks of the live probe.
  std::function<std::vector<FRDisk>()> scan;
  // The cache root without a cache model's.
  std::string home;
  // The pause between two scans while the storage screen is up runs on these (live: Qt's timers on
  // the monotonic clock; a test moves its own by hand).
  models::GuiWaits waits = models::liveGuiWaits();

  static FirstRunPieces live(account::AccountModel* account, mounting::Drives* drives, CacheModel* cache,
                             desktop::Defaults* defaults, std::shared_ptr<const desktop::FileManager> files,
                             std::function<void(const QString&)> finish);
};

class FirstRunLive : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the main window makes its first run's controller")
  // The screen as the cards take it: `kind` ("door", "browser", "notInvited", "waiting", "approved",
  // "who", "name", "storage", "allSet"), `step` (the rail's raw step, "" for none), `width` and the
  // card's own value under `value`; absent texts are left out. The all-set value also lists the
  // drives as `drives`, each { name, colour, mount } with its live `SmbMount`.
  Q_PROPERTY(QVariantMap screen READ screenMap NOTIFY changed)
  Q_PROPERTY(bool founding READ founding NOTIFY changed)

 public:
  explicit FirstRunLive(FirstRunPieces pieces, QObject* parent = nullptr);
  ~FirstRunLive() override;

  enum class After { none, approved, storage, allSet };

  FRScreen screen() const;
  bool founding() const;
  After after() const { return after_; }
  const std::optional<std::vector<FRDisk>>& disks() const { return disks_; }
  const std::optional<std::string>& picked() const { return picked_; }
  const std::optional<std::string>& founded() const { return founded_; }
  bool watching() const { return watch_->waiting() || scanning_; }

  FRStorage storageState() const;
  FRAllSet allSetState() const;
  std::optional<std::string> defaultDisk() const;

  // The cards' actions (FRActions' signals).
  Q_INVOKABLE void signIn();
  Q_INVOKABLE void continueAs(const QString& email);
  Q_INVOKABLE void differentAccount();
  Q_INVOKABLE void requestAccess();
  Q_INVOKABLE void differentEmail();
  Q_INVOKABLE void closeNotInvited();
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void checkNow();
  Q_INVOKABLE void carryOn();
  Q_INVOKABLE void choose(int kind);
  Q_INVOKABLE void next();
  Q_INVOKABLE void back();
  Q_INVOKABLE void rename(const QString& name);
  Q_INVOKABLE void setUp();
  Q_INVOKABLE void stopWaiting();
  Q_INVOKABLE void pick(const QString& disk);
  Q_INVOKABLE void useDisk();
  Q_INVOKABLE void openFinder();
  Q_INVOKABLE void showAround();
  Q_INVOKABLE void makeDrive();

  // One scan now, its list stored when it differs (tests; the watch calls it too).
  void scanNow();

 signals:
  void changed();

 private:
  enum class Seen { signedOut, signingIn, waiting, registering, signedIn };
  Seen seen() const;
  void accountChanged();
  void setAfter(After after);
  void updateWatch();
  void stored(std::vector<FRDisk> disks);
  QVariantMap screenMap() const;
  std::string cacheRoot() const;

  FirstRunPieces pieces_;
  Seen last_;
  After after_ = After::none;
  std::optional<std::string> approvedOrg_;
  std::optional<std::string> founded_;
  std::optional<std::vector<FRDisk>> disks_;
  std::optional<std::string> picked_;
  std::unique_ptr<models::GuiWait> watch_;
  bool scanning_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The screen as the cards take it (FirstRunLive.screen).
QVariantMap screenVariant(const FRScreen& screen);
// The joined card's value: `case` and the case's own fields, the guest's end already written out.
QVariantMap joinedVariant(const FRJoined& joined);
// The labels of this system's disks, as udev links them.
LabelOf liveLabels();
// "Mar 5 at 2:05 PM": a guest's end in English whatever the person's language, in local time.
std::string guestUntilText(int64_t until_ms);

}  // namespace pelk::app::views::firstrun
