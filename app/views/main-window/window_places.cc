/*
 * Keeps a snapshot of what the current place's panel shows and tells QML when it differs.
 * refresh() reads the route, drive, trash model and session again and compares them with the
 * members, while the navigator's watcher does the same for the section and the two tabs. Picks
 * made in QML go the other way, to the navigator or to one of the window's hands. A pick is not
 * stored where it is made; it comes back through the watcher.
 */
#include "app/views/main-window/window_places.h"

#include <QVariantList>

#include "app/account/account_model.h"
#include "app/spine/tokens/safeguards.h"
#include "app/views/main-window/link_policy_fields.h"
#include "app/views/main-window/page_fields.h"
#include "app/views/main-window/shell/main_window_state.h"
#include "app/views/main-window/view_named.h"
#include "app/services/settings/model/drive_tab.h"
#include "app/services/settings/live/places_team.h"
#include "app/models/devices_model.h"

namespace pelk::app::views {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QVariantMap sharePageFields(const SharePageModel& model) {
  QVariantList links;
  for (const ShareLink& link : model.links) {
    links.push_back(QVariantMap{{"id", text(link.id)}, {"life", text(std::string(rawValue(link.life)))}});
  }
  // A missing drive is written as a nullptr variant, which QML reads as null; an invalid QVariant
  // would read as undefined. driveID() does the same.
  return {{"phase", text(std::string(rawValue(model.phase)))},
          {"links", links},
          {"drive", model.drive ? QVariant(text(*model.drive)) : QVariant::fromValue(nullptr)},
          {"everyone", model.everyone},
          {"policy", linkPolicyFields(model.policy)}};
}

// An unknown word falls back to general here, whereas askDriveTab() ignores it and leaves the
// current tab alone.
DriveTab driveTabNamed(const QString& name) {
  return driveTabFromRaw(name.toStdString()).value_or(DriveTab::general);
}

// Calling an empty std::function throws, so a hand the window left empty is skipped.
void run(const std::function<void()>& hand) {
  if (hand) hand();
}

}  // namespace

WindowPlaces::WindowPlaces(MainWindowState* state, PlacesInputs inputs, PlacesHands hands, QObject* parent)
    : QObject(parent), state_(state), inputs_(std::move(inputs)), hands_(std::move(hands)) {
  // Worked out once, which fits takeOverOffered being a CONSTANT property. It reads the members
  // because the parameters have already been moved from.
  take_over_ = offersTakeOver(static_cast<bool>(hands_.takeOver), inputs_.copyFolder, inputs_.home);
  if (state_) connect(state_, &MainWindowState::changed, this, &WindowPlaces::refresh);
  if (inputs_.navigator) {
    // The navigator outlives the places and keeps its watchers; a gone one is skipped.
    QPointer<WindowPlaces> self(this);
    inputs_.navigator->watch([self] {
      // Compared with the values last announced, so a notice that leaves all three alone emits
      // nothing: asking for the access tab twice gives one signal. The members are updated before
      // the emit, so a slot that leads back here finds them current.
      if (self && (self->settingsSection() != self->section_ || self->driveTab() != self->drive_tab_ ||
                   self->teamTab() != self->team_tab_)) {
        self->section_ = self->settingsSection();
        self->drive_tab_ = self->driveTab();
        self->team_tab_ = self->teamTab();
        emit self->changed();
      }
    });
    // Gives the watcher a starting point, so that a later notice is compared with the navigator's
    // present values and not with blank text.
    section_ = settingsSection();
    drive_tab_ = driveTab();
    team_tab_ = teamTab();
  }
  refresh();
}

namespace {
// Indexed by the enumerator's number, so the words must stand in the order of SettingsSection.
// Picking "storage" matches index 1, which askSettingsSection() casts back to the enum; its loop
// bound of 4 must follow the length of this table.
constexpr const char* kSectionNames[] = {"general", "storage", "updates", "support"};
}  // namespace

QString WindowPlaces::settingsSection() const {
  const SettingsSection s = inputs_.navigator ? inputs_.navigator->section() : SettingsSection::general;
  return QString::fromLatin1(kSectionNames[static_cast<int>(s)]);
}

void WindowPlaces::askSettingsSection(const QString& section) {
  if (!inputs_.navigator) return;
  for (int i = 0; i < 4; ++i)
    if (section == QLatin1String(kSectionNames[i])) inputs_.navigator->setSection(static_cast<SettingsSection>(i));
}

QString WindowPlaces::driveTab() const {
  const DriveTab tab = inputs_.navigator ? inputs_.navigator->driveTab() : DriveTab::general;
  const std::string_view raw = rawValue(tab);
  // A string_view need not end in a null character, so the length is passed along with the
  // pointer.
  return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void WindowPlaces::askDriveTab(const QString& tab) {
  if (!inputs_.navigator) return;
  if (const std::optional<DriveTab> asked = driveTabFromRaw(tab.toStdString())) inputs_.navigator->setDriveTab(*asked);
}

QString WindowPlaces::teamTab() const {
  const TeamTab tab = inputs_.navigator ? inputs_.navigator->team() : TeamTab::people;
  const std::string_view raw = rawValue(tab);
  return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void WindowPlaces::askTeamTab(const QString& tab) {
  if (!inputs_.navigator) return;
  if (const std::optional<TeamTab> asked = teamTabFromRaw(tab.toStdString())) inputs_.navigator->setTeam(*asked);
}

WindowPlaces::~WindowPlaces() = default;

// Reads everything into locals first and replaces the members afterwards, so that changed goes out
// at most once per call and its listeners see one consistent state.
void WindowPlaces::refresh() {
  const std::optional<MWPlace> place = state_ ? state_->navigation().route.place : std::nullopt;
  const std::optional<MWDrive> drive = inputs_.pageDrive ? inputs_.pageDrive() : std::nullopt;
  std::optional<std::string> id = inputs_.driveID ? inputs_.driveID() : std::nullopt;
  // The drive's trash model is asked for only for the trash place, so that place alone makes it.
  models::TrashModel* model = nullptr;
  if (place == MWPlace::trash && drive && inputs_.currentTrash) model = inputs_.currentTrash();
  PlacePanel panel = place ? placePanel(*place, drive, model != nullptr) : PlacePanel{};
  // The panel has the last word: if it holds no trash page, the model is dropped, and with it the
  // live page below.
  if (!panel.trash) model = nullptr;

  const account::SignedIn* session = inputs_.account ? inputs_.account->state().session() : nullptr;
  // The role is read as the gateway wrote it: a role in other letter case runs nothing here.
  const bool admin = session && (session->role == "owner" || session->role == "admin");

  // Has to run before the assignments below, which overwrite the old values and move panel and id
  // away.
  bool changed = place != place_ || panel != panel_ || id != drive_id_ || (session != nullptr) != signed_in_ ||
                 admin != admin_;
  signed_in_ = session != nullptr;
  admin_ = admin;
  place_ = place;
  panel_ = std::move(panel);
  drive_id_ = std::move(id);
  // Models are compared by address, so a refresh with the same one keeps the live page. An old
  // page goes by deleteLater because QML may still be bound to it until changed has been handled.
  if (model != trash_model_) {
    // A page of another drive's model is a page of its own.
    if (trash_) trash_->deleteLater();
    trash_model_ = model;
    trash_ = model ? new DriveTrashLive(model, this) : nullptr;
    changed = true;
  }
  // The local bool hides the signal of the same name, hence this->.
  if (changed) emit this->changed();
}

QString WindowPlaces::place() const { return MainWindowState::placeName(place_); }

// While browsing, panel_ is a default PlacePanel whose page value means nothing, so place_ is
// tested first.
QString WindowPlaces::page() const {
  if (!place_) return {};
  switch (panel_.page) {
    case PlacePage::links:
      return QStringLiteral("links");
    case PlacePage::trash:
      return QStringLiteral("trash");
    case PlacePage::placesLive:
      break;
  }
  return QStringLiteral("placesLive");
}

// Built anew from panel_ at each read, as is trashDrive(), so callers get a copy and cannot alter
// the panel through it.
QVariantMap WindowPlaces::links() const { return panel_.links ? sharePageFields(*panel_.links) : QVariantMap{}; }

QVariantMap WindowPlaces::trashDrive() const { return panel_.trash ? driveFields(*panel_.trash) : QVariantMap{}; }

QVariant WindowPlaces::driveID() const {
  return drive_id_ ? QVariant(text(*drive_id_)) : QVariant::fromValue(nullptr);
}

QObject* WindowPlaces::accountObject() const { return inputs_.account; }
QObject* WindowPlaces::devicesObject() const { return inputs_.devices; }
QObject* WindowPlaces::safeguardsObject() const { return inputs_.safeguards; }

// The views:: prefix reaches the free function, since the bare name would find this member;
// openPerson() does likewise. A view in a module outside this list is not found and gives an empty
// address.
QUrl WindowPlaces::viewNamed(const QString& name) const {
  return views::viewNamed(name, {"Pelk/MainWindow", "Pelk/Settings", "Pelk/Places", "Pelk/DriveSettings",
                                 "Pelk/DeviceSettings", "Pelk/People", "Pelk/Team", "Pelk/Share"});
}

void WindowPlaces::openDrive(const QString& id, const QString& tab) {
  if (hands_.openDrive) hands_.openDrive(id.toStdString(), driveTabNamed(tab));
}

void WindowPlaces::backToFiles() { run(hands_.backToFiles); }
void WindowPlaces::invite() { run(hands_.invite); }
void WindowPlaces::transfer() { run(hands_.transfer); }
void WindowPlaces::newDrive() { run(hands_.newDrive); }
void WindowPlaces::showMeAround() { run(hands_.showMeAround); }
void WindowPlaces::openDriveAccess() { run(hands_.openDriveAccess); }

void WindowPlaces::openPerson(const QString& id) { views::openPerson(inputs_.navigator, id.toStdString()); }

// The offer is tested as well as the hand, because a hand can be set without the offer: a copy run
// from a Downloads folder has one, yet the call does nothing.
void WindowPlaces::takeOver() {
  if (take_over_) run(hands_.takeOver);
}

}  // namespace pelk::app::views
