/*
 * Holds the current offer and the phase it is in, and derives from them what the banner and the
 * sheet show. The updater's events and the person's actions both move the phase and emit
 * `changed`; the maps are built afresh from the fields whenever they are read. Installing goes
 * through `installNow`, which asks for a reading and either calls `proceed` or stays waiting,
 * where `installWhenSafe` can start a poll. Reads and timers finish later, so each carries a token
 * that is checked before its answer is used.
 */
#include "app/updates/update_offer_model.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/design/labels/posix_date_formatter.h"
#include "app/updates/update_texts.h"
#include "platform/desktop/defaults.h"
#include "platform/overloaded.h"

namespace pelk::app::updates {

UpdateOfferModel::UpdateOfferModel(UpdateOfferServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Other methods use the clock without a null check, so it has to be filled in here.
  if (!services_.clock) services_.clock = UpdateClock::live();
  // Only the stored reminder is loaded; its timer starts when `restoreWake` is called.
  if (services_.defaults) reminder_ = UpdateReminder::Stored::load(services_.defaults->textValue(kRemindAtKey));
}

UpdateOfferModel::~UpdateOfferModel() {
  // Cancelled tokens make callbacks still under way return at once.
  for (const auto& token : {install_read_, wait_, wake_})
    if (token) token->cancel();
}

void UpdateOfferModel::log(const std::string& line) const {
  if (services_.log) services_.log(line);
}

// ---- What the surfaces show ----

UpdateSurface UpdateOfferModel::surface() const {
  UpdateSurface s;
  if (!offer_) return s;
  s.offer = *offer_;
  switch (phase_) {
    case Phase::downloading:
      s.kind = UpdateSurface::Kind::downloading;
      s.fraction = fraction_;
      s.left = left_;
      break;
    case Phase::offered: s.kind = UpdateSurface::Kind::available; break;
    case Phase::waiting:
      s.kind = UpdateSurface::Kind::waiting;
      s.blockers = blockers_;
      s.armed = armed_;
      break;
    case Phase::installing: s.kind = UpdateSurface::Kind::installing; break;
  }
  return s;
}

UpdateSurface UpdateOfferModel::visibleSurfaceValue() const {
  if (!offer_) return {};
  // A reminder hides the offer only while it is undecided, only for the same version, and only
  // until its time: at exactly `atMs` the offer is back. A newer version shows despite it.
  if (phase_ == Phase::offered && reminder_ && reminder_->version == offer_->version &&
      services_.clock->nowMs() < reminder_->atMs)
    return {};
  UpdateSurface s = surface();
  // Blockers found but no wait asked for: outside the sheet this still reads as an available
  // update. The sheet uses `surface()` and does show the blockers.
  if (s.kind == UpdateSurface::Kind::waiting && !s.armed) {
    s.kind = UpdateSurface::Kind::available;
    s.blockers.clear();
  }
  return s;
}

void UpdateOfferModel::setSheetOpen(bool open) {
  if (sheet_open_ == open) return;
  sheet_open_ = open;
  emit changed();
}

void UpdateOfferModel::setMenu(UpdateMenu menu) {
  if (menu_ == menu) return;
  menu_ = menu;
  emit changed();
}

// ---- The updater's events ----

void UpdateOfferModel::found(UpdateOffer offer, bool show, std::function<void()> reply) {
  if (offer.notesProblem)
    log("update " + offer.version + ": showing the stock line instead of highlights: " + *offer.notesProblem);
  offer_ = std::move(offer);
  // A new serial makes a reading that was requested for the previous offer fail the check in
  // `installNow`.
  ++offer_serial_;
  reply_ = std::move(reply);
  phase_ = Phase::offered;
  fraction_.reset();
  emit changed();
  // Set by `proceed` when it had no reply to call. The person has already chosen to install, so
  // the install resumes and the sheet is not raised, even with `show` set. Clearing the flag first
  // makes it work once.
  if (install_when_found_) {
    install_when_found_ = false;
    installNow();
  } else if (show) {
    showWhatsNew();
  }
}

void UpdateOfferModel::showWhatsNew() {
  if (!offer_) return;
  // The sheet state is set before the window is brought up, so the window finds it already open.
  sheet_open_ = true;
  menu_ = UpdateMenu::none;
  emit changed();
  if (services_.showWindow) services_.showWindow();
}

void UpdateOfferModel::downloadStarted() {
  if (!offer_) return;
  phase_ = Phase::downloading;
  fraction_.reset();
  download_start_ = services_.clock->nowMs();
  // Zero means the size is not known; until it is, bytes are counted but no fraction is given.
  expected_ = 0;
  received_ = 0;
  left_.reset();
  emit changed();
}

void UpdateOfferModel::addReceived(uint64_t bytes) {
  received_ += bytes;
  if (expected_ == 0 || phase_ != Phase::downloading) return;
  const double share = double(received_) / double(expected_);
  // More bytes than expected may arrive, so the share is capped for display.
  fraction_ = std::min(share, 1.0);
  left_.reset();
  if (download_start_) {
    const double elapsed = double(services_.clock->nowMs() - *download_start_) / 1000.0;
    // No estimate in the first two seconds. `share < 1.0` also keeps the unsigned subtraction
    // below from wrapping. With 30 MB of 120 MB after 10 s the rate is 3 MB/s, and the 90 MB left
    // give 30 s.
    if (elapsed > 2.0 && received_ != 0 && share < 1.0) {
      const double rate = double(received_) / elapsed;
      left_ = durationText(double(expected_ - received_) / rate);
    }
  }
  emit changed();
}

void UpdateOfferModel::installStarted() {
  if (!offer_) return;
  // Ends a poll still running, which could otherwise call `proceed` and put the phase back to
  // downloading.
  cancelWait();
  armed_ = false;
  phase_ = Phase::installing;
  fraction_.reset();
  emit changed();
}

void UpdateOfferModel::finish(bool keep_offer) {
  // The reply is dropped without being called. If the offer is kept, a later install finds none
  // and goes through the recheck in `proceed`.
  reply_ = nullptr;
  install_when_found_ = false;
  cancelWait();
  armed_ = false;
  if (keep_offer) {
    phase_ = Phase::offered;
    fraction_.reset();
  } else {
    offer_.reset();
    // As in `found`, a reading still under way must not match what comes next.
    ++offer_serial_;
    phase_ = Phase::offered;
    fraction_.reset();
    sheet_open_ = false;
    menu_ = UpdateMenu::none;
  }
  emit changed();
}

// ---- Installing ----

void UpdateOfferModel::cancelWait() {
  // Callbacks hold their own copy of the token, so it has to be cancelled; resetting the member
  // alone would not stop them.
  if (wait_) wait_->cancel();
  wait_.reset();
  if (install_read_) install_read_->cancel();
  install_read_.reset();
}

void UpdateOfferModel::installNow() {
  if (!offer_ || (phase_ != Phase::offered && phase_ != Phase::waiting)) return;
  setMenu(UpdateMenu::none);
  if (!services_.read) return;
  // A repeated press replaces the earlier reading, so only the latest one can decide.
  if (install_read_) install_read_->cancel();
  const WaitToken token = newWaitToken();
  install_read_ = token;
  const uint64_t serial = offer_serial_;
  // The answer may come after the model is destroyed; the QPointer is null by then.
  QPointer<UpdateOfferModel> self = this;
  services_.read(this, [self, token, serial](UpdateWaitReading reading) {
    if (!self || token->cancelled()) return;
    // Only for the offer it was asked about, and only while that offer still waits for a decision.
    if (self->offer_serial_ != serial || !self->offer_ ||
        (self->phase_ != Phase::offered && self->phase_ != Phase::waiting))
      return;
    if (self->install_read_ == token) self->install_read_.reset();
    switch (reading.kind) {
      // Waiting starts unarmed: the blockers are shown, but nothing polls until `installWhenSafe`.
      case UpdateWaitReading::Kind::blocked:
        self->blockers_ = std::move(reading.blockers);
        self->phase_ = Phase::waiting;
        emit self->changed();
        return;
      // An unknown reading goes on like a clear one, after a log line, rather than holding the
      // install back.
      case UpdateWaitReading::Kind::unknown:
        self->log("update: could not tell whether it is safe to install (" + reading.reason +
                  "); handing it to the gate");
        self->proceed();
        return;
      case UpdateWaitReading::Kind::clear: self->proceed(); return;
    }
  });
}

void UpdateOfferModel::installWhenSafe() {
  if (!offer_ || phase_ != Phase::waiting || armed_) return;
  armed_ = true;
  // Also cancels a reading begun by `installNow`, so from here on only the poll decides. The
  // `armed_` check above keeps a second poll from starting beside it.
  cancelWait();
  const WaitToken token = newWaitToken();
  wait_ = token;
  emit changed();
  waitStep(token);
}

void UpdateOfferModel::waitStep(const WaitToken& token) {
  QPointer<UpdateOfferModel> self = this;
  // Each round sleeps first, then reads, and a blocked reading starts the next round with the same
  // token. Cancelling that one token therefore stops the loop whether it is sleeping or reading.
  services_.clock->sleep(this, services_.pollMs, token, [self, token] {
    if (!self || token->cancelled() || !self->armed_) return;
    if (!self->services_.read) return;
    self->services_.read(self, [self, token](UpdateWaitReading reading) {
      if (!self || token->cancelled() || !self->armed_) return;
      switch (reading.kind) {
        case UpdateWaitReading::Kind::blocked:
          self->blockers_ = std::move(reading.blockers);
          emit self->changed();
          self->waitStep(token);
          return;
        case UpdateWaitReading::Kind::unknown:
          self->log("update: the safe-moment check could not answer (" + reading.reason + "); handing it to the gate");
          self->proceed();
          return;
        case UpdateWaitReading::Kind::clear: self->proceed(); return;
      }
    });
  });
}

void UpdateOfferModel::proceed() {
  cancelWait();
  armed_ = false;
  menu_ = UpdateMenu::none;
  phase_ = Phase::downloading;
  fraction_.reset();
  emit changed();
  if (reply_) {
    // Moved out and cleared before the call, so a reply is used once, and one stored by `found`
    // during the call is not wiped afterwards.
    auto reply = std::move(reply_);
    reply_ = nullptr;
    reply();
    return;
  }
  // With no reply left, the updater is asked to look again: its `found` sees this flag, stores a
  // new reply and calls `installNow`, which reads once more. The flag must be set before
  // `recheck`, in case `found` arrives during that call.
  install_when_found_ = true;
  if (services_.recheck) services_.recheck();
}

// ---- Reminders ----

void UpdateOfferModel::remind(int64_t at_ms) {
  if (!offer_) return;
  reminder_ = UpdateReminder::Stored{offer_->version, at_ms};
  if (services_.defaults) (void)services_.defaults->set(kRemindAtKey, reminder_->encoded());
  cancelWait();
  armed_ = false;
  // The snooze hides only an offer in the offered phase, so a waiting one has to go back to it.
  // The stored reply stays, ready for a later install.
  if (phase_ == Phase::waiting) phase_ = Phase::offered;
  sheet_open_ = false;
  menu_ = UpdateMenu::none;
  emit changed();
  scheduleWake(at_ms);
}

void UpdateOfferModel::restoreWake() {
  // A reminder whose time has passed needs no timer, since it no longer hides anything.
  if (reminder_ && reminder_->atMs > services_.clock->nowMs()) scheduleWake(reminder_->atMs);
}

void UpdateOfferModel::scheduleWake(int64_t at_ms) {
  // One wake at a time: a new reminder replaces the timer of the old one.
  if (wake_) wake_->cancel();
  const WaitToken token = newWaitToken();
  wake_ = token;
  QPointer<UpdateOfferModel> self = this;
  // Half a second past the time, so the snooze's comparison falls after it.
  services_.clock->wakeAt(this, std::max(at_ms, services_.clock->nowMs()) + 500, token, [self, token] {
    if (!self || token->cancelled()) return;
    if (self->wake_ == token) self->wake_.reset();
    // No field the surfaces read has changed, only the time; the signal makes them ask
    // `visibleSurfaceValue` again.
    emit self->changed();
  });
}

// ---- The actions ----

void UpdateOfferModel::showSheet() {
  // Unlike `showWhatsNew` this neither checks for an offer nor raises the window; with no offer
  // `sheetMap` stays empty.
  sheet_open_ = true;
  menu_ = UpdateMenu::none;
  emit changed();
}

void UpdateOfferModel::closeSheet() {
  sheet_open_ = false;
  menu_ = UpdateMenu::none;
  emit changed();
}

void UpdateOfferModel::openRemind() { setMenu(UpdateMenu::presets); }
void UpdateOfferModel::openPick() { setMenu(UpdateMenu::pick); }
void UpdateOfferModel::closeMenu() { setMenu(UpdateMenu::none); }

// A double holds whole milliseconds exactly up to 2^53.
double UpdateOfferModel::nowMs() const { return double(services_.clock->nowMs()); }

QString UpdateOfferModel::digitsSanitised(const QString& text) const {
  return QString::fromStdString(TimeDigits::sanitise(text.toStdString()));
}

QString UpdateOfferModel::digitsStepped(const QString& text, int by, int lower, int upper, bool pad) const {
  return QString::fromStdString(TimeDigits::step(text.toStdString(), by, lower, upper, pad));
}

QString UpdateOfferModel::digitsCommitted(const QString& text, int lower, int upper, bool pad) const {
  return QString::fromStdString(TimeDigits::commit(text.toStdString(), lower, upper, pad));
}

QVariantList UpdateOfferModel::remindOptions() const {
  QVariantList out;
  // The options are worked out from the time of this call. "clock" is the text of the same instant
  // as "at", so the label matches the time offered.
  for (const auto& o : UpdateReminder::options(services_.clock->nowMs())) {
    out.push_back(QVariantMap{
        {QStringLiteral("kind"), QString::fromLatin1(kindName(o.kind))},
        {QStringLiteral("title"), QString::fromStdString(o.title)},
        {QStringLiteral("at"), double(o.atMs)},
        {QStringLiteral("clock"), QString::fromStdString(design::posixDateText(u"h:mm a", o.atMs))},
    });
  }
  return out;
}

QVariant UpdateOfferModel::pickDate(bool tomorrow, const QString& hour, const QString& minute, bool pm) const {
  UpdatePick pick{tomorrow ? UpdateReminder::Day::tomorrow : UpdateReminder::Day::today, hour.toStdString(),
                  minute.toStdString(), pm};
  const auto at = pick.dateAfter(services_.clock->nowMs());
  // An invalid QVariant means the entry gives no time; it has to be told apart from a number
  // before use.
  if (!at) return {};
  return double(*at);
}

QVariantMap UpdateOfferModel::surfaceMap() const { return surfaceValue(surface()); }
QVariantMap UpdateOfferModel::visibleSurfaceMap() const { return surfaceValue(visibleSurfaceValue()); }
QVariantMap UpdateOfferModel::sheetMap() const {
  // Taken from `surface()`, so a snoozed offer can still be read in an open sheet.
  const UpdateSurface s = surface();
  if (!sheet_open_ || s.kind == UpdateSurface::Kind::none) return {};
  return surfaceValue(s);
}

QVariantMap surfaceValue(const UpdateSurface& s) {
  QVariantList highlights;
  for (const auto& h : s.offer.highlights)
    highlights.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(h.id())},
                                     {QStringLiteral("title"), QString::fromStdString(h.title)},
                                     {QStringLiteral("detail"), QString::fromStdString(h.detail)}});
  QVariantList blockers;
  for (const auto& b : s.blockers) {
    // Null for a blocker of another kind, which is why `saving` is tested before its fraction is
    // read.
    const auto* saving = std::get_if<SavingBlocker>(&b);
    blockers.push_back(QVariantMap{
        {QStringLiteral("id"), QString::fromStdString(blockerId(b))},
        {QStringLiteral("kind"), saving ? QStringLiteral("saving") : QStringLiteral("holding")},
        {QStringLiteral("title"), QString::fromStdString(blockerTitle(b))},
        {QStringLiteral("detail"), QString::fromStdString(blockerDetail(b))},
        {QStringLiteral("hasFraction"), saving && saving->fraction.has_value()},
        {QStringLiteral("fraction"), saving && saving->fraction ? *saving->fraction : 0.0},
    });
  }
  // Missing values get plain defaults: no fraction is 0.0 with "hasFraction" false, which tells it
  // from a download at 0, and no estimate is an empty "left".
  return QVariantMap{
      {QStringLiteral("kind"), QString::fromLatin1(surfaceKindName(s.kind))},
      {QStringLiteral("version"), QString::fromStdString(s.offer.version)},
      {QStringLiteral("summary"), QString::fromStdString(s.offer.summary)},
      {QStringLiteral("highlights"), highlights},
      {QStringLiteral("hasFraction"), s.fraction.has_value()},
      {QStringLiteral("fraction"), s.fraction.value_or(0.0)},
      {QStringLiteral("percent"), s.fraction ? truncatedPercent(*s.fraction) : 0},
      {QStringLiteral("left"), QString::fromStdString(s.left.value_or(""))},
      {QStringLiteral("blockers"), blockers},
      {QStringLiteral("armed"), s.armed},
      {QStringLiteral("note"), QString::fromStdString(blockersNote(s.blockers.size()))},
      {QStringLiteral("title"), QString::fromStdString(bannerTitle(s))},
      {QStringLiteral("detail"), QString::fromStdString(bannerDetail(s))},
  };
}

}  // namespace pelk::app::updates
