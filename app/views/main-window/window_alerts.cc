/*
 * Turns the application's models into the alert column's lines and the safeguard card. Signals
 * from the models lead to refresh, which takes a new snapshot through inputs, decides both results
 * and announces only the one that differs from what is kept. Most getters read these kept results;
 * the typed name is read straight from the safeguards. The button methods act on the models and
 * leave lines_ and confirm_ alone, so what is shown changes when the models signal back.
 */
#include "app/views/main-window/window_alerts.h"

#include "app/account/account_model.h"
#include "app/models/disk_room.h"
#include "app/models/finder_extension_model.h"
#include "app/spine/agents/agent_registration.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"
#include "app/views/main-window/model/safeguard_confirm.h"
#include "app/services/settings/confirm_fields.h"
#include "app/services/settings/model/settings_navigator.h"
#include "app/models/cache_model.h"
#include "app/views/tray/tray_values_qml.h"

namespace pelk::app::views {

WindowAlerts::WindowAlerts(AlertModels models, std::function<std::optional<std::string>()> currentDrive,
                           std::function<void()> toAccount, QObject* parent)
    : QObject(parent),
      models_(models),
      current_drive_(std::move(currentDrive)),
      to_account_(std::move(toAccount)) {
  if (auto* account = models_.account) {
    connect(account, &account::AccountModel::sessionEndedChanged, this, &WindowAlerts::refresh);
    connect(account, &account::AccountModel::stateChanged, this, &WindowAlerts::refresh);
  }
  if (auto* drives = models_.drives) {
    connect(drives, &mounting::Drives::sessionEndedChanged, this, &WindowAlerts::refresh);
    // New mounts are followed before the refresh, so a later change of their reach is heard too.
    connect(drives, &mounting::Drives::mountsChanged, this, [this] {
      followMounts();
      refresh();
    });
    followMounts();
  }
  if (auto* safeguards = models_.safeguards) {
    connect(safeguards, &spine::Safeguards::panelChanged, this, &WindowAlerts::refresh);
    connect(safeguards, &spine::Safeguards::refusalChanged, this, &WindowAlerts::refresh);
    // Forwarded without a refresh, because neither the lines nor the card's fields contain the
    // typed name.
    connect(safeguards, &spine::Safeguards::typedChanged, this, &WindowAlerts::typedChanged);
  }
  if (auto* cache = models_.cache) connect(cache, &CacheModel::changed, this, &WindowAlerts::refresh);
  if (auto* agent = models_.agent) connect(agent, &spine::DaemonAgent::statusChanged, this, &WindowAlerts::refresh);
  if (auto* finder = models_.finder)
    connect(finder, &models::FinderExtensionModel::statusChanged, this, &WindowAlerts::refresh);
  // Fills in the state the models already have, as they signal only later changes.
  refresh();
}

// Runs again on each mountsChanged. Qt::UniqueConnection refuses a second connection for mounts
// already followed; it works for member function slots such as refresh but not for lambdas.
void WindowAlerts::followMounts() {
  // The drive list never removes a mount, so each is followed once for as long as it lives.
  for (mounting::DriveMount* m : models_.drives->mounts())
    connect(m, &mounting::DriveMount::reachChanged, this, &WindowAlerts::refresh, Qt::UniqueConnection);
}

AlertInputs WindowAlerts::inputs() const {
  AlertInputs in;
  // Without a drive list the account is told false, so it judges by its own state alone.
  if (models_.account)
    in.sessionEnded = models_.account->signedInSessionEnded(models_.drives && models_.drives->sessionEnded());
  if (models_.safeguards) {
    in.questionOpen = models_.safeguards->pending().has_value();
    in.refusal = models_.safeguards->refusal();
  }
  if (models_.drives) {
    // With no drive shown, or an id that no mount has, currentReach stays unset and the column has
    // no reach to report.
    if (const std::optional<std::string> id = current_drive_ ? current_drive_() : std::nullopt) {
      for (const mounting::DriveMount* m : models_.drives->mounts()) {
        if (m->id() != *id) continue;
        in.currentReach = m->reach();
        break;
      }
    }
  }
  if (models_.cache && models_.cache->room())
    in.roomMessage =
        models::DiskRoom::message(*models_.cache->room(), models_.cache->volume(), models_.cache->heldSaves());
  if (models_.finder) in.extensionOff = models_.finder->status() == models::FinderExtensionModel::Status::disabled;
  // Only the lines a pass or the watch writes when an agent is down; "Connecting…" and the
  // reconnect's lines say the agents are on their way.
  if (models_.agent) {
    const std::string& status = models_.agent->status();
    if (status == spine::kAgentsStuck || status == spine::kAgentsNotConnected) in.agentsDown = status;
  }
  return in;
}

// A refusal goes to both decisions: through inputs to the column, and directly to the card.
// questionOpen lets the column leave it out while the card shows it as a warning, so it is not
// said twice.
void WindowAlerts::refresh() {
  std::optional<AlertLines> lines = alertColumn(inputs());
  std::optional<SafeguardQuestion> question;
  if (models_.safeguards && models_.safeguards->pending()) {
    const spine::Safeguards::Pending& p = *models_.safeguards->pending();
    // The alternate's verb is passed on only if the question offers one; its action stays with the
    // safeguards.
    question = SafeguardQuestion{p.action, p.question.title, p.question.cost, p.question.verb, p.question.name,
                                 p.question.alternate ? std::optional(p.question.alternate->verb) : std::nullopt};
  }
  std::optional<SettingsConfirm> confirm =
      safeguardConfirm(question, models_.safeguards ? models_.safeguards->refusal() : std::string());
  // Comparing first keeps signals that alter nothing from reaching QML: an extension going from
  // unknown to disabled to enabled gives two changes, one on appearing and one on going. The new
  // value is stored before the signal, so bindings that read back at once see it. If the card
  // changes too, confirmChanged follows after this.
  if (lines != lines_) {
    lines_ = std::move(lines);
    emit changed();
  }
  if (confirm != confirm_) {
    confirm_ = std::move(confirm);
    emit confirmChanged();
  }
}

QVariantMap WindowAlerts::reachLine() const {
  // No reach passed on is the reach line's own "nothing to say", an unknown reach's.
  return TrayValues::reachLineOf(lines_ && lines_->reach ? *lines_->reach : Reach{});
}

QString WindowAlerts::refusalText() const {
  return lines_ && lines_->refusal ? QString::fromStdString(*lines_->refusal) : QString();
}

QString WindowAlerts::agentsText() const {
  return lines_ && lines_->agents ? QString::fromStdString(*lines_->agents) : QString();
}

QObject* WindowAlerts::cacheObject() const { return models_.cache; }
QObject* WindowAlerts::finderObject() const { return models_.finder; }

QVariantMap WindowAlerts::confirmMap() const { return confirm_ ? confirmFields(*confirm_) : QVariantMap(); }

QString WindowAlerts::typedText() const {
  return models_.safeguards ? QString::fromStdString(models_.safeguards->typed()) : QString();
}

// Emits nothing itself: typedChanged arrives from the safeguards once they have taken the text.
void WindowAlerts::setTypedText(const QString& text) {
  if (models_.safeguards) models_.safeguards->setTyped(text.toStdString());
}

// The two halves are independent: without an account model the window still moves to the account
// place.
void WindowAlerts::signInAgain() {
  if (models_.account) models_.account->signIn(std::optional<std::string>());
  if (to_account_) to_account_();
}

void WindowAlerts::dismissRefusal() {
  if (models_.safeguards) models_.safeguards->cancel();
}

// Both confirming choices use the same call, where true picks the alternate. Any other word is
// ignored and leaves the question open.
void WindowAlerts::answer(const QString& choice) {
  if (!models_.safeguards) return;
  if (choice == QLatin1String("verb")) models_.safeguards->confirm(false);
  else if (choice == QLatin1String("alternate")) models_.safeguards->confirm(true);
  else if (choice == QLatin1String("cancel")) models_.safeguards->cancel();
}

// Sets the navigator's section and also leaves a request for the settings window, both naming
// storage.
void WindowAlerts::freeUpSpace() {
  if (!models_.navigator) return;
  models_.navigator->setSection(SettingsSection::storage);
  models_.navigator->ask(WindowAsk{WindowAsk::Settings{SettingsSection::storage}});
}

}  // namespace pelk::app::views
