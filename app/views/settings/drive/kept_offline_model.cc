/*
 * Presents one kept-offline state as the properties a QML list binds to, and carries out the
 * list's actions. The properties are computed from the stored state and filter when read, and one
 * shared signal makes QML read them again after a change. A removal goes from the host's question
 * to the service, whose answer is stored as the outcome; the list itself changes only when a new
 * state is set.
 */
#include "app/views/settings/drive/kept_offline_model.h"

#include <QVariantMap>
#include <algorithm>
#include <memory>

#include "app/services/settings/confirm_host_asking.h"
#include "app/views/settings/drive/model/kept_list.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/services/settings/outcome_tone.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Null for a state other than Loaded. The pointer leads into the state passed in, so it is good
// only while that state lives and isn't replaced.
const std::vector<KeptFolder>* foldersOf(const KeptState& state) {
  const auto* loaded = std::get_if<KeptState::Loaded>(&state.value);
  return loaded ? &loaded->folders : nullptr;
}

}  // namespace

void KeptOfflineModel::setState(const KeptStateValue& state) {
  // An equal state emits nothing, so handing over the same snapshot again doesn't make QML rebuild
  // the rows.
  if (state == state_) return;
  state_ = state;
  emit changed();
}

void KeptOfflineModel::setDrive(const QString& drive) {
  if (drive == drive_) return;
  drive_ = drive;
  emit changed();
}

void KeptOfflineModel::setService(SettingsService* service) {
  if (service == service_) return;
  service_ = service;
  emit changed();
}

void KeptOfflineModel::setHost(QObject* host) {
  if (host == host_) return;
  host_ = host;
  emit changed();
}

void KeptOfflineModel::setFilter(const QString& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  emit changed();
}

QString KeptOfflineModel::sentence() const {
  if (const auto* u = std::get_if<KeptState::Unavailable>(&state_.value().value)) return q(u->sentence);
  if (const auto* f = std::get_if<KeptState::Failed>(&state_.value().value)) return q(f->sentence);
  return {};
}

bool KeptOfflineModel::empty() const {
  const auto* folders = foldersOf(state_.value());
  return folders && folders->empty();
}

QString KeptOfflineModel::summary() const {
  const auto* folders = foldersOf(state_.value());
  return folders ? q(keptSummary(*folders)) : QString();
}

bool KeptOfflineModel::showsFilter() const {
  const auto* folders = foldersOf(state_.value());
  // Counts all the folders, not the filtered ones, so typing can't make the filter field vanish.
  return folders && keptShowsFilter(folders->size());
}

QVariantList KeptOfflineModel::rows() const {
  const auto* folders = foldersOf(state_.value());
  if (!folders) return {};
  const std::vector<KeptFolder> shown = visibleFolders(*folders, filter_.toStdString());
  QVariantList rows;
  for (size_t i = 0; i < shown.size(); ++i) {
    const KeptFolder& f = shown[i];
    rows.push_back(QVariantMap{{QStringLiteral("id"), q(f.id)},
                               {QStringLiteral("title"), q(keptRowTitle(f))},
                               {QStringLiteral("caption"), q(f.waitingForSpace.value_or(""))},
                               {QStringLiteral("waiting"), f.waitingForSpace.has_value()},
                               {QStringLiteral("divider"), i + 1 < shown.size()}});
  }
  return rows;
}

bool KeptOfflineModel::scrolls() const {
  const auto* folders = foldersOf(state_.value());
  // Counts the filtered folders, unlike the filter's own rule, because only these take up height.
  return folders && keptScrolls(visibleFolders(*folders, filter_.toStdString()).size());
}

QVariant KeptOfflineModel::outcome() const { return outcome_ ? QVariant::fromValue(*outcome_) : QVariant(); }

QString KeptOfflineModel::outcomeTone() const { return outcomeToneName(outcome_); }

void KeptOfflineModel::remove(const QString& folder) {
  const auto* folders = foldersOf(state_.value());
  if (!folders || !host_) return;
  const auto found = std::ranges::find_if(*folders, [&](const KeptFolder& f) { return q(f.id) == folder; });
  // The row may be out of date by the time it is clicked; an id no longer in the state asks
  // nothing.
  if (found == folders->end()) return;
  auto asking = std::make_shared<ConfirmHostAsking>(host_.data());
  const std::string drive = drive_.toStdString();
  // Copied because the found folder lives in the state, which may be replaced while the question
  // is open.
  const std::string id = found->id;
  QPointer<KeptOfflineModel> self(this);
  asking->ask(SettingsConfirm::removeKeptOffline(found->name, found->uploading),
              [self, asking, drive, id](ConfirmAnswer answer) {
                // Both are checked again here, as the model or its service may be gone by the time
                // the person answers.
                if (answer != ConfirmAnswer::verb || !self || !self->service_) return;
                self->service_->removeKeptOffline(drive, id, [self, asking](const SettingsOutcome& outcome) {
                  if (self) {
                    self->outcome_ = outcome;
                    emit self->changed();
                  }
                  // Dismissed once the service has answered, whatever the outcome and even if the
                  // model is gone; the captured pointer keeps the asking alive until then.
                  asking->dismiss();
                });
              });
}

void KeptOfflineModel::freeUpSpace() {
  if (!service_) return;
  // Only a desktop with nothing to open is told.
  QPointer<KeptOfflineModel> self(this);
  service_->openSystemSettings(SystemSettingsPlace::storage, [self](const SettingsOutcome& outcome) {
    if (!self || outcome.succeeded()) return;
    self->outcome_ = outcome;
    emit self->changed();
  });
}

void KeptOfflineModel::tryAgain() {
  if (service_) service_->refresh();
}

}  // namespace pelk::app::views
