/*
 * Keeps the sheet's choices apart from the window's fields and works out what the sheet shows from
 * both on each read of view. Changes to either emit changed, the notify signal the properties
 * share, so QML reads view again. view builds an InviteContext from the fields, takes one moment
 * from now and hands both with the choices to the invite rules. No result is stored, so a new
 * choice needs no update besides the signal.
 */
#include "app/views/team/invite_controller.h"

#include <QVariantList>

#include "app/design/labels/role_mark.h"
#include "app/views/team/model/team_people_rules.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QVariantMap driveMap(const TeamDrive& d) {
  return {{"id", q(d.id)}, {"name", q(d.name)}, {"image", d.image ? q(*d.image) : QString()}, {"colour", q(d.colour)}};
}

// The fields carry the term as a name, while setTerm takes it in days. A missing or unknown name
// gives the quarter, 90 days.
GuestTerm termNamed(const QString& name) {
  if (name == QLatin1String("month")) return GuestTerm::month;
  if (name == QLatin1String("year")) return GuestTerm::year;
  return GuestTerm::quarter;
}

}  // namespace

InviteController::InviteController(QObject* parent) : QObject(parent) {}

void InviteController::setFields(const QVariantMap& fields) {
  fields_ = fields;
  // The sheet's own values start from the first fields it is given and are its own from then on.
  if (!seeded_ && !fields.isEmpty()) {
    // An empty map is stored above but leaves this flag down, so the choices wait for the first
    // map with something in it. A later map with another email changes fields_ and not the typed
    // address.
    seeded_ = true;
    choice_.email = fields.value("email").toString().toStdString();
    const QString role = fields.value("role").toString();
    choice_.role = role.isEmpty() ? "member" : role.toStdString();
    choice_.term = termNamed(fields.value("term").toString());
  }
  emit changed();
}

void InviteController::setEmail(const QString& email) {
  // An unchanged value gives no signal, so a text field bound both ways doesn't start another
  // round by writing back what it was given.
  if (email.toStdString() == choice_.email) return;
  choice_.email = email.toStdString();
  emit changed();
}

void InviteController::setRole(const QString& role) {
  if (role.toStdString() == choice_.role) return;
  choice_.role = role.toStdString();
  emit changed();
}

void InviteController::setTerm(int term) {
  const std::optional<GuestTerm> t = guestTermFromRaw(term);
  if (!t || *t == choice_.term) return;
  choice_.term = *t;
  emit changed();
}

void InviteController::pick(const QString& drive, int level) {
  const std::optional<GrantLevel> l = grantLevelFromRaw(level);
  // manage is a GrantLevel too, so it is turned down by name: the sheet offers edit at most. A
  // level that passes replaces the drive's earlier pick.
  if (!l || *l == GrantLevel::manage) return;
  choice_.picks[drive.toStdString()] = *l;
  emit changed();
}

bool InviteController::allows(const QString& role) const {
  return inviteAllows(fields_.value("viewer").toString().toStdString(), role.toStdString());
}

InviteContext InviteController::context() const {
  InviteContext c;
  c.org = fields_.value("org").toString().toStdString();
  c.viewer = fields_.value("viewer").toString().toStdString();
  // Fields without a phase count as ready; a phase other than "ready" keeps canSend false.
  c.ready = fields_.value("phase", "ready").toString() == QLatin1String("ready");
  for (const QVariant& d : fields_.value("drives").toList()) {
    const QVariantMap m = d.toMap();
    TeamDrive drive;
    drive.id = m.value("id").toString().toStdString();
    drive.name = m.value("name").toString().toStdString();
    if (const QString image = m.value("image").toString(); !image.isEmpty()) drive.image = image.toStdString();
    drive.colour = m.value("colour").toString().toStdString();
    // A drive without this field counts as set to everyone.
    drive.everyone = m.value("everyone", true).toBool();
    c.drives.push_back(drive);
  }
  // Without this list the set stays empty, and holdReason then holds every role.
  for (const QString& role : fields_.value("sendable").toStringList()) c.sendable.insert(role.toStdString());
  return c;
}

std::chrono::system_clock::time_point InviteController::now() const {
  if (now_ms_ > 0)
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(static_cast<int64_t>(now_ms_)));
  return std::chrono::system_clock::now();
}

QVariantMap InviteController::view() const {
  const InviteContext c = context();
  // Taken once, so the hold reason, the opened drives and the guest's end date speak of the same
  // moment even when the clock is running.
  const auto at = now();
  const std::optional<std::string> hold = holdReason(c, choice_, at);
  QVariantList drives;
  for (const TeamDrive& d : c.drives) {
    QVariantMap m = driveMap(d);
    const auto found = choice_.picks.find(d.id);
    // A drive never picked shows 0, the same as one picked as None; find looks it up without
    // adding an entry.
    m.insert("pick", static_cast<int>(found == choice_.picks.end() ? GrantLevel::none : found->second));
    drives.push_back(m);
  }
  QVariantList opens;
  for (const InviteOpen& o : inviteOpens(c, choice_, at)) {
    QVariantMap m = driveMap(o.drive);
    m.insert("level", q(grantTitle(o.level)));
    opens.push_back(m);
  }
  // The clock label goes by the role alone, while holdReason names the address first. With no
  // address typed and a role outside sendable, the view carries both the label and "Type an email
  // address".
  const bool sendable = c.sendable.contains(choice_.role);
  return {{"title", q("Invite to " + c.org)},
          {"addressOK", addressOK(choice_.email)},
          {"canSend", canSend(c, choice_, at)},
          {"holdReason", hold ? q(*hold) : QString()},
          {"roleLine", q(inviteRoleLine(choice_.role))},
          {"clockLabel", sendable ? QString()
                                  : q(design::roleTitle(choice_.role) +
                                      " invites aren\u2019t in this version yet. Members work today.")},
          // Whether each may be picked rides with the view, so the rail's refusals follow the
          // fields: the window's change as the account's role becomes known.
          {"roles", QVariantList{QVariantMap{{"value", "guest"}, {"label", "Guest"}, {"allowed", allows("guest")}},
                                 QVariantMap{{"value", "member"}, {"label", "Member"}, {"allowed", allows("member")}},
                                 QVariantMap{{"value", "admin"}, {"label", "Admin"}, {"allowed", allows("admin")}}}},
          {"terms", QVariantList{QVariantMap{{"value", 30}, {"label", "30 days"}},
                                 QVariantMap{{"value", 90}, {"label", "90 days"}},
                                 QVariantMap{{"value", 365}, {"label", "1 year"}}}},
          {"levels", QVariantList{QVariantMap{{"value", 0}, {"label", "None"}},
                                  QVariantMap{{"value", 1}, {"label", "Can view"}},
                                  QVariantMap{{"value", 2}, {"label", "Can edit"}}}},
          {"drives", drives},
          {"opens", opens},
          {"heading", q(inviteCardHeading(choice_))},
          {"guestEnd", q(inviteGuestEnd(c, choice_, at))},
          {"nothing", q(inviteNothing(choice_.role))},
          {"sent", fields_.value("sent").toString()},
          {"refused", fields_.value("refused").toBool()},
          {"phase", fields_.value("phase", "ready").toString()},
          {"failure", fields_.value("failure").toString()}};
}

}  // namespace pelk::app::views
