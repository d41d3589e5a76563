/*
 * Turns the team's saved settings, pending edits and event log into the text, flags and rows the
 * settings tabs show. No edits are kept here, so a caller passes the edited and the saved value
 * together. Both name functions cut through one grapheme helper, which keeps accents and flags
 * whole. An absent optional has its own meaning, such as no limit, no edit or no log, and is kept
 * apart from zero and from an empty list.
 */
#include "app/views/team/model/org_rules.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

#include "app/design/labels/relative_day.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

constexpr int kNameGraphemes = 64;

// True for an empty name too, since all_of holds on an empty range. Other whitespace, such as a
// line break, counts as text.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

int64_t millis(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The end of the first `count` graphemes of `text`, or its length when it has fewer.
qsizetype graphemesEnd(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (int i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // A negative boundary means the text ran out first, so the cut is its whole length. With
    // exactly `count` graphemes the loop ends on that length by itself.
    if (next < 0) return text.size();
    end = next;
  }
  return end;
}

}  // namespace

std::string storageLimitLabel(std::optional<int64_t> gigabytes) {
  if (!gigabytes) return "Automatic";
  constexpr int64_t kGB = 1'000'000'000;
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  // Clamped before the unsigned cast below, which would turn -5 into a huge count.
  const int64_t gb = std::max<int64_t>(0, *gigabytes);
  // Dividing first keeps the product from overflowing: up to 9,223,372,036 GB is multiplied, and
  // 9,300,000,000 takes the cap.
  const int64_t bytes = gb > kLargest / kGB ? kLargest : gb * kGB;
  return byteCountText(static_cast<uint64_t>(bytes));
}

std::string guestAccessLabel(std::optional<int64_t> days) {
  return days ? std::to_string(*days) + " days" : "No end date";
}

std::string newDrivesLabel(WhoCanOpen who) {
  return who == WhoCanOpen::everyone ? "Everyone on the team" : "Only people I add";
}

std::string newDrivesCaption(WhoCanOpen who) {
  return who == WhoCanOpen::everyone
             ? "Members can edit. Owners and Admins manage. Guests only see what you add them to."
             : "Owners and Admins manage. Everyone else has to be added.";
}

std::string keptName(const std::string& typed) {
  const QString text = QString::fromStdString(typed);
  return text.left(graphemesEnd(text, kNameGraphemes)).toStdString();
}

std::string orgMark(const std::string& name) {
  const QString text = QString::fromStdString(name);
  return text.left(graphemesEnd(text, 1)).toUpper().toStdString();
}

int64_t shownGuestDevices(std::optional<int64_t> edited, std::optional<int64_t> saved) {
  // Tests presence, not value, so an edited 0 shows as 0 instead of falling back to the saved
  // count.
  return edited ? *edited : saved ? *saved : 1;
}

bool guestDevicesSavable(std::optional<int64_t> edited, std::optional<int64_t> saved, bool online, bool saving) {
  return edited && edited != saved && online && !saving;
}

bool nameSavable(const std::string& shown, const std::string& saved, bool online, bool saving) {
  return !blank(shown) && shown != saved && online && !saving;
}

std::string audienceLabel(const LinkPolicy& policy) {
  return policy.external && policy.audience == LinkAudience::anyone ? "Anyone with the link" : "Only people on the team";
}

std::string maxDaysLabel(std::optional<int64_t> days) { return days ? std::to_string(*days) + " days" : "No limit"; }

std::string sharingSummary(const LinkPolicy& policy) {
  // The other settings may still hold values while external links are off; they are left out of
  // the line.
  if (!policy.external) return "External links: off \u00B7 Links open only for the team";
  std::string line = "External links: allowed \u00B7 ";
  line += policy.downloads ? "Download on" : "View only";
  line += " \u00B7 ";
  line += policy.maxDays ? "Expire in " + std::to_string(*policy.maxDays) + " days or less" : "No expiry limit";
  if (policy.requirePassword) line += " \u00B7 Password required";
  return line;
}

std::vector<ActivityRow> activityRows(const std::optional<std::vector<OrgEvent>>& events,
                                      std::chrono::system_clock::time_point now) {
  static const std::string kCaption =
      "Who invited whom, who changed a role or a drive\u2019s access, and every link made outside the team.";
  if (!events) return {{"", "The activity log arrives in a later version.", kCaption, false}};
  if (events->empty()) return {{"", "Nothing has happened yet.", kCaption, false}};
  // Keeps the loop inside a shorter list. The divider is judged against this count too, so row 100
  // of 150 events has none.
  const size_t shown = std::min(events->size(), kActivityRowsShown);
  std::vector<ActivityRow> rows;
  rows.reserve(shown);
  for (size_t i = 0; i < shown; ++i) {
    const OrgEvent& e = (*events)[i];
    rows.push_back({e.id, e.who + " " + e.what, design::relativeDayText(millis(e.at), millis(now)), i + 1 < shown});
  }
  return rows;
}

}  // namespace pelk::app::views
