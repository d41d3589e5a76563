/*
 * Turns the maps QML hands over into the share model's types, asks the model's functions for the
 * words, marks and groups, and packs the answers into maps again. Nothing is kept between calls: a
 * result depends on the arguments, plus the clock when linkRow gets no moment. linkRow rebuilds
 * its one link through shareLinkFrom, while page reads just a few fields of each link through
 * listed and answers with positions into the caller's list instead of with links.
 */
#include "app/views/share/share_values_qml.h"

#include <QDateTime>
#include <QVariantList>

#include "app/models/items/mw_kind.h"
#include "app/services/settings/confirm_fields.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/models/link_policy.h"
#include "app/views/share/model/link_row_lines.h"
#include "app/models/share_link.h"
#include "app/views/share/model/share_page_lines.h"
#include "app/views/share/share_fields.h"

namespace pelk::app::views {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The verb's numeric value is the index, so the names must stand in the order of LinkRowVerb's
// values, and a new verb needs its name here or the read runs past the array.
QString verbName(LinkRowVerb verb) {
  static constexpr const char* kNames[] = {"update", "copy", "edit", "renew", "turnOff"};
  return QString::fromLatin1(kNames[static_cast<int>(verb)]);
}

QVariantList positions(const std::vector<size_t>& at) {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(at.size()));
  for (size_t i : at) out.push_back(static_cast<int>(i));
  return out;
}

// What the page's lists and subtitle read of a link, and no more: a page may hold thousands.
std::vector<ShareLink> listed(const QVariantList& fields) {
  // Sized up front so that link i keeps position i. page hands these positions back to QML, so an
  // entry that isn't a map must still hold its slot, filled with defaults.
  std::vector<ShareLink> out(static_cast<size_t>(fields.size()));
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QVariantMap m = fields[i].toMap();
    ShareLink& l = out[static_cast<size_t>(i)];
    l.place = m.value(QStringLiteral("place")).toString().toStdString();
    // A missing or unknown life counts as live here, where ShareValues::lifeWord answers the same
    // name with an empty string.
    l.life = linkLifeFromRaw(m.value(QStringLiteral("life")).toString().toStdString()).value_or(LinkLife::live);
    l.opens = m.value(QStringLiteral("opens")).toLongLong();
  }
  return out;
}

}  // namespace

QString ShareValues::lifeWord(const QString& life) const {
  const std::optional<LinkLife> l = linkLifeFromRaw(life.toStdString());
  // The views:: is needed: inside this class the plain name finds this method, which takes a
  // QString, and hides the model's function.
  return l ? QString::fromUtf8(views::lifeWord(*l)) : QString();
}

QVariantMap ShareValues::linkRow(const QVariantMap& fields, bool editing, double now) const {
  const ShareLink link = shareLinkFrom(fields);
  const int64_t at = now > 0 ? static_cast<int64_t>(now) : QDateTime::currentMSecsSinceEpoch();
  QVariantList keys;
  for (const LinkRowKey& k : linkRowKeys(link, editing))
    keys.push_back(QVariantMap{{"verb", verbName(k.verb)}, {"symbol", text(k.symbol)}, {"title", text(k.title)},
                               {"help", text(k.help)}});
  QVariantList menu;
  for (const LinkRowEntry& e : linkRowMenu(link, editing))
    menu.push_back(QVariantMap{{"verb", verbName(e.verb)}, {"title", text(e.title)}, {"symbol", text(e.symbol)},
                               {"destructive", e.destructive}, {"divider", e.dividerBefore}});
  LinkToTurnOff asked{link.item, {}, link.openNow};
  for (const LinkPerson& p : link.people) asked.people.push_back({p.email, p.name});
  const std::optional<std::string> openNow = openNowText(link);
  return {{"live", link.life == LinkLife::live},
          {"tag", QString::fromUtf8(views::lifeWord(link.life))},
          {"kindSymbol", QString::fromUtf8(kindSymbol(link.kind))},
          {"who", text(whoLine(link))},
          {"activity", text(activityLine(link, at))},
          {"openNow", openNow ? text(*openNow) : QString()},
          {"name", text(linkRowName(link))},
          {"keys", keys},
          {"menu", menu},
          {"question", confirmFields(SettingsConfirm::turnOffLink(asked))}};
}

QVariantMap ShareValues::page(const QVariantMap& model) const {
  const std::vector<ShareLink> links = listed(model.value("links").toList());
  // A missing field and a JavaScript null both leave drive unset. An empty string is no null, so
  // it still sets drive.
  const QVariant driveField = model.value("drive");
  std::optional<std::string> drive;
  if (driveField.isValid() && !driveField.isNull() && driveField.typeId() != QMetaType::Nullptr)
    drive = driveField.toString().toStdString();
  const bool everyone = model.value("everyone").toBool();
  const SharePhase phase = sharePhaseFromRaw(model.value("phase").toString().toStdString()).value_or(SharePhase::unavailable);
  const std::vector<size_t> shown = shownLinks(links, drive);
  const std::vector<size_t> live = liveLinks(links, shown);
  const std::vector<size_t> ended = endedLinks(links, shown);
  QString rules;
  // The space goes in only once there is text before it: notes "A" and "B" give "A B".
  for (const std::string& note : notes(linkPolicyFrom(model.value("policy"))))
    rules += (rules.isEmpty() ? QString() : QStringLiteral(" ")) + text(note);
  return {{"subtitle", text(pageSubtitle(phase, links, shown, drive, everyone))},
          {"live", positions(live)},
          {"ended", positions(ended)},
          {"liveCount", static_cast<int>(live.size())},
          {"endedCount", static_cast<int>(ended.size())},
          {"shownCount", static_cast<int>(shown.size())},
          {"rules", rules},
          {"noLinks", text(noLinksTitle(drive))}};
}

}  // namespace pelk::app::views
