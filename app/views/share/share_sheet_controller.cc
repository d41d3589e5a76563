/*
 * Stands between QML and the share sheet's model. New fields replace the model each time, while
 * the draft and the options flag are taken from the first non-empty fields and belong to the
 * person afterwards. The setters alter that state and emit changed(), and view() builds the whole
 * map afresh from model and state, so no shown value is stored that could go stale.
 */
#include "app/views/share/share_sheet_controller.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantList>

#include "app/models/items/mw_kind.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/views/share/share_fields.h"

namespace pelk::app::views {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Indexed by the LinkExpiry value, so the order must follow the enum. The words must also match
// those used for drafts in share_fields, since QML gets the expiry from both places.
constexpr const char* kExpiryNames[] = {"day", "week", "month", "never"};

std::string shownName(const LinkPerson& p) { return p.name ? *p.name : p.email; }

QVariantMap personView(const LinkPerson& p) {
  QVariantMap m = linkPersonFields(p);
  m.insert("shownName", text(shownName(p)));
  return m;
}

// Builds the question from the link's item, its people and openNow. People are copied one by one
// because the question takes only an address and a name, without the teammate mark.
QVariantMap confirmView(const ShareLink& link) {
  LinkToTurnOff asked{link.item, {}, link.openNow};
  for (const LinkPerson& p : link.people) asked.people.push_back({p.email, p.name});
  const SettingsConfirm c = SettingsConfirm::turnOffLink(asked);
  return {{"title", text(c.title)},
          {"text", text(SettingsConfirm::alertText(c))},
          {"cancel", text(c.cancel)},
          {"verb", text(c.verb)}};
}

}  // namespace

ShareSheetController::ShareSheetController(QObject* parent) : QObject(parent) {}

void ShareSheetController::setFields(const QVariantMap& fields) {
  // Setting an equal map again ends here, so a binding that repeats its value causes no signal and
  // no rebuilt view.
  if (fields == fields_) return;
  fields_ = fields;
  model_ = shareSheetModelFrom(fields);
  // The first model the sheet is shown with starts its state; it is the person's from then on.
  if (!started_ && !fields.isEmpty()) {
    // Empty fields still replace the model but leave started_ off, so the state waits for the
    // first map that holds something. Later maps skip this step, which keeps a refresh from wiping
    // out the person's edits.
    state_ = startState(model_);
    started_ = true;
  }
  emit changed();
}

// A positive now_ms_ fixes the time, which makes the shown dates repeatable; zero or less means
// the system clock. Both are milliseconds since the epoch.
int64_t ShareSheetController::now() const {
  return now_ms_ > 0 ? static_cast<int64_t>(now_ms_) : QDateTime::currentMSecsSinceEpoch();
}

QVariantMap ShareSheetController::draft() const { return linkDraftFields(state_.draft); }

void ShareSheetController::toggleOptions() {
  state_.options = !state_.options;
  emit changed();
}

// The common end of the setters that pass a whole changed draft: changed() goes out only if
// something differs.
void ShareSheetController::change(const LinkDraft& draft) {
  if (draft == state_.draft) return;
  state_.draft = draft;
  emit changed();
}

// Turning this off keeps the picked people in the draft, so turning it on again brings them back;
// sendKey leaves them out of its title meanwhile.
void ShareSheetController::setInvited(bool invited) {
  LinkDraft d = state_.draft;
  d.invited = invited;
  change(d);
}

void ShareSheetController::setPassword(bool password) {
  LinkDraft d = state_.draft;
  d.password = password;
  change(d);
}

// Only a known name changes the draft; for any other word the loop runs out and nothing is
// emitted.
void ShareSheetController::setExpiry(const QString& expiry) {
  for (LinkExpiry e : kLinkExpiries) {
    if (expiry != QLatin1String(kExpiryNames[static_cast<int>(e)])) continue;
    LinkDraft d = state_.draft;
    d.expiry = e;
    change(d);
  }
}

void ShareSheetController::setHideDownload(bool hide) {
  LinkDraft d = state_.draft;
  d.hideDownload = hide;
  change(d);
}

// Compares and sets the query alone, so typing does not copy the draft with its people at each
// keystroke.
void ShareSheetController::setQuery(const QString& query) {
  if (state_.draft.query == query.toStdString()) return;
  state_.draft.query = query.toStdString();
  emit changed();
}

// The views:: prefix is needed because this method's own name hides the free function. The signal
// goes out even for a person already listed, since the search text may have been emptied.
void ShareSheetController::addPerson(const QVariant& person) {
  views::addPerson(state_.draft, linkPersonFrom(person));
  emit changed();
}

void ShareSheetController::removePerson(const QString& email) {
  views::removePerson(state_.draft, email.toStdString());
  emit changed();
}

// Touches neither the model nor the state, hence const and without a signal.
void ShareSheetController::copyEmail(const QString& email) const {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(email);
  }
}

// Builds everything the sheet draws on each call. Audience, password, expiry and people come from
// state_.draft and never from the model's own draft, which only served to start the state and
// would show old values over the person's edits.
QVariantMap ShareSheetController::view() const {
  const ShareSheetModel& m = model_;
  const LinkDraft& d = state_.draft;
  const bool ready = m.phase == SharePhase::ready;
  QVariantMap v;
  v.insert("phase", QString::fromUtf8(rawValue(m.phase)));
  v.insert("sentence", text(m.phaseSentence));
  // Several items together take the folder symbol: three videos show a folder, one video its own
  // symbol.
  v.insert("kindSymbol", QString::fromUtf8(kindSymbol(m.subject.count > 1 ? MWKind::folder : m.subject.kind)));
  v.insert("name", text(m.subject.name));
  v.insert("detail", text(m.subject.detail));
  // Indexed by the SheetBody value: noticeOnly, form, list. A value added to the enum needs its
  // word here at the same position, or the index would run past the end.
  static constexpr const char* kBodies[] = {"notice", "form", "list"};
  v.insert("body", QString::fromLatin1(kBodies[static_cast<int>(sheetBody(m))]));
  v.insert("done", footShowsDone(m));
  const SendKey send = sendKey(m.phase, d);
  v.insert("send", QVariantMap{{"title", text(send.title)}, {"enabled", send.enabled}, {"help", text(send.help)}});
  // The sentence follows the draft as it is now, so picking another expiry while `copied` is set
  // rewrites the end date in it.
  v.insert("copied", m.copied ? text(copiedNotice(m.subject.name, d, now())) : QString());
  v.insert("isCopied", m.copied);
  v.insert("copyEnabled", ready);
  v.insert("url", text(m.url));
  v.insert("key", text(m.key));
  v.insert("audienceLine", text(audienceLine(d)));
  v.insert("toggleLine", d.invited ? QStringLiteral("They confirm with a one-time code")
                                   : text(summaryLine(d, m.subject.version, m.subject.count, now())));
  v.insert("toggleSymbol", d.invited ? QStringLiteral("person.2") : QStringLiteral("link"));
  v.insert("toggleTip", state_.options ? QStringLiteral("Hide link options")
                                       : QStringLiteral("Change who can open it, the password, the end date and downloads"));
  v.insert("listHeading", m.subject.kind == MWKind::folder ? QStringLiteral("Links to this folder")
                                                           : QStringLiteral("Links to this file"));
  v.insert("liveCount", text(liveCount(m.links)));
  v.insert("newLinkLine", text(newLinkLine(m.policy)));
  v.insert("newLinkEnabled", ready);
  QVariantList links;
  for (const ShareLink& l : m.links) {
    // An empty optional equals no id, so without an open question no link is confirming. The
    // question's texts are built only for the link asked about; the others carry an empty map.
    const bool confirming = m.confirmOff == l.id;
    links.push_back(QVariantMap{{"id", text(l.id)},
                                {"link", shareLinkFields(l)},
                                {"editing", m.editing == l.id},
                                {"confirming", confirming},
                                {"confirm", confirming ? confirmView(l) : QVariantMap{}}});
  }
  v.insert("links", links);

  // The people picker.
  v.insert("placeholder", m.policy.external ? QStringLiteral("Search teammates or type an email")
                                            : QStringLiteral("Search teammates"));
  v.insert("query", text(d.query));
  QVariantList suggestions;
  // The model's suggestions are passed on unfiltered, but only while there is search text.
  if (!d.query.empty()) {
    for (const LinkPerson& p : m.suggestions) {
      QVariantMap s = personView(p);
      // Read before the push below, so the list is still empty for the first suggestion and only
      // that one is lit.
      s.insert("lit", suggestions.isEmpty());
      suggestions.push_back(s);
    }
  }
  v.insert("suggestions", suggestions);
  QVariantList people;
  // Counts the people who are not teammates. One teammate and two outsiders give "3 people" and "2
  // will get a code".
  size_t byEmail = 0;
  for (const LinkPerson& p : d.people) {
    QVariantMap row = personView(p);
    row.insert("role", p.teammate ? QStringLiteral("Teammate") : QStringLiteral("Will get a code"));
    people.push_back(row);
    if (!p.teammate) ++byEmail;
  }
  v.insert("people", people);
  const size_t n = d.people.size();
  // Nobody picked gives an empty text rather than "0 people"; codeLine treats zero the same way.
  v.insert("peopleCount", n ? QString::number(n) + (n == 1 ? " person" : " people") : QString());
  v.insert("codeLine", byEmail ? QString::number(byEmail) + " will get a code" : QString());
  v.insert("hint", m.policy.external ? QStringLiteral("Add teammates by name, or anyone by email. Enter adds them.")
                                     : QStringLiteral("Add teammates by name. Enter adds them."));
  v.insert("invited", d.invited);

  // The options.
  const LinkPolicy& p = m.policy;
  v.insert("external", p.external);
  v.insert("teamLine", QStringLiteral("Your organization keeps links to teammates."));
  v.insert("password", d.password);
  v.insert("passwordLocked", p.requirePassword);
  // The policy's sentence comes before the draft's own, as a required password is on whatever the
  // person chose. downloadLine below is ordered the same way.
  v.insert("passwordLine", p.requirePassword ? QStringLiteral("Your organization asks for a password on every link.")
                           : d.password      ? QStringLiteral("Send the password a different way than the link.")
                                             : QString());
  v.insert("expiry", QString::fromLatin1(kExpiryNames[static_cast<int>(d.expiry)]));
  // Lists every expiry and marks each as allowed or not, so a choice the policy forbids can still
  // be shown.
  QVariantList expiries;
  for (LinkExpiry e : kLinkExpiries)
    expiries.push_back(QVariantMap{{"value", QString::fromLatin1(kExpiryNames[static_cast<int>(e)])},
                                   {"label", QString::fromUtf8(label(e))},
                                   {"allowed", allows(p, e)}});
  v.insert("expiries", expiries);
  v.insert("maxDaysLine", p.maxDays ? text(maxDaysSentence(*p.maxDays)) : QString());
  v.insert("hideDownload", d.hideDownload);
  v.insert("downloadLocked", !p.downloads);
  v.insert("downloadQuiet", p.downloads);
  v.insert("downloadLine", !p.downloads      ? QStringLiteral("Your organization turns off downloads on links.")
                           : d.hideDownload ? QStringLiteral("Viewers can still record what they watch.")
                                            : QString());
  // Only a single item has one version to speak of; a count of 0 or of 3 hides the row. The line
  // itself is built regardless.
  v.insert("versionShown", m.subject.count == 1);
  // Holds up to two sentences, joined by a space, so neither leaves a stray gap when the other is
  // missing. With version "v3" and newer "v4" the line starts "This version, v3." and ends "v4 is
  // on the drive."; with neither it is empty.
  QStringList version;
  if (m.subject.version)
    version << "This version, " + text(*m.subject.version) +
                   ". They see exactly what you sent, even while you keep editing.";
  if (m.newer) version << text(*m.newer) + " is on the drive.";
  v.insert("versionLine", version.join(' '));
  v.insert("newer", m.newer.has_value());
  return v;
}

}  // namespace pelk::app::views
