/*
 * Carries the tray's C++ models over to QML and builds such models from QML maps. The value
 * getters work from the record they wrap at the time of the read, so they hold no cached text that
 * could go out of date. TrayValues fills records from field maps, hands lists of values to the
 * plan, pill and layout functions, and returns their results as maps and lists. Enum cases cross
 * as their raw words, and a word that is not known falls back to a fixed choice. A missing
 * optional arrives as an undefined value or an empty string. Menus hold a script function that
 * runs when an entry is chosen.
 */
#include "app/views/tray/tray_values_qml.h"

#include <algorithm>
#include <cmath>

#include "app/models/transfer_lines.h"
#include "app/spine/daemon/daemon_words.h"
#include "app/spine/daemon/drive_records.h"
#include "app/models/open_elsewhere_line.h"
#include "app/models/open_row_texts.h"
#include "app/models/presence_order.h"
#include "app/views/tray/model/account_menu.h"
#include "app/views/tray/model/transfer_glyph.h"
#include "app/views/values/shown_name.h"
#include "app/views/tray/model/transfers_pill.h"
#include "app/models/tray_row_texts.h"
#include "app/views/tray/model/tray_share.h"
#include "app/views/tray/model/tray_tab.h"
#include "app/views/tray/model/tray_trash.h"
#include "app/views/values/menu_entry.h"
#include "app/views/values/menu_entry_value.h"

namespace pelk::app::views {
namespace {

// Passes the length along, because a string_view need not end in a zero byte.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString text(const std::string& s) { return QString::fromStdString(s); }

// None when the row offers no action. action() and actionTitle() both go through here, so they are
// empty for the same rows.
std::optional<models::Transfer::Action> actionOf(const models::Transfer& row) { return models::action(row); }

// A choice made in a menu calls back into the view that opened it.
std::function<void()> callBack(QJSValue fn, QJSValueList args) {
  // The function and its arguments are copied into the closure: the choice comes after the method
  // that built the menu has returned.
  return [fn, args]() mutable {
    // A view that passes undefined instead of a function gets a menu whose entries do nothing.
    if (fn.isCallable()) fn.call(args);
  };
}

// Shared by presence() and open(), so a row described by the same map comes out the same from
// both.
void fillOpen(OpenElsewhere& row, const QVariantMap& f) {
  // The default applies only when the key is absent; a drive given as an empty string stays empty.
  row.drive = f.value("drive", "Work").toString().toStdString();
  row.fileID = f.value("fileID").toULongLong();
  // Any word but "stale", a missing one included, counts as live.
  row.state = f.value("state").toString() == "stale" ? OpenElsewhere::State::stale : OpenElsewhere::State::live;
  row.mine = f.value("mine").toBool();
  // Kept in seconds with the fraction: 1500 ms becomes 1.5. Without the key the field stays as the
  // row was made, which is different from a time of 0.
  if (f.contains("since")) row.since = static_cast<double>(f.value("since").toDateTime().toMSecsSinceEpoch()) / 1000.0;
  row.person = f.value("person").toString().toStdString();
  row.device = f.value("device").toString().toStdString();
  row.path = f.value("path").toString().toStdString();
}

}  // namespace

// ---- trayTransfer ----

QString TrayTransferValue::id() const { return text(row_.identity()); }
QString TrayTransferValue::title() const { return text(shownName(rowTitle(row_.path))); }
QString TrayTransferValue::help() const { return text(shownName(rowHelp(row_.drive, row_.path))); }
QString TrayTransferValue::detail() const { return text(transferRowDetail(row_)); }
QString TrayTransferValue::detailLine() const { return text(models::detailLine(row_)); }
double TrayTransferValue::fraction() const { return models::fraction(row_); }
QString TrayTransferValue::tint() const { return text(transferTint(row_)); }
// A rate that is unknown and a rate of 0 both mean not live, so the optional is tested before it
// is read.
bool TrayTransferValue::live() const { return row_.bytesPerSecond && *row_.bytesPerSecond > 0; }
QString TrayTransferValue::glyphBadge() const { return text(rawValue(TransferGlyph::of(row_).badge)); }
QVariant TrayTransferValue::glyphProgress() const {
  const auto p = TransferGlyph::of(row_).progress;
  // No progress crosses as an invalid QVariant, undefined in QML, so that it can be told from a
  // progress of 0.
  return p ? QVariant(*p) : QVariant();
}
bool TrayTransferValue::glyphPaused() const { return TransferGlyph::of(row_).paused; }
QString TrayTransferValue::action() const {
  const auto a = actionOf(row_);
  return a ? text(rawValue(*a)) : QString();
}
QString TrayTransferValue::actionTitle() const {
  const auto a = actionOf(row_);
  // The views:: prefix is needed: inside this method the bare name finds the method itself, which
  // takes no row. The same holds for the other prefixed calls whose names match their method.
  return a ? text(views::actionTitle(*a)) : QString();
}

// ---- trayElsewhere ----

QString TrayElsewhereValue::id() const { return text(row_.identity()); }
QString TrayElsewhereValue::title() const { return text(shownName(rowTitle(row_.path))); }
QString TrayElsewhereValue::help() const { return text(shownName(rowHelp(row_.drive, row_.path))); }
double TrayElsewhereValue::fraction() const { return models::fraction(row_); }

// ---- trayGroup ----

QString TrayGroupValue::id() const { return text(group_.id()); }
bool TrayGroupValue::live() const {
  const auto r = group_.rate();
  // Same rule as for a single transfer: neither a missing rate nor a rate of 0 is live.
  return r && *r > 0;
}
QString TrayGroupValue::tint() const { return text(groupTint(group_.kind)); }
QString TrayGroupValue::badge() const {
  // Only the kind `up` gets the uploading badge; any other kind shows as downloading.
  return text(rawValue(group_.kind == TrayActivityPlan::Kind::up ? Badge::uploading : Badge::downloading));
}
QVariantList TrayGroupValue::shown() const {
  QVariantList out;
  // Stops at kGroupRowsShown or at the end of the group, whichever comes first. more() speaks for
  // the rows beyond it, so the two have to keep to the same limit.
  for (size_t i = 0; i < group_.rows.size() && i < kGroupRowsShown; ++i) {
    out.push_back(QVariant::fromValue(TrayTransferValue(group_.rows[i])));
  }
  return out;
}
// Takes the full number of rows, not the number left over, and is empty when there is nothing more
// to tell.
QString TrayGroupValue::more() const { return text(moreRowsText(group_.rows.size()).value_or("")); }
QString TrayGroupValue::accessibleLabel() const { return text(summaryAccessibleLabel(group_.title(), group_.line())); }

// ---- trayOpen, trayPresence, trayAccount ----

QString TrayOpenValue::id() const { return text(rowIdentity(row_)); }
QString TrayOpenValue::title() const { return text(shownName(rowTitle(row_.path))); }
QString TrayOpenValue::help() const { return text(shownName(rowHelp(row_.drive, row_.path))); }
QString TrayOpenValue::line() const { return text(views::line(row_)); }
QString TrayOpenValue::avatarName() const { return text(views::avatarName(row_)); }
QString TrayOpenValue::ask() const { return text(askText(row_).value_or("")); }
QString TrayOpenValue::detail(const QDateTime& now) const { return text(openRowDetail(row_, now.toMSecsSinceEpoch())); }

// The reason is kept as it came and reworded only when read.
QString TrayPresenceValue::unavailable() const {
  return QString::fromStdString(rewordForDisplay(answer_.unavailable.value_or("")));
}

// Counts after duplicates are merged, as shown() does, so the number agrees with the length of the
// list.
int TrayPresenceValue::rows() const { return static_cast<int>(distinct(answer_.rows).size()); }
QVariantList TrayPresenceValue::shown() const {
  QVariantList out;
  // distinct() hands back rows of its own, so moving them out leaves answer_ whole and a second
  // read gives the same list.
  for (OpenElsewhere& row : distinct(answer_.rows)) out.push_back(QVariant::fromValue(TrayOpenValue(std::move(row))));
  return out;
}

// An account without a picture gives an empty QUrl, which the view can test for.
QUrl TrayAccountValue::picture() const { return account_.picture ? QUrl(text(*account_.picture)) : QUrl(); }
QString TrayAccountValue::line() const { return text(accountLine(account_).text); }
bool TrayAccountValue::lineIsStatus() const { return accountLine(account_).isStatus; }
QString TrayAccountValue::role() const { return text(accountLine(account_).role); }
QString TrayAccountValue::photoName() const { return text(photoAccessibleName(account_)); }
QString TrayAccountValue::identityName() const { return text(identityAccessibleName(account_)); }
QString TrayAccountValue::menuSubtitle() const { return text(views::menuSubtitle(account_)); }
QString TrayAccountValue::workspace() const {
  // A null pointer here means there is no single workspace to name; workspace() and
  // workspaceRole() are then both empty.
  const TrayWorkspace* one = account_.onlyWorkspace();
  return one ? text(one->name) : QString();
}
QString TrayAccountValue::workspaceRole() const {
  const TrayWorkspace* one = account_.onlyWorkspace();
  return one ? text(one->role) : QString();
}

// ---- TrayValues ----

TrayTransferValue TrayValues::transfer(const QVariantMap& f) const {
  // A key that is absent reads as 0, false or an empty string. The fields where absence has a
  // meaning of its own are guarded by contains(): a `stop` of 0 sets a stop of 0, while no `stop`
  // key leaves it unset.
  models::Transfer t;
  t.drive = f.value("drive", "Work").toString().toStdString();
  t.fileID = f.value("fileID").toULongLong();
  t.size = f.value("size").toULongLong();
  t.local = f.value("local").toULongLong();
  t.owed = f.value("owed").toULongLong();
  // Only the low eight bits survive the cast: 257 becomes 1.
  t.flags = static_cast<uint8_t>(f.value("flags").toUInt());
  t.path = f.value("path").toString().toStdString();
  if (f.contains("stop")) t.stop = static_cast<uint8_t>(f.value("stop").toUInt());
  if (f.contains("bytesPerSecond")) t.bytesPerSecond = f.value("bytesPerSecond").toDouble();
  t.sessionEnded = f.value("sessionEnded").toBool();
  // Comes after the plain fields because the landing line copies its share, file, size and name
  // from them.
  if (f.contains("landing")) {
    const QVariantMap l = f.value("landing").toMap();
    models::LandingLine line;
    line.share = t.drive;
    line.fileID = t.fileID;
    line.size = t.size;
    line.prepared = l.value("prepared").toULongLong();
    const std::string word = l.value("state").toString().toStdString();
    // A word that stateOfWord does not know, or none at all, reads as finishing.
    line.state = models::stateOfWord(word).value_or(models::LandingLine::State::finishing);
    // Decided by the word itself and not by the state, so it holds whatever state the word was
    // mapped to above.
    line.neverLanded = word == models::kNeverLandedWord;
    line.name = rowTitle(t.path);
    line.why = l.value("why").toString().toStdString();
    t.landing = line;
  }
  return TrayTransferValue(std::move(t));
}

TrayElsewhereValue TrayValues::elsewhere(const QVariantMap& f) const {
  models::UploadFromElsewhere u;
  u.drive = f.value("drive", "Work").toString().toStdString();
  u.fileID = f.value("fileID").toULongLong();
  u.size = f.value("size").toULongLong();
  u.sent = f.value("sent").toULongLong();
  const QString state = f.value("state").toString();
  using S = models::UploadFromElsewhere::State;
  // "stalled" and "silent" are recognised; any other word, or none, means progressing.
  u.state = state == "stalled" ? S::stalled : state == "silent" ? S::silent : S::progressing;
  u.device = f.value("device").toString().toStdString();
  u.path = f.value("path").toString().toStdString();
  u.line = f.value("line").toString().toStdString();
  return TrayElsewhereValue(std::move(u));
}

TrayPresenceValue TrayValues::presence(const QVariantMap& f) const {
  PresenceAnswer answer;
  // `open` is a short way to ask for plain rows: 3 makes files 1 to 3 on "Work" with the paths
  // /open1 to /open3. A missing, zero or negative count makes none.
  const int count = f.value("open").toInt();
  for (int i = 0; i < count; ++i) {
    OpenElsewhere row;
    row.drive = "Work";
    row.fileID = static_cast<uint64_t>(i + 1);
    row.path = "/open" + std::to_string(i + 1);
    answer.rows.push_back(row);
  }
  // Described rows follow the counted ones. A row that repeats an earlier one is still stored
  // here; rows() and shown() merge duplicates when they read.
  for (const QVariant& v : f.value("rows").toList()) {
    OpenElsewhere row;
    fillOpen(row, v.toMap());
    answer.rows.push_back(std::move(row));
  }
  // Does not clear the rows: an answer can carry both rows and a reason.
  if (f.contains("unavailable")) answer.unavailable = f.value("unavailable").toString().toStdString();
  return TrayPresenceValue(std::move(answer));
}

TrayOpenValue TrayValues::open(const QVariantMap& f) const {
  OpenElsewhere row;
  fillOpen(row, f);
  return TrayOpenValue(std::move(row));
}

TrayAccountValue TrayValues::account(const QVariantMap& f) const {
  TrayAccount a;
  a.name = f.value("name").toString().toStdString();
  a.email = f.value("email").toString().toStdString();
  // Set whenever the key is there, even with an empty string; leave the key out for an account
  // without a picture. `status` below works the same way.
  if (f.contains("picture")) a.picture = f.value("picture").toString().toStdString();
  for (const QVariant& w : f.value("workspaces").toList()) {
    const QVariantMap m = w.toMap();
    // Filled by position: id, name, email, role. A change to the order of the fields in
    // TrayWorkspace must be made here too, and since all four are strings the compiler would not
    // notice.
    a.workspaces.push_back({m.value("id").toString().toStdString(), m.value("name").toString().toStdString(),
                            m.value("email").toString().toStdString(), m.value("role").toString().toStdString()});
  }
  if (f.contains("status")) a.status = f.value("status").toString().toStdString();
  a.offline = f.value("offline").toBool();
  return TrayAccountValue(std::move(a));
}

QVariantMap TrayValues::plan(const QVariantList& rows) const {
  std::vector<models::Transfer> plain;
  plain.reserve(static_cast<size_t>(rows.size()));
  // An entry that is not a trayTransfer converts to a default one, so it goes into the plan as an
  // empty transfer and is not skipped. pill() reads its rows the same way.
  for (const QVariant& v : rows) plain.push_back(v.value<TrayTransferValue>().value());
  const TrayActivityPlan made = TrayActivityPlan::make(plain);
  QVariantList attention;
  // Rows go back wrapped as values, so the view reads them through the same getters as the rows it
  // passed in.
  for (const models::Transfer& t : made.attention) attention.push_back(QVariant::fromValue(TrayTransferValue(t)));
  QVariantList groups;
  for (const TrayActivityPlan::Group& g : made.groups) groups.push_back(QVariant::fromValue(TrayGroupValue(g)));
  return {{QStringLiteral("attention"), attention},
          {QStringLiteral("groups"), groups},
          {QStringLiteral("moving"), static_cast<int>(made.moving)},
          {QStringLiteral("neverLanded"), static_cast<int>(made.neverLanded)}};
}

QStringList TrayValues::tabs() const {
  QStringList out;
  for (TrayTab tab : kTrayTabs) out.push_back(text(rawValue(tab)));
  return out;
}

QString TrayValues::tabTitle(const QString& tab) const {
  // An unknown tab word gives the title of the activity tab; tabHelp() falls back in the same way.
  return text(title(trayTabFromRaw(tab.toStdString()).value_or(TrayTab::activity)));
}

namespace {

// Builds a table holding at most the one count, for the functions that expect the counts of the
// tabs.
TrayCounts countsOf(TrayTab tab, const QVariant& count) {
  TrayCounts counts;
  bool ok = false;
  const double n = count.toDouble(&ok);
  // Undefined, null, text that is no number, NaN and infinity leave the tab without a count, which
  // is not the same as a count of 0. The finite check must come before the cast, since casting NaN
  // or infinity to an integer is undefined behaviour. A fraction is cut off: 3.7 counts as 3.
  if (count.isValid() && !count.isNull() && ok && std::isfinite(n)) counts[tab] = static_cast<long long>(n);
  return counts;
}

}  // namespace

QVariant TrayValues::chipCount(const QVariant& count) const {
  // The count is filed and read back under the same tab, so the caller need not say which tab it
  // belongs to.
  const auto shown = views::chipCount(countsOf(TrayTab::activity, count), TrayTab::activity);
  // Returned as a double, the number type of script, which holds whole numbers exactly up to 2^53.
  return shown ? QVariant(static_cast<double>(*shown)) : QVariant();
}

QString TrayValues::tabHelp(const QString& tab, const QVariant& count) const {
  const TrayTab t = trayTabFromRaw(tab.toStdString()).value_or(TrayTab::activity);
  return text(views::tabHelp(countsOf(t, count), t));
}

QString TrayValues::percentText(double fraction) const { return text(views::percentText(fraction)); }

QVariantMap TrayValues::pill(const QVariantList& rows) const {
  std::vector<models::Transfer> plain;
  plain.reserve(static_cast<size_t>(rows.size()));
  for (const QVariant& v : rows) plain.push_back(v.value<TrayTransferValue>().value());
  const TransfersPill made = TransfersPill::make(plain);
  // A direction with nothing to show becomes undefined rather than a map of zeros, so the view can
  // leave that side out with one test.
  const auto side = [](const std::optional<TransfersPill::Direction>& d) {
    return d ? QVariant(QVariantMap{{QStringLiteral("count"), d->count},
                                    {QStringLiteral("fraction"), d->fraction},
                                    {QStringLiteral("lead"), d->lead}})
             : QVariant();
  };
  return {{QStringLiteral("up"), side(made.up)},
          {QStringLiteral("down"), side(made.down)},
          {QStringLiteral("attention"), made.attention},
          {QStringLiteral("attentionText"), text(needYouText(made.attention))},
          {QStringLiteral("attentionLead"), made.attentionLead},
          {QStringLiteral("percent"), made.percent ? QVariant(*made.percent) : QVariant()}};
}

QString TrayValues::movingText(int rows) const { return text(views::movingText(rows)); }

QString TrayValues::neverLandedLine(int copies) const {
  // Clamped before the cast: -1 turned into size_t would become an enormous count. The two titles
  // below and trashList() clamp for the same reason.
  return text(views::neverLandedLine(static_cast<size_t>(std::max(copies, 0))));
}

QString TrayValues::keepBesideTitle(int copies) const {
  return text(views::keepBesideTitle(static_cast<size_t>(std::max(copies, 0))));
}

QString TrayValues::discardTitle(int copies) const {
  return text(views::discardTitle(static_cast<size_t>(std::max(copies, 0))));
}

QVariantList TrayValues::accountMenu(bool offersSignOut) const {
  QVariantList out;
  // The same source as accountContextMenu(), so both menus offer the same items in the same order.
  // Here they go out as plain data, and the caller acts on `command` itself.
  for (const AccountMenuItem& item : accountMenuItems(offersSignOut)) {
    out.push_back(QVariantMap{{QStringLiteral("symbol"), text(item.symbol)},
                              {QStringLiteral("title"), text(item.title)},
                              {QStringLiteral("divided"), item.divided},
                              {QStringLiteral("shortcut"), item.shortcut ? text(*item.shortcut) : QString()},
                              {QStringLiteral("command"), text(rawValue(item.command))}});
  }
  return out;
}

int TrayValues::nextHighlight(const QVariant& current, int step, int count) const {
  // With no entries there is nothing to highlight, and -1 says so.
  if (count < 1) return -1;
  // Undefined, null and any negative number all mean that nothing is highlighted yet, so the -1
  // returned for an empty list can be passed straight back in.
  const bool none = !current.isValid() || current.isNull() || current.toInt() < 0;
  return views::nextHighlight(none ? std::nullopt : std::optional<int>(current.toInt()), step, count);
}

QVariantList TrayValues::accountContextMenu(bool offersSignOut, const QJSValue& choose) const {
  std::vector<MenuEntry> entries;
  int dividers = 0;
  for (const AccountMenuItem& item : accountMenuItems(offersSignOut)) {
    // The divider goes in before the item that asks for it. Numbering gives each its own id, "-1",
    // "-2" and so on, within the menu.
    if (item.divided) entries.push_back(MenuEntry::divider("-" + std::to_string(++dividers)));
    // One function serves all the entries: it is called with the raw word of the command that was
    // chosen.
    MenuEntry verb = MenuEntry::verb(std::string(rawValue(item.command)), item.title, item.symbol, true,
                                     callBack(choose, {QJSValue(text(rawValue(item.command)))}));
    verb.shortcut = item.shortcut;
    entries.push_back(std::move(verb));
  }
  return menuEntryList(entries);
}

QVariantList TrayValues::attentionMenu(const QString& action, const QJSValue& choose) const {
  const auto a = transferActionFromRaw(action.toStdString());
  // A row without an action passes an empty or unknown word and gets an empty menu.
  if (!a) return {};
  const QString raw = text(rawValue(*a));
  return menuEntryList({MenuEntry::verb(std::string(rawValue(*a)), std::string(actionTitle(*a)),
                                                   std::string(actionSymbol(*a)), true, callBack(choose, {QJSValue(raw)}))});
}

QVariantList TrayValues::summaryMenu(bool open, const QJSValue& toggle) const {
  return menuEntryList({MenuEntry::verb("toggle", std::string(summaryMenuTitle(open)),
                                                   std::string(summaryMenuSymbol(open)), true, callBack(toggle, {}))});
}

namespace {

// Matches against the raw words of the states listed here, so a new state has to be added to the
// list or it will read as notMounted.
TrayDriveState driveState(const QString& raw) {
  for (auto s : {TrayDriveState::mounted, TrayDriveState::notMounted, TrayDriveState::mounting,
                 TrayDriveState::ejecting, TrayDriveState::refused}) {
    if (raw.toStdString() == rawValue(s)) return s;
  }
  return TrayDriveState::notMounted;
}

// The keys are what QML reads by name; a renamed key fails only at run time, as undefined.
QVariantMap controlMap(const TrayDriveControl& c) {
  return {{"button", c.button},          {"opacity", c.opacity},        {"enabled", c.enabled},
          {"symbol", text(c.symbol)},    {"tint", text(c.tint)},        {"filled", c.filled},
          {"tooltip", text(c.tooltip)},  {"label", text(c.label)}};
}

}  // namespace

// The settings control takes no state, so it is the same whether the drive is mounted or not.
QVariantMap TrayValues::driveControls(const QString& state, bool shown, const QString& name) const {
  const auto s = driveState(state);
  const std::string n = name.toStdString();
  return {{"finder", controlMap(trayFinderControl(s, shown, n))},
          {"settings", controlMap(traySettingsControl(shown, n))},
          {"action", controlMap(trayActionControl(s, shown, n))}};
}

bool TrayValues::driveDimmed(const QString& state) const { return trayDriveDimmed(driveState(state)); }

double TrayValues::ghostOpacity(bool dark) const { return trayGhostOpacity(dark); }

QVariantList TrayValues::driveMenu(const QString& state, const QString& name, const QJSValue& choose) const {
  std::vector<MenuEntry> entries;
  int dividers = 0;
  for (const auto& e : trayDriveMenu(driveState(state), name.toStdString())) {
    // An entry without a title stands for a divider.
    if (e.title.empty()) {
      entries.push_back(MenuEntry::divider("-" + std::to_string(++dividers)));
      continue;
    }
    // Disabled entries stay in the menu, greyed by their flag, so the menu keeps its shape as the
    // state changes.
    entries.push_back(MenuEntry::verb(e.action, e.title, e.symbol, e.enabled, callBack(choose, {QJSValue(text(e.action))})));
  }
  return menuEntryList(entries);
}

QVariantMap TrayValues::reachLine(const QVariantMap& fields) const {
  Reach r;
  const QString state = fields.value("state").toString();
  const std::pair<const char*, Reach::State> states[] = {{"unconfigured", Reach::State::unconfigured},
                                                         {"unknown", Reach::State::unknown},
                                                         {"online", Reach::State::online},
                                                         {"unreachable", Reach::State::unreachable},
                                                         {"denied", Reach::State::denied}};
  for (const auto& [name, value] : states) {
    // A word outside the table leaves the state a new Reach starts with. The words differ from one
    // another, so at most one matches and the loop needs no early exit.
    if (state == QLatin1String(name)) r.state = value;
  }
  const QString refusal = fields.value("refusal").toString();
  const std::pair<const char*, Reach::Refusal> refusals[] = {{"other", Reach::Refusal::other},
                                                             {"sessionExpired", Reach::Refusal::sessionExpired},
                                                             {"deviceRevoked", Reach::Refusal::deviceRevoked},
                                                             {"notThisOrg", Reach::Refusal::notThisOrg},
                                                             {"signedOut", Reach::Refusal::signedOut}};
  for (const auto& [name, value] : refusals) {
    if (refusal == QLatin1String(name)) r.refusal = value;
  }
  r.seconds = fields.value("seconds").toULongLong();
  r.reason = fields.value("reason").toString().toStdString();
  r.stale = fields.value("stale").toString().toStdString();
  r.staleSeconds = fields.value("staleSeconds").toULongLong();
  return reachLineOf(r);
}

// Takes a finished Reach, so reachLine() and any caller that already has one get the same map.
QVariantMap TrayValues::reachLineOf(const Reach& r) {
  const bool trouble = r.isTrouble();
  const bool signIn = r.wantsSignIn();
  // The tint is danger when there is trouble that signing in would mend, warning for other trouble
  // and secondary without trouble. The reason is held back unless there is trouble, while the
  // stale texts are passed on in either case.
  return {{"headline", text(r.line().value_or(""))},
          {"trouble", trouble},
          {"symbol", trouble ? "exclamationmark.triangle.fill" : "cloud"},
          {"tint", signIn && trouble ? "danger" : trouble ? "warning" : "secondary"},
          {"signIn", signIn},
          {"reason", trouble ? text(r.reason) : QString()},
          {"staleLine", text(r.staleLine().value_or(""))},
          {"stale", text(r.stale)}};
}

QVariantList TrayValues::recentMenu(const QString& path, const QJSValue& open) const {
  // Skipping empty parts makes a trailing slash harmless: "/Work/Cuts/" gives "Cuts", where a
  // plain split would give an empty name.
  const QString last = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
  return menuEntryList({MenuEntry::verb("open", ("Open " + last).toStdString(), "folder", true, callBack(open, {}))});
}

QVariantMap TrayValues::share(const QString& phase, const QString& message, const QVariantList& links) const {
  // One life per link, in the order of `links`: the layout answers with positions in this list,
  // and they are used below to pick from `links`.
  std::vector<LinkLife> lives;
  for (const QVariant& link : links) {
    // A life this tray does not know is not a live one.
    lives.push_back(linkLifeFromRaw(link.toMap().value("life").toString().toStdString()).value_or(LinkLife::removed));
  }
  // An unknown phase is laid out as unavailable.
  const TrayShareLayout layout = trayShareLayout(
      sharePhaseFromRaw(phase.toStdString()).value_or(SharePhase::unavailable), message.toStdString(), lives);
  QVariantList rows;
  // The caller's own entries are returned, with all their fields, not only the life the layout
  // looked at.
  for (size_t i : layout.rows) rows.push_back(links[qsizetype(i)]);
  // Stays undefined when the layout has no empty notice to show.
  QVariant empty;
  if (layout.empty) {
    empty = QVariantMap{{"symbol", text(layout.empty->symbol)},
                        {"title", text(layout.empty->title)},
                        {"message", text(layout.empty->message)}};
  }
  return {{"offline", layout.offline}, {"empty", empty}, {"rows", rows}, {"allLinks", text(layout.allLinks.value_or(""))}};
}

QVariantMap TrayValues::trashList(int rows, bool more) const {
  const TrayTrashList list = trayTrashList(static_cast<size_t>(std::max(rows, 0)), more);
  return {{"shown", static_cast<int>(list.shown)}, {"footer", text(list.footer.value_or(""))}};
}

TrayTrashValue TrayValues::trashItem(const QVariantMap& f) const {
  // Keys left out read as 0 or an empty string, the deletion time included.
  Retained r;
  r.fileID = f.value("fileID").toULongLong();
  r.size = f.value("size").toULongLong();
  r.deletedAt = f.value("deletedAt").toULongLong();
  r.actor = f.value("actor").toString().toStdString();
  r.path = f.value("path").toString().toStdString();
  return TrayTrashValue(std::move(r));
}

QVariantList TrayValues::trashMenu(bool busy, const QJSValue& restore) const {
  // While a restore is busy the entry stays visible but cannot be chosen.
  return menuEntryList({MenuEntry::verb("restore", "Restore", "arrow.uturn.backward", !busy, callBack(restore, {}))});
}

}  // namespace pelk::app::views
