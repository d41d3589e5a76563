// UpdateOfferModel: one offered update from the moment the updater reports a newer build until it
// is being installed or the offer is dropped. It decides what the surfaces show (the tray's banner
// shows `visibleSurface`, snoozed by a reminder; the window's what's-new sheet shows `surface`),
// runs "Install now" and "Install when it's safe" against the safe-moment reading, follows the
// download, and keeps the person's reminder for one version in the defaults.
//
// Nothing is ever installed on an answer that came too late: the one reading of "Install now" is
// kept and cancelled wherever the wait is (a reminder, the end of the cycle, the install), and its
// answer counts only while the same offer still stands offered or waiting. The reminder's wake-up
// waits on the wall clock, so a machine that slept through the reminder time shows the offer again
// as it wakes.
//
// Ownership and threads: AppState makes one and keeps it for the life of the process; GUI thread.
// The tasks (the install-now reading, the wait loop, the wake-up) are tied to the model's life.
#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/updates/update_clock.h"
#include "app/updates/update_offer.h"
#include "app/updates/update_reminder.h"
#include "app/updates/update_values.h"

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::updates {

// One safe-moment reading, answered on the context's thread (never once it has gone).
using UpdateRead = std::function<void(QObject* context, std::function<void(UpdateWaitReading)> done)>;

struct UpdateOfferServices {
  std::shared_ptr<UpdateClock> clock;
  desktop::Defaults* defaults = nullptr;  // none: reminders are kept in memory only
  UpdateRead read;
  std::function<void(const std::string&)> log;
  std::function<void()> recheck;     // asks the updater for a new check of the feed
  std::function<void()> showWindow;  // brings the main window forward
  int64_t pollMs = 3000;
};

class UpdateOfferModel : public QObject {
  Q_OBJECT
  // The surfaces as QML reads them (surfaceValue below); "kind" is "none" while nothing shows.
  Q_PROPERTY(QVariantMap surface READ surfaceMap NOTIFY changed)
  Q_PROPERTY(QVariantMap visibleSurface READ visibleSurfaceMap NOTIFY changed)
  Q_PROPERTY(bool visible READ visible NOTIFY changed)
  // The sheet's surface while it is open and shows something; an empty map otherwise.
  Q_PROPERTY(QVariantMap sheet READ sheetMap NOTIFY changed)
  Q_PROPERTY(bool sheetOpen READ sheetOpen WRITE setSheetOpen NOTIFY changed)
  // "none", "presets" or "pick".
  Q_PROPERTY(QString menu READ menuText WRITE setMenuText NOTIFY changed)

 public:
  enum class Phase { downloading, offered, waiting, installing };

  // Without services: the live clock, no defaults, and readings, logs and window openings that do nothing.
  explicit UpdateOfferModel(UpdateOfferServices services = {}, QObject* parent = nullptr);
  ~UpdateOfferModel() override;

  // The state.
  const std::optional<UpdateOffer>& offer() const { return offer_; }
  Phase phase() const { return phase_; }
  std::optional<double> phaseFraction() const { return fraction_; }
  const std::vector<UpdateBlocker>& blockers() const { return blockers_; }
  bool armed() const { return armed_; }
  const std::optional<UpdateReminder::Stored>& reminder() const { return reminder_; }
  bool sheetOpen() const { return sheet_open_; }
  void setSheetOpen(bool open);
  UpdateMenu menu() const { return menu_; }
  void setMenu(UpdateMenu menu);
  const std::optional<std::string>& left() const { return left_; }
  bool installWhenFound() const { return install_when_found_; }
  bool replyPending() const { return static_cast<bool>(reply_); }
  bool waiting() const { return wait_ != nullptr; }
  void setExpected(uint64_t bytes) { expected_ = bytes; }

  UpdateSurface surface() const;
  UpdateSurface visibleSurfaceValue() const;
  bool visible() const { return visibleSurfaceValue().kind != UpdateSurface::Kind::none; }

  // The updater's events.
  void found(UpdateOffer offer, bool show, std::function<void()> reply);
  void showWhatsNew();
  void downloadStarted();
  void addReceived(uint64_t bytes);
  void installStarted();
  void finish(bool keep_offer);
  void restoreWake();

  // The surfaces' actions; each does nothing once the model has gone (the surfaces hold it
  // through QML, which drops it with the model).
  Q_INVOKABLE void showSheet();
  Q_INVOKABLE void closeSheet();
  Q_INVOKABLE void installNow();
  Q_INVOKABLE void installWhenSafe();
  Q_INVOKABLE void openRemind();
  Q_INVOKABLE void openPick();
  Q_INVOKABLE void closeMenu();
  void remind(int64_t at_ms);
  Q_INVOKABLE void remindAt(double at_ms) { remind(static_cast<int64_t>(at_ms)); }

  // For the sheet's menus: the presets for now ({kind, title, at, clock}), the picked moment
  // (undefined without one) and a moment as "h:mm a".
  Q_INVOKABLE QVariantList remindOptions() const;
  Q_INVOKABLE QVariant pickDate(bool tomorrow, const QString& hour, const QString& minute, bool pm) const;
  Q_INVOKABLE double nowMs() const;
  // The two-digit fields' rules (TimeDigits), for the pick-a-time menu.
  Q_INVOKABLE QString digitsSanitised(const QString& text) const;
  Q_INVOKABLE QString digitsStepped(const QString& text, int by, int lower, int upper, bool pad) const;
  Q_INVOKABLE QString digitsCommitted(const QString& text, int lower, int upper, bool pad) const;

  QVariantMap surfaceMap() const;
  QVariantMap visibleSurfaceMap() const;
  QVariantMap sheetMap() const;
  QString menuText() const { return QString::fromLatin1(menuName(menu_)); }
  void setMenuText(const QString& name) { setMenu(menuNamed(name.toStdString())); }

 signals:
  // Any published value changed, or a reminder's time came.
  void changed();

 private:
  void proceed();
  void cancelWait();
  void waitStep(const WaitToken& token);
  void scheduleWake(int64_t at_ms);
  void log(const std::string& line) const;

  UpdateOfferServices services_;
  std::optional<UpdateOffer> offer_;
  uint64_t offer_serial_ = 0;  // moves with every offer found or dropped
  Phase phase_ = Phase::offered;
  std::optional<double> fraction_;
  std::vector<UpdateBlocker> blockers_;
  bool armed_ = false;
  std::optional<UpdateReminder::Stored> reminder_;
  bool sheet_open_ = false;
  UpdateMenu menu_ = UpdateMenu::none;
  std::optional<std::string> left_;
  std::function<void()> reply_;
  bool install_when_found_ = false;
  WaitToken install_read_;
  WaitToken wait_;
  WaitToken wake_;
  std::optional<int64_t> download_start_;
  uint64_t expected_ = 0;
  uint64_t received_ = 0;
};

// The map QML reads for a surface: {kind, version, summary, highlights [{id, title, detail}],
// hasFraction, fraction, percent, left, blockers [{id, kind, title, detail, hasFraction,
// fraction}], armed, note, title, detail} with the banner's title and detail.
QVariantMap surfaceValue(const UpdateSurface& surface);

}  // namespace pelk::app::updates
