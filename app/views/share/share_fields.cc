/*
 * Turns the variant maps QML passes around into the sheet's plain structs, and people, links and
 * drafts back into maps. The readers do not fail: a value that cannot be read as a map gives an
 * empty one, and each field then falls back on its own. The sheet's model is read by handing each
 * nested map or list to the reader of its type. Keys are plain strings that the compiler does not
 * compare, so a key renamed in a reader must be renamed in its writer too.
 */
#include "app/views/share/share_fields.h"

#include <QString>

#include "app/models/link_expiry.h"
#include "app/models/link_policy.h"

namespace pelk::app::views {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
std::string str(const QVariant& v) { return v.toString().toStdString(); }

// QML's undefined arrives as an invalid variant and its null as a nullptr one; both mean that
// there is no value.
std::optional<std::string> optionalStr(const QVariant& v) {
  if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr) return std::nullopt;
  return str(v);
}

// Absent values give nullopt, not 0. Reading as a whole number is tried first; only what that
// refuses is read as a double, whose fraction the cast drops, so the text "12.5" gives 12.
std::optional<int64_t> optionalNumber(const QVariant& v) {
  if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (ok) return n;
  // Dates come from QML as doubles of milliseconds.
  const double d = v.toDouble(&ok);
  return ok ? std::optional<int64_t>(static_cast<int64_t>(d)) : std::nullopt;
}

// nullptr reaches QML as null, where an invalid variant would be undefined. optionalStr reads it
// back as no value.
QVariant optionalField(const std::optional<std::string>& s) {
  return s ? QVariant(text(*s)) : QVariant::fromValue(nullptr);
}
// Goes out as a double, the type of a JavaScript number. Whole numbers stay exact up to 2^53, far
// above present-day times in milliseconds.
QVariant optionalField(const std::optional<int64_t>& n) {
  return n ? QVariant(static_cast<double>(*n)) : QVariant::fromValue(nullptr);
}

// Compares against each listed kind's raw name. A kind missing from this list reads as the
// fallback even though writing it works, so a new kind has to be added here.
MWKind kindFrom(const QVariant& v, MWKind fallback) {
  const std::string raw = str(v);
  for (MWKind k : {MWKind::folder, MWKind::video, MWKind::still, MWKind::audio, MWKind::project, MWKind::timeline,
                   MWKind::spreadsheet, MWKind::document, MWKind::other})
    if (rawValue(k) == raw) return k;
  return fallback;
}

// Used by position in both directions: reading takes the same index in kLinkExpiries, writing uses
// the LinkExpiry value as the index. All three orders must agree, or a draft would come back with
// another expiry than it went out with.
constexpr const char* kExpiryNames[] = {"day", "week", "month", "never"};

// Keeps one person per entry: an entry that is no map becomes a person with an empty address
// rather than being skipped.
std::vector<LinkPerson> peopleFrom(const QVariant& v) {
  std::vector<LinkPerson> out;
  for (const QVariant& p : v.toList()) out.push_back(linkPersonFrom(p));
  return out;
}

QVariantList peopleFields(const std::vector<LinkPerson>& people) {
  QVariantList out;
  for (const LinkPerson& p : people) out.push_back(linkPersonFields(p));
  return out;
}

}  // namespace

LinkPerson linkPersonFrom(const QVariant& value) {
  const QVariantMap m = value.toMap();
  return {str(m.value("email")), optionalStr(m.value("name")), m.value("teammate").toBool()};
}

QVariantMap linkPersonFields(const LinkPerson& person) {
  return {{"email", text(person.email)}, {"name", optionalField(person.name)}, {"teammate", person.teammate}};
}

ShareLink shareLinkFrom(const QVariant& value) {
  const QVariantMap m = value.toMap();
  ShareLink l;
  l.id = str(m.value("id"));
  l.item = str(m.value("item"));
  l.kind = kindFrom(m.value("kind"), MWKind::other);
  l.place = str(m.value("place"));
  l.url = str(m.value("url"));
  // A life of an unknown name is taken as live, so such a link is included in the live count.
  l.life = linkLifeFromRaw(str(m.value("life"))).value_or(LinkLife::live);
  l.people = peopleFrom(m.value("people"));
  l.version = optionalStr(m.value("version"));
  l.ends = optionalNumber(m.value("ends"));
  // Counts that are left out read as 0, unlike the times around them, where "none" has to stay
  // distinct from zero.
  l.opens = m.value("opens").toLongLong();
  l.downloads = m.value("downloads").toLongLong();
  l.lastOpened = optionalNumber(m.value("lastOpened"));
  l.openNow = optionalStr(m.value("openNow"));
  l.password = m.value("password").toBool();
  l.hidesDownload = m.value("hidesDownload").toBool();
  l.asOf = optionalNumber(m.value("asOf"));
  l.newer = optionalStr(m.value("newer"));
  l.creator = str(m.value("creator"));
  return l;
}

std::vector<ShareLink> shareLinksFrom(const QVariant& value) {
  std::vector<ShareLink> out;
  for (const QVariant& l : value.toList()) out.push_back(shareLinkFrom(l));
  return out;
}

QVariantMap shareLinkFields(const ShareLink& l) {
  return {{"id", text(l.id)},
          {"item", text(l.item)},
          {"kind", text(std::string(rawValue(l.kind)))},
          {"place", text(l.place)},
          {"url", text(l.url)},
          {"life", text(std::string(rawValue(l.life)))},
          {"people", peopleFields(l.people)},
          {"version", optionalField(l.version)},
          {"ends", optionalField(l.ends)},
          {"opens", static_cast<double>(l.opens)},
          {"downloads", static_cast<double>(l.downloads)},
          {"lastOpened", optionalField(l.lastOpened)},
          {"openNow", optionalField(l.openNow)},
          {"password", l.password},
          {"hidesDownload", l.hidesDownload},
          {"asOf", optionalField(l.asOf)},
          {"newer", optionalField(l.newer)},
          {"creator", text(l.creator)}};
}

LinkDraft linkDraftFrom(const QVariant& value) {
  const QVariantMap m = value.toMap();
  LinkDraft d;
  d.invited = m.value("invited").toBool();
  d.people = peopleFrom(m.value("people"));
  d.query = str(m.value("query"));
  d.password = m.value("password").toBool();
  const std::string expiry = str(m.value("expiry"));
  // A name that matches nothing leaves the expiry the draft was built with.
  for (size_t i = 0; i < std::size(kExpiryNames); ++i)
    if (expiry == kExpiryNames[i]) d.expiry = kLinkExpiries[i];
  d.hideDownload = m.value("hideDownload").toBool();
  return d;
}

QVariantMap linkDraftFields(const LinkDraft& d) {
  return {{"invited", d.invited},
          {"people", peopleFields(d.people)},
          {"query", text(d.query)},
          {"password", d.password},
          {"expiry", QString::fromLatin1(kExpiryNames[static_cast<size_t>(d.expiry)])},
          {"hideDownload", d.hideDownload}};
}

LinkPolicy linkPolicyFrom(const QVariant& value) {
  const QVariantMap m = value.toMap();
  LinkPolicy p;
  // toBool on a missing key would give false and so close what the policy leaves open by default;
  // only a key that is present overwrites the struct's value. `downloads` is read the same way.
  if (m.contains("external")) p.external = m.value("external").toBool();
  p.audience = linkAudienceFromRaw(str(m.value("audience"))).value_or(LinkAudience::anyone);
  p.maxDays = optionalNumber(m.value("maxDays"));
  p.requirePassword = m.value("requirePassword").toBool();
  if (m.contains("downloads")) p.downloads = m.value("downloads").toBool();
  return p;
}

ShareSubject shareSubjectFrom(const QVariant& value) {
  const QVariantMap m = value.toMap();
  ShareSubject s;
  s.name = str(m.value("name"));
  s.detail = str(m.value("detail"));
  // An unknown kind falls back to folder here, but to other for a link.
  s.kind = kindFrom(m.value("kind"), MWKind::folder);
  if (m.contains("count")) s.count = m.value("count").toLongLong();
  s.version = optionalStr(m.value("version"));
  return s;
}

// The draft is copied as given, even where it breaks the policy read beside it; startState does
// the fitting later.
ShareSheetModel shareSheetModelFrom(const QVariantMap& f) {
  ShareSheetModel m;
  m.subject = shareSubjectFrom(f.value("subject"));
  m.links = shareLinksFrom(f.value("links"));
  m.draft = linkDraftFrom(f.value("draft"));
  m.policy = linkPolicyFrom(f.value("policy"));
  // An unknown phase becomes unavailable, for which sheetBody gives the notice alone, so a
  // misspelled phase never opens the form.
  m.phase = sharePhaseFromRaw(str(f.value("phase"))).value_or(SharePhase::unavailable);
  m.phaseSentence = str(f.value("phaseSentence"));
  m.url = str(f.value("url"));
  m.key = str(f.value("key"));
  m.options = f.value("options").toBool();
  m.editing = optionalStr(f.value("editing"));
  m.suggestions = peopleFrom(f.value("suggestions"));
  m.copied = f.value("copied").toBool();
  m.confirmOff = optionalStr(f.value("confirmOff"));
  m.newer = optionalStr(f.value("newer"));
  m.newLink = f.value("newLink").toBool();
  return m;
}

}  // namespace pelk::app::views
