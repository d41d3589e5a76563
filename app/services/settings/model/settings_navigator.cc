/*
 * Each setter stores its value and then runs the watchers through changed() before returning, so a
 * watcher already reads the new state. open() goes through those same setters, and one ask for a
 * person therefore notifies twice. A request left by ask() or askVersions() stays until it is
 * taken, cleared or replaced by a newer one.
 */
#include "app/services/settings/model/settings_navigator.h"

namespace pelk::app::views {

void SettingsNavigator::setSection(SettingsSection section) {
  section_ = section;
  changed();
}

void SettingsNavigator::setTeam(TeamTab tab) {
  team_ = tab;
  changed();
}

void SettingsNavigator::setPerson(std::optional<std::string> id) {
  person_ = std::move(id);
  changed();
}

void SettingsNavigator::open(const WindowAsk& place) {
  struct Apply {
    SettingsNavigator& n;
    void operator()(const WindowAsk::Settings& s) const { n.setSection(s.section); }
    void operator()(const WindowAsk::Team& t) const { n.setTeam(t.tab); }
    // The tab first, so whoever watches sees the person on the People tab.
    void operator()(const WindowAsk::Person& p) const {
      n.setTeam(TeamTab::people);
      n.setPerson(p.id);
    }
    void operator()(const WindowAsk::Drive& d) const { n.setDriveTab(d.tab); }
    void operator()(const WindowAsk::Account&) const {}
    void operator()(const WindowAsk::NewDrive&) const {}
  };
  std::visit(Apply{*this}, place.place);
}

void SettingsNavigator::setDriveTab(DriveTab tab) {
  drive_tab_ = tab;
  changed();
}

void SettingsNavigator::ask(WindowAsk place) {
  asked_ = std::move(place);
  changed();
}

std::optional<WindowAsk> SettingsNavigator::takeAsked() {
  std::optional<WindowAsk> taken = std::move(asked_);
  // Moving out of an optional leaves it engaged, so this reset is what empties it. It comes before
  // changed(), so a watcher that calls takeAsked() again gets none.
  asked_.reset();
  if (taken) changed();
  return taken;
}

void SettingsNavigator::askVersions(VersionsAsk ask) {
  versions_asked_ = std::move(ask);
  changed();
}

void SettingsNavigator::clearVersionsAsked() {
  if (!versions_asked_) return;
  versions_asked_.reset();
  changed();
}

void SettingsNavigator::changed() {
  for (const auto& w : watchers_) w();
}

}  // namespace pelk::app::views
