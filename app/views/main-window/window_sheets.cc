/*
 * Holds the window's one open sheet and turns it into the names, maps and controller that QML
 * binds to. An open, a send or a refresh changes the state first and signals afterwards, so a
 * handler reads settled values. Whether the versions controller is kept, made or let go of is
 * decided in placeVersions, which reads the sheet already stored. The field getters ask the inputs
 * afresh on every read, and refresh compares the result with told_ to decide whether the views
 * must read again.
 */
#include "app/views/main-window/window_sheets.h"

#include <QVariantList>

#include "app/views/main-window/link_policy_fields.h"
#include "app/models/items/mw_kind.h"
#include "app/views/main-window/model/versions_sheet_place.h"
#include "app/views/main-window/view_named.h"
#include "app/models/share_phase.h"

namespace pelk::app::views {
namespace {

// The share sheet's sample link and a fragment of its key, shown while share links are not
// offered: nothing can be copied or opened from them.
constexpr const char* kSampleLink = "https://pelk.link/s/4Qx";
constexpr const char* kSampleKey = "r7Kq2\u2026";

QString text(const std::string& s) { return QString::fromStdString(s); }

// An absent value becomes an invalid QVariant, which QML reads as undefined, so it stays distinct
// from an empty string.
QVariant optionalText(const std::optional<std::string>& s) { return s ? QVariant(text(*s)) : QVariant(); }

QVariantList texts(const std::vector<std::string>& list) {
  QVariantList out;
  for (const std::string& s : list) out.push_back(text(s));
  return out;
}

}  // namespace

MakeVersions liveVersions() {
  return [](VersionsSubject subject, std::string socket, bool mounted, bool online, VersionsController::Changed changed) {
    return std::make_unique<VersionsController>(std::move(subject), std::move(socket), mounted, online, std::move(changed));
  };
}

WindowSheets::WindowSheets(SheetInputs inputs, QObject* parent) : QObject(parent), inputs_(std::move(inputs)) {
  // With no sheet yet the fields read no input. Connected before any view: what the views were
  // last told is what a refresh compares with.
  told_ = fields();
  // This runs for every emission, whichever method made it. After sendInvite, for example, told_
  // already holds invite_sent_ as true, and the next refresh does not announce it a second time.
  connect(this, &WindowSheets::fieldsChanged, this, [this] { told_ = fields(); });
}

WindowSheets::~WindowSheets() = default;

// ---- Opening and closing ----

void WindowSheets::showShare(ShareSubject subject) { open(LiveSheet{LiveSheet::Share{std::move(subject)}}); }

// `fresh` is worked out before sheet_ is overwritten, because it asks about the sheet that was up.
// The test of live_ comes before controller_ is dereferenced, as there may be no controller yet.
void WindowSheets::showVersions(VersionsSubject subject) {
  // The same path on a versions sheet that is up keeps its controller.
  const bool fresh = !sheet_ || !std::holds_alternative<LiveSheet::Versions>(sheet_->sheet) || !live_ ||
                     controller_->path() != QString::fromStdString(subject.path);
  sheet_ = LiveSheet{LiveSheet::Versions{std::move(subject)}};
  placeVersions(fresh);
  emit sheetChanged();
  emit fieldsChanged();
}

void WindowSheets::showInvite() { open(LiveSheet{LiveSheet::Invite{}}); }

void WindowSheets::showTransfer() { open(LiveSheet{LiveSheet::Transfer{}}); }

void WindowSheets::open(LiveSheet sheet) {
  sheet_ = std::move(sheet);
  letGo();
  emit sheetChanged();
  emit fieldsChanged();
}

// Only sheetChanged goes out, so views bound to the fields are not told to read them again as the
// sheet closes. told_ keeps the closed sheet's values until a refresh finds the difference.
// invite_sent_ is left alone; close is what clears it.
void WindowSheets::dismiss() {
  if (!sheet_) return;
  sheet_.reset();
  letGo();
  emit sheetChanged();
}

// The flag is cleared even with no sheet up, as when dismiss came first, and fieldsChanged follows
// only if it had been set.
void WindowSheets::close() {
  const bool sent = invite_sent_;
  invite_sent_ = false;
  if (sheet_) {
    dismiss();
  }
  if (sent) emit fieldsChanged();
}

void WindowSheets::sendInvite(const QString& email, const QString& role) {
  // The account first forgets the last answer, so the sheet never shows it as this one's.
  if (inputs_.invite) inputs_.invite(email.toStdString(), role.toStdString());
  invite_sent_ = true;
  emit fieldsChanged();
}

// The sheet is gone before the callback runs, so code that asks for the sheet's name from there
// gets an empty one.
void WindowSheets::openDriveAccess() {
  dismiss();
  if (inputs_.openDriveAccess) inputs_.openDriveAccess();
}

// The id comes from the subject and not from the controller, so this also works while the versions
// sheet has no view.
void WindowSheets::mountVersionsDrive() {
  if (!sheet_) return;
  if (const auto* v = std::get_if<LiveSheet::Versions>(&sheet_->sheet); v && inputs_.mount) inputs_.mount(v->subject.driveID);
}

// live_ guards the controller: after letGo the pointer may still be set, but it belongs to a sheet
// that is no longer drawn.
void WindowSheets::driveChanged(const std::string& driveID) {
  if (!live_ || !sheet_) return;
  const auto* v = std::get_if<LiveSheet::Versions>(&sheet_->sheet);
  if (v && v->subject.driveID == driveID) controller_->driveChanged();
}

QUrl WindowSheets::viewNamed(const QString& name) const {
  // The qualifier picks the free function; the bare name would find this method.
  return views::viewNamed(name, {"Pelk/Share", "Pelk/Team"});
}

// Comparing addresses is sound because a replaced controller is deleted only later, through the
// event loop, so a new one cannot take its address during this call.
void WindowSheets::refresh() {
  const bool had = live_;
  const VersionsController* before = controller_.get();
  placeVersions(false);
  if (had != live_ || before != controller_.get()) emit sheetChanged();
  // The beat refreshes every few seconds; fields read as they were told redraw nothing.
  if (fields() != told_) emit fieldsChanged();
}

// A property notified by fieldsChanged has to be listed here too, or refresh will miss its
// changes.
QVariantList WindowSheets::fields() const {
  return {mounted_, online_, shareFields(), inviteFields(), transferFields(), invite_sent_};
}

// ---- The versions controller ----

std::vector<RootDrive> WindowSheets::drives() const { return inputs_.drives ? inputs_.drives() : std::vector<RootDrive>{}; }

void WindowSheets::placeVersions(bool fresh) {
  // Read before the sheet is looked at, so the network state stays current on a refresh with any
  // sheet or none.
  online_ = inputs_.online ? inputs_.online() : true;
  const auto* v = sheet_ ? std::get_if<LiveSheet::Versions>(&sheet_->sheet) : nullptr;
  if (!v) {
    letGo();
    return;
  }
  const std::optional<std::string> container = inputs_.container ? inputs_.container() : std::nullopt;
  // With the container "/run/pelk" and "d-1" listed twice, the first entry counts: its socket
  // becomes "/run/pelk/drive-aaaaaaaa.sock", and its own mount state is the one used.
  const std::optional<VersionsSheetPlace> place = versionsSheetPlace(v->subject.driveID, drives(), container);
  if (!place) {
    // No view to draw: the controller goes with it.
    letGo();
    return;
  }
  // Set before the early return, so a kept controller's sheet still learns that its drive was
  // mounted or unmounted.
  mounted_ = place->mounted;
  // When live_ is false a controller is made even if `fresh` is false. That is how a drive that
  // left the list and came back gets its view again on a plain refresh.
  if (live_ && !fresh) return;
  // The one let go of before may still be drawn while its sheet fades; it goes once this one shows.
  if (controller_) controller_.release()->deleteLater();
  // The closure holds a copy of the callback and not `this`, since a controller handed to
  // deleteLater can outlive this object.
  std::function<void()> relist = inputs_.relistQuietly;
  controller_ = inputs_.makeVersions(v->subject, place->socket, mounted_, online_, [relist] {
    if (relist) relist();
  });
  live_ = true;
}

// Only the flag drops. controller_ keeps the object alive for a sheet that is fading out, while
// versions() already returns null.
void WindowSheets::letGo() { live_ = false; }

// ---- What QML reads ----

QString WindowSheets::sheetName() const {
  if (!sheet_) return {};
  // One overload for each alternative: a sheet type added to the variant does not compile here
  // until it has a name.
  struct Name {
    QString operator()(const LiveSheet::Share&) const { return QStringLiteral("share"); }
    QString operator()(const LiveSheet::Versions&) const { return QStringLiteral("versions"); }
    QString operator()(const LiveSheet::Invite&) const { return QStringLiteral("invite"); }
    QString operator()(const LiveSheet::Transfer&) const { return QStringLiteral("transfer"); }
  };
  return std::visit(Name{}, sheet_->sheet);
}

bool WindowSheets::hasView() const {
  if (!sheet_) return false;
  return !std::holds_alternative<LiveSheet::Versions>(sheet_->sheet) || live_;
}

QVariantMap WindowSheets::shareFields() const {
  const auto* share = sheet_ ? std::get_if<LiveSheet::Share>(&sheet_->sheet) : nullptr;
  if (!share) return {};
  const ShareSubject& s = share->subject;
  const QVariantMap subject{{"name", text(s.name)},
                            {"detail", text(s.detail)},
                            {"kind", text(std::string(rawValue(s.kind)))},
                            {"count", static_cast<qlonglong>(s.count)},
                            {"version", optionalText(s.version)}};
  const QVariantMap draft{{"invited", false}, {"people", QVariantList{}}, {"query", QString()},
                          {"password", false}, {"expiry", QStringLiteral("week")}, {"hideDownload", false}};
  // Apart from the subject these values are fixed, so while a share sheet is up only a different
  // subject changes this map.
  return {{"subject", subject},
          {"links", QVariantList{}},
          {"draft", draft},
          {"policy", linkPolicyFields(kOpenLinkPolicy)},
          {"phase", QString::fromUtf8(rawValue(SharePhase::unavailable))},
          {"url", QString::fromUtf8(kSampleLink)},
          {"key", QString::fromUtf8(kSampleKey)},
          {"options", false},
          {"editing", QVariant()},
          {"suggestions", QVariantList{}},
          {"copied", false},
          {"confirmOff", QVariant()},
          {"newer", QVariant()},
          {"newLink", false}};
}

QVariantMap WindowSheets::inviteFields() const {
  if (!sheet_ || !std::holds_alternative<LiveSheet::Invite>(sheet_->sheet)) return {};
  const std::optional<TeamAccount> account = inputs_.account ? inputs_.account() : std::nullopt;
  // invite_sent_ goes in with the answer so that an older answer stays hidden: with one already
  // held and nothing sent from here, "sent" is invalid.
  const InviteFields f = views::inviteFields(account, teamDrives(inputs_.driveRows ? inputs_.driveRows() : std::vector<MWDrive>{}),
                                             invite_sent_, inputs_.inviteAnswer ? inputs_.inviteAnswer() : std::nullopt);
  QVariantList drives;
  for (const TeamDrive& d : f.drives) {
    drives.push_back(QVariantMap{{"id", text(d.id)},
                                 {"name", text(d.name)},
                                 {"image", optionalText(d.image)},
                                 {"colour", text(d.colour)},
                                 {"everyone", d.everyone}});
  }
  return {{"org", text(f.org)},     {"viewer", text(f.viewer)},     {"email", text(f.email)},
          {"role", text(f.role)},   {"drives", drives},             {"picks", texts(f.picks)},
          {"term", text(f.term)},   {"phase", text(f.phase)},       {"sendable", texts(f.sendable)},
          {"sent", optionalText(f.sent)}, {"refused", f.refused}};
}

QVariantMap WindowSheets::transferFields() const {
  if (!sheet_ || !std::holds_alternative<LiveSheet::Transfer>(sheet_->sheet)) return {};
  // Signed out, the sheet still gets a full map: "org" reads "your team", "admins" is empty and
  // "picked" is null.
  const TransferFields f = views::transferFields(inputs_.account ? inputs_.account() : std::nullopt);
  QVariantList admins;
  for (const TeamMember& a : f.admins) {
    admins.push_back(QVariantMap{{"id", text(a.id)},
                                 {"name", text(a.name)},
                                 {"email", text(a.email)},
                                 {"picture", optionalText(a.picture)},
                                 {"role", text(a.role)}});
  }
  return {{"org", text(f.org)}, {"admins", admins}, {"picked", optionalText(f.picked)}, {"phase", text(f.phase)}};
}

}  // namespace pelk::app::views
