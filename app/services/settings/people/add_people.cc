/*
 * Decides who can be added to a drive, finds them by search and turns the picked people into
 * requests. A search runs through trimmedQuery and containsFolded, and blockedReason then sorts
 * the hits into pickable and blocked. Picked ids become members again in pickedMembers, whose
 * result suits anyGuest and addRequests. The functions keep no state between calls and take the
 * current time as an argument.
 */
#include "app/services/settings/people/add_people.h"

#include <algorithm>
#include <ctime>

#include "app/design/labels/relative_day.h"
#include "platform/unicode.h"

namespace pelk::app::views {
namespace {

// An exact comparison, so "Guest" with a capital is not a Guest. The blocking rule, anyGuest and
// the splitting of requests share it and so agree on who is one.
bool isGuestRole(const TeamMember& m) { return m.role == "guest"; }

bool isLineBreak(char32_t cp) {
  return cp == U'\n' || cp == U'\r' || cp == U'\v' || cp == U'\f' || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

bool trims(char32_t cp) { return platform::is_white_space(cp) && !isLineBreak(cp); }

// Case folded, then composed again, so that an accent stays part of its letter and "e" never finds
// the first half of a decomposed "é".
std::string folded(std::string_view text) { return platform::to_nfc(platform::fold_key(text)); }

int64_t millis(PeopleDate d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count();
}

}  // namespace

// The order decides which reason is shown when several apply: an Owner looking at their own row
// reads "That's you", and a suspended Guest reads "Suspended" whoever is looking.
std::optional<std::string> blockedReason(const TeamMember& member, const DrivePeople& page) {
  if (member.you) return "That\u2019s you";
  if (member.role == "owner" || member.role == "admin") return "Manages every drive already";
  if (member.suspended) return "Suspended";
  if (isGuestRole(member) && !page.you.mayAddGuests) return "Only an Owner or Admin adds a Guest";
  // Being listed is not enough to block. Someone who comes in through the team has no grantID and
  // someone whose access ended has `ended` set, and both can be added.
  const bool granted = std::ranges::any_of(page.people, [&](const PersonAccess& p) {
    return p.id == member.id && p.grantID && !p.ended;
  });
  if (granted) return "Already added";
  return std::nullopt;
}

std::string trimmedQuery(std::string_view search) {
  // Trimming has to judge whole characters, so the text is taken apart into code points and
  // written back as UTF-8 afterwards.
  const std::u16string wide = platform::utf8_to_utf16(search);
  std::u32string points;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size()) {
      // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i keeps the second half from being pushed on its own.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    points.push_back(cp);
  }
  // The kept part is [from, to). For three spaces `from` reaches 3, the second loop does not
  // start, and the result is empty. A line break stops the trimming, so spaces behind it stay.
  size_t from = 0, to = points.size();
  while (from < to && trims(points[from])) ++from;
  while (to > from && trims(points[to - 1])) --to;
  std::string out;
  for (size_t i = from; i < to; ++i) platform::append_utf8(out, points[i]);
  return out;
}

bool containsFolded(std::string_view text, std::string_view query) {
  return folded(text).find(folded(query)) != std::string::npos;
}

std::vector<TeamMember> searchMatches(const DrivePeople& page, const std::vector<std::string>& picked,
                                      std::string_view search) {
  // A search of nothing but spaces becomes empty here and so filters nobody out.
  const std::string query = trimmedQuery(search);
  std::vector<TeamMember> open, blocked;
  for (const TeamMember& m : page.roster) {
    if (std::ranges::find(picked, m.id) != picked.end()) continue;
    if (!query.empty() && !containsFolded(m.name, query) && !containsFolded(m.email, query)) continue;
    (blockedReason(m, page) ? blocked : open).push_back(m);
  }
  open.insert(open.end(), blocked.begin(), blocked.end());
  // Cut only after joining, so blocked members go first: 4 pickable and 3 blocked show 4 and 2.
  if (open.size() > 6) open.resize(6);
  return open;
}

std::vector<TeamMember> pickedMembers(const std::vector<TeamMember>& roster, const std::vector<std::string>& picked) {
  std::vector<TeamMember> out;
  // Walking the picks and not the roster is what gives pick order. An id picked twice would appear
  // twice.
  for (const std::string& id : picked) {
    auto m = std::ranges::find_if(roster, [&](const TeamMember& t) { return t.id == id; });
    if (m != roster.end()) out.push_back(*m);
  }
  return out;
}

bool anyGuest(const std::vector<TeamMember>& members) { return std::ranges::any_of(members, isGuestRole); }

std::vector<DriveAccess> levelChoices(const DrivePeople::You& you, bool pickedHasGuest) {
  std::vector<DriveAccess> out;
  for (DriveAccess a : you.mayAdd) {
    if (!(pickedHasGuest && a == DriveAccess::manage)) out.push_back(a);
  }
  return out;
}

const std::vector<GuestEndChoice>& guestEndChoices() {
  // A function-local static is built once and lives on, so the returned reference stays valid. The
  // empty `days` has no date, and guestEndDateFor takes a plain int, so that choice must be
  // handled before calling it.
  static const std::vector<GuestEndChoice> choices = {
      {30, "30 days"}, {90, "90 days"}, {-1, "End of month"}, {std::nullopt, "No end date"}};
  return choices;
}

PeopleDate guestEndDateFor(int days, PeopleDate now) {
  // Counts elapsed seconds, so across a clock change the local time of day shifts. Widening to 64
  // bits comes before the multiplication, which would overflow a 32-bit int from 24,856 days on.
  if (days >= 0) return now + std::chrono::seconds(int64_t{days} * 86400);
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (!localtime_r(&t, &local)) return now;
  std::tm next{};
  // tm_mon runs from 0 to 11, so December (11) moves the year on and wraps to (11 + 1) % 12 = 0,
  // January. The hours stay zero from the initialiser, which makes it midnight.
  next.tm_year = local.tm_year + (local.tm_mon == 11 ? 1 : 0);
  next.tm_mon = (local.tm_mon + 1) % 12;
  next.tm_mday = 1;
  // Lets mktime work out whether summer time holds on that day; today's flag could be wrong for
  // the first of next month.
  next.tm_isdst = -1;
  const std::time_t start = std::mktime(&next);
  if (start == static_cast<std::time_t>(-1)) return now;
  return std::chrono::system_clock::from_time_t(start);
}

std::string addKeyTitle(size_t picked, bool sending) {
  if (sending) return "Adding\u2026";
  if (picked < 2) return "Add";
  return "Add " + std::to_string(picked) + " people";
}

std::string addKeyTip(size_t picked, const std::string& drive) {
  return picked > 0 ? "Add them to " + drive : "Pick someone from the team";
}

std::string levelNote(TeamRole viewer, bool pickedHasGuest) {
  if (!runsTheTeam(viewer)) return "Only an Owner or Admin can make someone a manager.";
  return pickedHasGuest ? "A Guest can edit at most." : "";
}

std::string guestEndsLine(std::optional<PeopleDate> ends, PeopleDate now) {
  if (!ends) return "Their access stays until you remove it.";
  return "Their access ends " + design::relativeDayText(millis(*ends), millis(now)) + ".";
}

std::string noMatchLine(std::string_view search) {
  if (search.empty()) return "Everyone on the team is picked.";
  return "Nobody on the team matches \u201c" + std::string(search) + "\u201d. Invite them from Team first.";
}

std::vector<AddRequest> addRequests(const std::vector<TeamMember>& people, std::optional<PeopleDate> guestEnds) {
  if (people.empty()) return {};
  // Without an end date nothing sets Guests apart, so everybody goes in one request, still in pick
  // order.
  if (!guestEnds) return {{people, std::nullopt}};
  AddRequest others{{}, std::nullopt}, guests{{}, guestEnds};
  for (const TeamMember& m : people) (isGuestRole(m) ? guests : others).people.push_back(m);
  std::vector<AddRequest> out;
  // An empty group makes no request, so Guests alone with an end date give just one.
  if (!others.people.empty()) out.push_back(std::move(others));
  if (!guests.people.empty()) out.push_back(std::move(guests));
  return out;
}

}  // namespace pelk::app::views
