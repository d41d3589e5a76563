/*
 * Turns gateway replies into Device and Org values, arranges them as display rows, and builds the
 * requests that act on a device. A list body passes through readList, which hands its elements to
 * deviceFrom or orgFrom; single objects reach the same two functions through objectOf. rows and
 * teamGroups both find this device with meIn and use its identity to tell the person's own devices
 * from other people's. Names are trimmed by one helper, both when compared and when checked before
 * sending. Nothing here keeps state between calls.
 */
#include "app/account/control_plane.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/account/internet_date.h"
#include "app/account/reply_readers.h"
#include "platform/unicode.h"

namespace pelk::app::account::ControlPlane {
namespace {

using Json = nlohmann::json;

// A whole decimal number with an optional sign; nothing for anything else or what int64 cannot hold.
std::optional<int64_t> wholeNumber(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  // Catches both the empty text and a lone sign, since i is then already at the end.
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently: the largest
    // magnitude that may still take a digit 9 is (18446744073709551615 - 9) / 10 =
    // 1844674407370955160.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The negative side reaches one further, so -9223372036854775808 passes while the same digits
  // without the sign are refused.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  // Subtracting while still unsigned avoids negating an int64_t, which would overflow for the
  // lowest value.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

int64_t liveSessionsOf(const Json& object) {
  auto it = object.find("live_sessions");
  if (it == object.end()) return 0;
  if (it->is_number_integer()) {
    // The parser stores non-negative integers as unsigned, and get<int64_t> would turn one above
    // the signed maximum into a negative count.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return 0;
    }
    return it->get<int64_t>();
  }
  if (it->is_number_float()) {
    const double v = it->get<double>();
    // The integer value, toward zero; a number no whole count can stand for gives 0.
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18) return 0;
    return static_cast<int64_t>(v);
  }
  if (it->is_string()) return wholeNumber(it->get<std::string>()).value_or(0);
  return 0;
}

std::optional<Date> dateAt(const Json& object, const char* key) {
  auto text = textMember(object, key);
  if (!text) return std::nullopt;
  return readInternetDate(*text);
}

std::optional<Device> deviceFrom(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto id = textMember(object, "id");
  auto identity = textMember(object, "identity_id");
  if (!id || !identity) return std::nullopt;
  Device d;
  d.id = *id;
  d.identityID = *identity;
  d.name = textMember(object, "name").value_or("Unnamed device");
  // The list is taken only when every element is text: ["o1", 2] leaves approvedIn empty instead
  // of keeping o1.
  if (auto approved = object.find("approved_in"); approved != object.end() && approved->is_array() &&
                                                  std::ranges::all_of(*approved, [](const Json& v) { return v.is_string(); })) {
    for (const auto& v : *approved) d.approvedIn.push_back(v.get<std::string>());
  }
  // A bad "last_active" is not made up for by "last_signed_in": only a missing or non-text one is.
  d.lastActive = textMember(object, "last_active") ? dateAt(object, "last_active") : dateAt(object, "last_signed_in");
  d.liveSessions = liveSessionsOf(object);
  d.createdAt = dateAt(object, "created_at");
  d.owner = textMember(object, "owner");
  return d;
}

std::optional<Org> orgFrom(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto id = textMember(object, "id");
  auto name = textMember(object, "name");
  if (!id || !name) return std::nullopt;
  return Org{*id, *name, textMember(object, "role").value_or("member")};
}

template <class T, class Reader>
Result<std::optional<std::vector<T>>, std::string> readList(std::string_view body, const char* key, Reader reader) {
  Json j;
  try {
    j = Json::parse(body.begin(), body.end());
  } catch (const Json::parse_error& e) {
    return Err(std::string(e.what()));
  }
  if (!j.is_object()) return std::optional<std::vector<T>>();
  auto list = j.find(key);
  if (list == j.end() || !list->is_array()) return std::optional<std::vector<T>>();
  std::vector<T> out;
  for (const auto& element : *list) {
    // An element that is not an object discards the whole list, whereas an object the reader
    // refuses is merely left out, so the result can be shorter than the array.
    if (!element.is_object()) return std::optional<std::vector<T>>();
    if (auto value = reader(element)) out.push_back(std::move(*value));
  }
  return std::optional<std::vector<T>>(std::move(out));
}

std::optional<Json> objectOf(std::string_view text) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// The UTF-8 text without the white space and line breaks at its ends.
std::u16string trimmed16(std::string_view text) {
  std::u16string u = platform::utf8_to_utf16(text);
  int32_t start = 0, end = static_cast<int32_t>(u.size());
  while (start < end) {
    UChar32 c;
    int32_t next = start;
    // U16_NEXT moves next past a whole code point, surrogate pairs included; start follows only
    // when that was white space.
    U16_NEXT(u.data(), next, end, c);
    if (!u_isUWhiteSpace(c)) break;
    start = next;
  }
  while (end > start) {
    UChar32 c;
    int32_t prev = end;
    U16_PREV(u.data(), start, prev, c);
    if (!u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return u.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// The name as two device names are compared: trimmed and lowercased.
std::u16string nameKey(const std::string& name) {
  const std::u16string t = trimmed16(name);
  UErrorCode status = U_ZERO_ERROR;
  // The first call only measures, as lowercasing can change the length. It leaves a buffer
  // overflow error in status, which has to be reset or the second call would return without doing
  // anything.
  const int32_t n = u_strToLower(nullptr, 0, t.data(), static_cast<int32_t>(t.size()), "", &status);
  std::u16string out(static_cast<size_t>(n), u'\0');
  status = U_ZERO_ERROR;
  u_strToLower(out.data(), n, t.data(), static_cast<int32_t>(t.size()), "", &status);
  // A full buffer without a terminator yields only a warning, which U_SUCCESS accepts; on a real
  // error the trimmed name is compared as typed.
  return U_SUCCESS(status) ? out : t;
}

constexpr Date kDistantPast = Date::min();

// The pointer refers into the caller's vector and holds only while that vector is unchanged. It is
// null without an id or when no device has it.
const Device* meIn(const std::vector<Device>& devices, const std::optional<std::string>& thisDeviceID) {
  if (!thisDeviceID) return nullptr;
  auto it = std::ranges::find_if(devices, [&](const Device& d) { return d.id == *thisDeviceID; });
  return it == devices.end() ? nullptr : &*it;
}

void byLastActive(std::vector<Row>& rows) {
  // Stable, so devices with equal or missing times keep the order they came in.
  std::ranges::stable_sort(rows, [](const Row& a, const Row& b) {
    return a.device.lastActive.value_or(kDistantPast) > b.device.lastActive.value_or(kDistantPast);
  });
}

}  // namespace

Result<std::optional<std::vector<Device>>, std::string> readDevices(std::string_view body) {
  return readList<Device>(body, "devices", deviceFrom);
}

std::optional<Device> readDevice(std::string_view object) {
  auto j = objectOf(object);
  return j ? deviceFrom(*j) : std::nullopt;
}

Result<std::optional<std::vector<Org>>, std::string> readOrgs(std::string_view body) {
  return readList<Org>(body, "orgs", orgFrom);
}

std::optional<Org> readOrg(std::string_view object) {
  auto j = objectOf(object);
  return j ? orgFrom(*j) : std::nullopt;
}

std::vector<Row> rows(const std::vector<Device>& devices, const std::optional<std::string>& thisDeviceID) {
  const Device* me = meIn(devices, thisDeviceID);
  const std::u16string myName = me ? nameKey(me->name) : std::u16string();
  std::optional<Row> mine;
  std::vector<Row> others;
  for (const Device& d : devices) {
    // Without a known this-device there is no identity to filter by, so every device stays in.
    if (me && d.identityID != me->identityID) continue;
    Row row{d, thisDeviceID && *thisDeviceID == d.id, false, {}};
    if (!row.isThisDevice && me && me->createdAt) {
      const Date lastSign = d.lastActive.value_or(d.createdAt.value_or(kDistantPast));
      // Strictly earlier: activity at the very moment of enrolment does not count. A namesake with
      // neither date falls back to the distant past and does count.
      row.earlierInstall = nameKey(d.name) == myName && lastSign < *me->createdAt;
    }
    if (d.approvedIn.size() >= 2) row.orgRows = d.approvedIn;
    // Should the id occur twice, the first becomes the leading row and the later one is sorted
    // with the others, still marked as this device.
    if (row.isThisDevice && !mine) {
      mine = std::move(row);
    } else {
      others.push_back(std::move(row));
    }
  }
  byLastActive(others);
  std::vector<Row> out;
  if (mine) out.push_back(std::move(*mine));
  out.insert(out.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  return out;
}

std::vector<TeamGroup> teamGroups(const std::vector<Device>& devices, const std::optional<std::string>& thisDeviceID,
                                  const std::vector<Org>& orgs) {
  const Device* me = meIn(devices, thisDeviceID);
  if (!me) return {};
  std::vector<Org> run;
  for (const Org& o : orgs) {
    // Lowercases a copy, so the group keeps the role as the gateway wrote it.
    std::string role = o.role;
    std::ranges::transform(role, role.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (role == "owner" || role == "admin") run.push_back(o);
  }
  std::vector<TeamGroup> groups;
  for (const Org& o : run) {
    std::vector<Row> rows;
    for (const Device& d : devices) {
      if (d.identityID == me->identityID || std::ranges::find(d.approvedIn, o.id) == d.approvedIn.end()) continue;
      rows.push_back(Row{d, false, false, {}});
    }
    // run still counts an organisation dropped here, so a single remaining group can show its
    // name.
    if (rows.empty()) continue;
    byLastActive(rows);
    groups.push_back(TeamGroup{o, run.size() > 1, std::move(rows)});
  }
  return groups;
}

Call deviceCall(const DeviceCallKind& kind, const std::string& deviceID, const std::optional<std::string>& webSession) {
  const std::string base = "/v1/devices/" + deviceID;
  switch (kind.kind) {
    // Only this kind uses webSession; the others ignore it.
    case DeviceCallKind::Kind::signOut: {
      Call c{"POST", base + "/sign-out", {}};
      if (webSession) c.body["web_session"] = *webSession;
      return c;
    }
    case DeviceCallKind::Kind::revokeEverywhere:
      return Call{"POST", base + "/revoke", {}};
    case DeviceCallKind::Kind::removeFromOrg:
      return Call{"POST", base + "/revoke", {{"org_id", kind.orgID}}};
  }
  return Call{"POST", base + "/revoke", {}};
}

Call renameCall(const std::string& deviceID, const std::string& name) {
  return Call{"POST", "/v1/devices/" + deviceID + "/rename", {{"name", name}}};
}

std::optional<int64_t> readSessionsEnded(std::string_view body) {
  auto j = objectOf(body);
  if (!j) return std::nullopt;
  auto it = j->find("sessions_ended");
  if (it == j->end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return std::nullopt;
  }
  return it->get<int64_t>();
}

std::optional<std::string> validDeviceName(std::string_view typed) {
  const std::u16string t = trimmed16(typed);
  int32_t scalars = 0;
  // Counts code points, not UTF-16 units: 64 characters outside the basic plane take 128 units and
  // still pass.
  for (int32_t i = 0; i < static_cast<int32_t>(t.size());) {
    UChar32 c;
    U16_NEXT(t.data(), i, static_cast<int32_t>(t.size()), c);
    // Runs after trimming, so a trailing newline is already gone while one between letters refuses
    // the name.
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    ++scalars;
  }
  if (scalars < 1 || scalars > 64) return std::nullopt;
  return platform::utf16_to_utf8(t);
}

}  // namespace pelk::app::account::ControlPlane
