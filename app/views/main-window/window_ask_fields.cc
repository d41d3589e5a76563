/*
 * Turns a WindowAsk into the plain map that QML closures pass around, and back again. On the way
 * out, std::visit picks the Fields overload for the alternative held, which writes its place word
 * and any section, tab or id it carries. On the way in, the place word picks the alternative, and
 * the section or tab is matched through the same name() overloads, so one set of words serves both
 * directions. Nothing is kept between calls.
 */
#include "app/views/main-window/window_ask_fields.h"

#include <QString>

namespace pelk::app::views {
namespace {

QString name(SettingsSection s) {
  switch (s) {
    case SettingsSection::general: return QStringLiteral("general");
    case SettingsSection::storage: return QStringLiteral("storage");
    case SettingsSection::updates: return QStringLiteral("updates");
    case SettingsSection::support: return QStringLiteral("support");
  }
  // Reached only by a value outside the cases above. With no default case in the switch, compilers
  // can warn when a new enumerator has no word.
  return {};
}
QString name(TeamTab t) {
  switch (t) {
    case TeamTab::people: return QStringLiteral("people");
    case TeamTab::general: return QStringLiteral("general");
    case TeamTab::sharing: return QStringLiteral("sharing");
    case TeamTab::activity: return QStringLiteral("activity");
    case TeamTab::plan: return QStringLiteral("plan");
  }
  return {};
}
QString name(DriveTab t) {
  switch (t) {
    case DriveTab::general: return QStringLiteral("general");
    case DriveTab::device: return QStringLiteral("device");
    case DriveTab::access: return QStringLiteral("access");
    case DriveTab::danger: return QStringLiteral("danger");
  }
  return {};
}

// std::visit needs a call for each alternative of ask.place, so a new place without an overload
// here does not compile.
struct Fields {
  QVariantMap operator()(const WindowAsk::Settings& s) const {
    return {{"place", QStringLiteral("settings")}, {"section", name(s.section)}};
  }
  QVariantMap operator()(const WindowAsk::Account&) const { return {{"place", QStringLiteral("account")}}; }
  QVariantMap operator()(const WindowAsk::Team& t) const {
    return {{"place", QStringLiteral("team")}, {"tab", name(t.tab)}};
  }
  QVariantMap operator()(const WindowAsk::Person& p) const {
    return {{"place", QStringLiteral("person")}, {"id", QString::fromStdString(p.id)}};
  }
  QVariantMap operator()(const WindowAsk::Drive& d) const {
    return {{"place", QStringLiteral("drive")}, {"id", QString::fromStdString(d.id)}, {"tab", name(d.tab)}};
  }
  QVariantMap operator()(const WindowAsk::NewDrive&) const { return {{"place", QStringLiteral("newDrive")}}; }
};

}  // namespace

QVariantMap windowAskFields(const WindowAsk& ask) { return std::visit(Fields{}, ask.place); }

namespace {

// Runs name() over the candidates and compares exactly, letter case included. The caller's order
// matters, since all[0] is the fallback: "Plan" matches no team tab and gives people, the first in
// that list.
template <typename Enum, size_t N>
Enum named(const QString& text, const Enum (&all)[N]) {
  for (Enum e : all) {
    if (name(e) == text) return e;
  }
  return all[0];
}

}  // namespace

std::optional<WindowAsk> windowAskFrom(const QVariantMap& fields) {
  const QString place = fields.value("place").toString();
  const QString tab = fields.value("tab").toString();
  if (place == QLatin1String("settings")) {
    // Has to list each section that name() can write: one left out would go out by its own word
    // but come back as general. The tab lists below carry the same duty.
    constexpr SettingsSection all[] = {SettingsSection::general, SettingsSection::storage, SettingsSection::updates,
                                       SettingsSection::support};
    return WindowAsk{WindowAsk::Settings{named(fields.value("section").toString(), all)}};
  }
  if (place == QLatin1String("account")) return WindowAsk{WindowAsk::Account{}};
  if (place == QLatin1String("team")) {
    constexpr TeamTab all[] = {TeamTab::people, TeamTab::general, TeamTab::sharing, TeamTab::activity, TeamTab::plan};
    return WindowAsk{WindowAsk::Team{named(tab, all)}};
  }
  // The id is not checked: a map without one still gives an ask, holding an empty id.
  if (place == QLatin1String("person")) return WindowAsk{WindowAsk::Person{fields.value("id").toString().toStdString()}};
  if (place == QLatin1String("drive")) {
    constexpr DriveTab all[] = {DriveTab::general, DriveTab::device, DriveTab::access, DriveTab::danger};
    return WindowAsk{WindowAsk::Drive{fields.value("id").toString().toStdString(), named(tab, all)}};
  }
  if (place == QLatin1String("newDrive")) return WindowAsk{WindowAsk::NewDrive{}};
  return std::nullopt;
}

}  // namespace pelk::app::views
