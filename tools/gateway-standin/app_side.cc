/*
 * Answers an app's requests from people, organisations, devices, sessions, drives and tokens held
 * in maps in memory, writing each reply as JSON. caller turns an Authorization value into an
 * identity with the session and device behind it, and handle passes that to the method for the
 * route, which checks rights, reads the body and then changes the maps. Calls such as add_person,
 * add_org and open_session fill the same maps directly, and some handlers go through them too. A
 * token points to its session and a session to its device, so these entries must be written and
 * ended together. No lock is taken here, so calls must not overlap.
 */
#include "tools/gateway-standin/app_side.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <span>

#include "daemon/remote/gateway/json.h"
#include "platform/crypto.h"
#include "platform/random.h"
#include "tools/gateway-standin/base64_text.h"

namespace pelk::standin {
namespace {

using Json = nlohmann::json;

// dump throws on text that is not valid UTF-8. Text taken from a parsed body is already valid,
// because the parser refuses anything else; text from elsewhere must be valid before it is put in
// a reply.
AppReply answer(int status, const Json& body) { return AppReply{status, body.dump()}; }

// Copies nothing: the span points into the text, which must outlive it.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// UTC in whole seconds, whatever the machine's time zone. The text is 20 characters for a
// four-digit year, well inside the buffer.
std::string iso_at(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}
std::string iso_now() { return iso_at(std::chrono::system_clock::now()); }
// With milliseconds, as a gateway may write a session's end: "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string iso_millis_at(std::chrono::system_clock::time_point t) {
  // The part of the time below one second: 5,045 ms since the epoch leaves 45, which the format
  // below pads to ".045Z".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  std::string whole = iso_at(t);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(ms));
  // iso_at ends in "Z", which has to go before the fraction is added: "12:00:05Z" becomes
  // "12:00:05" and then "12:00:05.045Z".
  return whole.substr(0, whole.size() - 1) + fraction;
}

// The prefix is part of the id or token, so lookups need the whole string, prefix included.
std::string minted(const char* prefix, size_t bytes) { return prefix + platform::random_hex(bytes); }

// A drive id as the gateway mints them: 26 characters of the lower-case Crockford alphabet.
std::string minted_drive_id() {
  // Digits and letters without i, l, o and u, which makes 32 symbols, the number the remainder
  // below relies on.
  static constexpr std::string_view kAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  std::array<uint8_t, 26> bytes{};
  platform::random_bytes(bytes.data(), bytes.size());
  std::string id;
  // 256 is a multiple of 32, so each symbol comes from exactly 8 byte values and none is favoured.
  // Byte 37 leaves 5 and gives '5'.
  for (uint8_t b : bytes) id += kAlphabet[b % 32];
  return id;
}

// add_device takes one of these for a device that arrives without a nonce of its own.
std::string fresh_nonce() {
  std::array<uint8_t, 16> n{};
  platform::random_bytes(n.data(), n.size());
  return gateway::base64(n);
}

// "mac-" and the first 16 hex digits of the SHA-256 of the raw key; empty for a key that is not Base64.
std::string recipient_of(const std::string& public_key) {
  // The digest is of the decoded bytes, not of the Base64 text. drive_key looks a device's stanza
  // up by this name, so a stanza is found only when it was stored under the same "mac-" string.
  auto raw = base64_decode(public_key);
  if (!raw) return "";
  return "mac-" + platform::to_hex(platform::sha256(*raw)).substr(0, 16);
}

// True only when the signature is valid for exactly these message bytes. A wrong length or a
// failure inside OpenSSL gives false, the same as a bad signature.
bool ed25519_verifies(std::span<const uint8_t> key, std::string_view message, std::span<const uint8_t> signature) {
  // Raw Ed25519 keys are 32 bytes and signatures 64; other lengths are turned away before OpenSSL
  // is asked.
  if (key.size() != 32 || signature.size() != 64) return false;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The digest argument is null because Ed25519 does its own hashing. Both calls are compared with
  // 1 because a failure can be 0 or negative, and a negative number would count as true. A null
  // ctx stops the chain before it is used.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, signature.data(), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // Freeing a null context does nothing, so this one path cleans up after success and after each
  // failure since the key was made.
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

// The body as a JSON object; an empty body counts as an empty object.
std::optional<Json> object_of(const std::string& body) {
  // Lets a route whose fields are all optional, such as sign-out, be called with no body. A route
  // that needs a field still refuses, because text_in finds nothing in the empty object.
  if (body.empty()) return Json::object();
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value. "[1]" or
  // "7" parses well but is no object and is refused on the next line too.
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// A missing key and a value of another type both give nullopt, so {"name": 5} reads as no name. An
// empty string is returned as text; a caller that minds must test for it.
std::optional<std::string> text_in(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const AppReply kMalformed{400, R"({"error":"malformed","reason":"the request body is not what this route takes"})"};
const AppReply kNotFound{404, R"({"error":"not_found"})"};
const AppReply kForbidden{403, R"({"error":"forbidden","reason":"That isn’t yours to change."})"};
// A person taken off a drive: its credentials, feed and publications are theirs no more.
const AppReply kNoAccess{403, R"({"error":"forbidden","reason":"no_access"})"};

// The words must match exactly: "Edit" and an empty string are not levels.
bool is_level(const std::string& l) { return l == "manage" || l == "edit" || l == "view"; }
bool is_role(const std::string& r) { return r == "owner" || r == "admin" || r == "member" || r == "guest"; }

// Names a drive may not take on every system it is shown on.
bool windows_safe(const std::string& name) {
  // The empty test comes first because back() on an empty string is undefined. "Plans." and "Plans
  // " fail here, "a/b" on the next line.
  if (name.empty() || name.back() == ' ' || name.back() == '.') return false;
  return name.find_first_of("<>:\"/\\|?*") == std::string::npos;
}

}  // namespace

// Who is asking, or the 401 to send back. A missing "Bearer " prefix, an unknown token and a
// signed-out token share one answer; a token ended for another reason, such as "revoked", has that
// reason told. The prefix is matched with its capital and its space.
std::variant<AppSide::Caller, AppReply> AppSide::caller(const std::string& authorization) const {
  const std::string prefix = "Bearer ";
  AppReply signed_out{401, R"({"detail":"signed_out"})"};
  if (!authorization.starts_with(prefix)) return signed_out;
  auto it = tokens_.find(authorization.substr(prefix.size()));
  if (it == tokens_.end()) return signed_out;
  // Ended tokens stay in tokens_ with their reason, which is how they can be told from unknown
  // ones.
  if (it->second.ended) {
    if (*it->second.ended == "signed_out") return signed_out;
    return answer(401, Json{{"reason", *it->second.ended}});
  }
  // A token from sign_in_token has no session and therefore no device. A session's live flag is
  // not read here: end_sessions ends the token along with the session, and the test above covers
  // that.
  std::optional<std::string> device;
  if (it->second.session) {
    auto s = sessions_.find(*it->second.session);
    if (s != sessions_.end()) device = s->second.device;
  }
  return Caller{it->second.identity, it->second.session, device};
}

// nullopt means no objection. An unknown drive gives nullopt as well, so this does not tell
// whether the drive exists; otherwise the person needs a level on the drive and must not be
// suspended.
std::optional<AppReply> AppSide::refused_on_drive(const std::string& drive, const std::string& identity) const {
  auto d = drives_.find(drive);
  if (d == drives_.end()) return std::nullopt;
  // drive_row is where access is worked out, so its row is parsed here and the rules are not
  // written a second time.
  const Json row = Json::parse(drive_row(d->second, identity));
  // A person who holds a grant but is no member has no "suspended" field, and the default of false
  // lets them pass.
  if (row.contains("level") && !row.value("suspended", false)) return std::nullopt;
  return kNoAccess;
}

void AppSide::add_person(Person p) {
  // Copied first, because p is moved from on the next line. A person added again under the same id
  // replaces the earlier one whole.
  std::string id = p.identity_id;
  people_[id] = std::move(p);
}

// Ties a new code to the person and to the challenge that exchange will test the verifier against.
// The state is not kept; it only goes into the callback URL.
MintedCode AppSide::mint_code(const std::string& identity, const std::string& challenge, const std::string& state) {
  std::string code = minted("code-", 12);
  codes_[code] = Code{identity, challenge, false};
  return MintedCode{code, Standin::callback_url(code, state)};
}

// A token with no session behind it. invite and org_person accept this kind as proof of a fresh
// sign-in, and drive_key gives no stanza to it because it names no device.
std::string AppSide::sign_in_token(const std::string& identity) {
  std::string token = minted("signin-", 16);
  tokens_[token] = Token{identity, std::nullopt, std::nullopt};
  return token;
}

// Marks the token and leaves it in the map, so that caller can tell the reason. An unknown token
// is ignored, and a second call overwrites the first reason.
void AppSide::end_token(const std::string& token, const std::string& reason) {
  auto it = tokens_.find(token);
  if (it != tokens_.end()) it->second.ended = reason;
}

void AppSide::add_org(const std::string& id, const std::string& name) {
  // org_order_ holds each id once, in order of creation, and the lists sent to apps follow it.
  // Adding an organisation again changes its name and keeps its place and members.
  if (!orgs_.contains(id)) org_order_.push_back(id);
  orgs_[id].name = name;
}

// An organisation not yet known is made with its id as its name. Adding a member again changes the
// role and keeps the first joined_at.
void AppSide::add_member(const std::string& org, const std::string& identity, const std::string& role) {
  if (!orgs_.contains(org)) add_org(org, org);
  Member& m = orgs_[org].members[identity];
  m.role = role;
  if (m.joined_at.empty()) m.joined_at = iso_now();
}

// Stores the device and returns its id, minting the id and the nonce only when they are empty. A
// device added again under the same id replaces the old one and keeps its place in device_order_.
std::string AppSide::add_device(AppDevice d) {
  // The gateway's device ids are what publishing devices are named by in object keys: 36
  // characters, lower-case hex digits in groups of 8, 4, 4, 4 and 12.
  if (d.id.empty()) d.id = platform::random_uuid(platform::HexCase::lower);
  if (d.approval_nonce.empty()) d.approval_nonce = fresh_nonce();
  if (!devices_.contains(d.id)) device_order_.push_back(d.id);
  // Copied before d is moved from, since the id is needed as the key and as the result.
  std::string id = d.id;
  devices_[id] = std::move(d);
  return id;
}

// Returns a copy, so later approvals or renames do not show in it.
std::optional<AppDevice> AppSide::device(const std::string& id) const {
  auto it = devices_.find(id);
  if (it == devices_.end()) return std::nullopt;
  return it->second;
}

// Approves without asking who decides; approve_call does that first. An unknown device is ignored.
void AppSide::approve(const std::string& device, const std::string& org) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return;
  auto& d = it->second;
  // An approval clears an earlier decline or removal, so the organisation ends up in approved_in
  // alone, and there only once.
  std::erase(d.declined_in, org);
  std::erase(d.removed_from, org);
  if (std::ranges::find(d.approved_in, org) == d.approved_in.end()) d.approved_in.push_back(org);
}

void AppSide::decline(const std::string& device, const std::string& org) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return;
  auto& d = it->second;
  // Only the approval is taken back. An organisation may stay in removed_from as well, and
  // standing then says "declined", which it tests first.
  std::erase(d.approved_in, org);
  if (std::ranges::find(d.declined_in, org) == d.declined_in.end()) d.declined_in.push_back(org);
}

// Opens a session without looking at approval; the route's method, open, checks that before it
// calls. An unknown device still gets a session, whose token has an empty identity.
std::string AppSide::open_session(const std::string& device, const std::string& org) {
  auto dev = devices_.find(device);
  // The end is put 24 * 30 = 720 hours ahead, thirty days.
  AppSession s{minted("ses-", 8), minted("session-", 16), device, org,
               iso_millis_at(std::chrono::system_clock::now() + std::chrono::hours(24 * 30)), true};
  // caller looks up tokens_ and then sessions_ by the id stored here, so both entries are needed
  // for the token to lead to its device.
  tokens_[s.token] = Token{dev == devices_.end() ? "" : dev->second.identity_id, s.id, std::nullopt};
  if (dev != devices_.end()) dev->second.last_signed_in = iso_now();
  std::string token = s.token;
  // The token was copied above because s is emptied here. s.id is still whole when it is used as
  // the key, since std::move by itself moves nothing.
  sessions_[s.id] = std::move(s);
  return token;
}

// Ended sessions are included; read live to tell them apart. device_json counts just the live
// ones.
std::vector<AppSession> AppSide::sessions_of(const std::string& device) const {
  std::vector<AppSession> out;
  for (const auto& [id, s] : sessions_) {
    if (s.device == device) out.push_back(s);
  }
  return out;
}

void AppSide::add_drive(const std::string& org, const std::string& drive, const std::string& name,
                        const std::string& who_can_open, int layout) {
  // For an id already present, the four fields below are overwritten while stanzas and grants
  // stay. add_stanza and grant may therefore come before or after this call.
  Drive& d = drives_[drive];
  d.org = org;
  d.name = name;
  d.who_can_open = who_can_open;
  d.layout = layout;
}

void AppSide::add_stanza(const std::string& drive, const std::string& recipient, const std::string& stanza) {
  // Makes the drive if its id is new, with its other fields at their defaults until add_drive sets
  // them. A stanza already held for the recipient is replaced, unlike in drive_key, which answers
  // 409.
  drives_[drive].stanzas[recipient] = stanza;
}

// Looks up with find, so asking about an unknown drive does not create it.
std::optional<std::string> AppSide::stanza(const std::string& drive, const std::string& recipient) const {
  auto d = drives_.find(drive);
  if (d == drives_.end()) return std::nullopt;
  auto s = d->second.stanzas.find(recipient);
  if (s == d->second.stanzas.end()) return std::nullopt;
  return s->second;
}

// Call add_org first: the index would otherwise make an organisation that org_order_ does not
// list.
void AppSide::set_guest_mac_limit(const std::string& org, int64_t limit) { orgs_[org].guest_mac_limit = limit; }

// A person has at most one grant on a drive. A new one replaces the old under a new id, and that
// change of id is what drive_person's expect_grant_id detects.
std::string AppSide::grant(const std::string& drive, const std::string& identity, const std::string& level,
                           std::optional<std::string> expires_at, const std::string& by) {
  Grant g{minted("grant-", 8), level, by, iso_now(), std::move(expires_at)};
  std::string id = g.id;
  drives_[drive].grants[identity] = std::move(g);
  return id;
}

// An empty string means no member, or no such organisation; callers use it as their test of
// membership.
std::string AppSide::role_in(const std::string& org, const std::string& identity) const {
  auto o = orgs_.find(org);
  if (o == orgs_.end()) return "";
  auto m = o->second.members.find(identity);
  return m == o->second.members.end() ? "" : m->second.role;
}

// True for owners and admins. It is false for an unknown organisation, so a handler that has
// passed this test can call orgs_.at without it throwing.
bool AppSide::runs(const std::string& org, const std::string& identity) const {
  const std::string r = role_in(org, identity);
  return r == "owner" || r == "admin";
}

// Ends the device's live sessions in one organisation, or in all of them when org is nullopt. The
// count is added to *ended and not set, so the caller must start it at 0 and may add up several
// calls.
void AppSide::end_sessions(const std::string& device, const std::optional<std::string>& org,
                           const std::string& why, int* ended) {
  for (auto& [id, s] : sessions_) {
    // Sessions that ended before are passed over, so they are not counted again and their tokens
    // keep their first reason.
    if (s.device != device || !s.live || (org && s.org != *org)) continue;
    s.live = false;
    // The token has to be ended as well, since caller judges by the token and not by the session's
    // flag.
    end_token(s.token, why);
    ++*ended;
  }
}

// The device as JSON text. Optional fields that are not set are left out and not sent as null.
std::string AppSide::device_json(const AppDevice& d) const {
  Json j = {{"id", d.id}, {"identity_id", d.identity_id}, {"name", d.name}, {"approved_in", d.approved_in},
            {"approval_nonce", d.approval_nonce}, {"public_key", d.public_key},
            {"recipient", recipient_of(d.public_key)}};
  int live = 0;
  // Each comparison adds 0 or 1: three sessions of this device with one ended give 2.
  for (const auto& [id, s] : sessions_) live += s.device == d.id && s.live;
  j["live_sessions"] = live;
  if (d.last_active) j["last_active"] = *d.last_active;
  if (d.last_signed_in) j["last_signed_in"] = *d.last_signed_in;
  if (d.created_at) j["created_at"] = *d.created_at;
  auto p = people_.find(d.identity_id);
  // A name set on the device itself wins over the person's name, and the email below works the
  // same way. With neither known, the field is left out.
  if (d.owner) {
    j["owner"] = *d.owner;
  } else if (p != people_.end() && p->second.name) {
    j["owner"] = *p->second.name;
  }
  if (d.email) {
    j["email"] = *d.email;
  } else if (p != people_.end()) {
    j["email"] = p->second.email;
  }
  return j.dump();
}

// route is the pattern, not the path as sent, and req.ids holds the values for its placeholders in
// order: for "drives/{id}/people/{identity}" the drive is ids[0] and the person ids[1]. Handlers
// use at(), which throws if an id is missing.
AppReply AppSide::handle(const std::string& route, const Caller& who, const AppRequest& req) {
  const std::string& m = req.method;
  if (route == "auth/config") return auth_config();
  if (route == "auth/exchange") return exchange(req);
  if (route == "me") return me(who);
  if (route == "devices") return m == "GET" ? list_devices(who) : enrol(who, req);
  if (route == "devices/{id}/challenge") return challenge(who, req);
  if (route == "devices/{id}/sessions") return open(who, req);
  if (route == "devices/{id}/standing") return standing(who, req);
  if (route == "devices/{id}/withdraw") return withdraw(who, req);
  // Approve and decline share one method and differ in the last argument; sign-out and revoke, and
  // suspend and unsuspend, are paired in the same way.
  if (route == "devices/{id}/approve") return approve_call(who, req, true);
  if (route == "devices/{id}/decline") return approve_call(who, req, false);
  if (route == "devices/{id}/sign-out") return end_device(who, req, false);
  if (route == "devices/{id}/revoke") return end_device(who, req, true);
  if (route == "devices/{id}/rename") return rename(who, req);
  if (route == "orgs") return orgs(who, req);
  if (route == "orgs/{id}/pending-devices") return pending(who, req);
  if (route == "orgs/{id}/invites") return invite(who, req);
  if (route == "orgs/{id}/drives") return org_drives(who, req);
  if (route == "orgs/{id}/guest-mac-limit") return guest_limit(who, req);
  if (route == "orgs/{id}/people") return org_people(who, req);
  if (route == "orgs/{id}/people/{identity}") return org_person(who, req);
  if (route == "orgs/{id}/people/{identity}/suspend") return suspend(who, req, true);
  if (route == "orgs/{id}/people/{identity}/unsuspend") return suspend(who, req, false);
  if (route == "orgs/{id}/members/{identity}/revoke") return remove_member(who, req);
  if (route == "drives/{id}") return rename_drive(who, req);
  if (route == "drives/{id}/key") return drive_key(who, req);
  if (route == "drives/{id}/people") return drive_people(who, req);
  if (route == "drives/{id}/people/{identity}") return drive_person(who, req);
  if (route == "drives/{id}/who-can-open") return who_can_open(who, req);
  return kNotFound;
}

AppReply AppSide::auth_config() const {
  if (!config) return answer(503, Json{{"reason", "not_configured"}});
  return answer(200, Json{{"client_id", config->client_id}, {"authorize_url", config->authorize_url}});
}

// Trades a code from mint_code for a sign-in token. A code works once, and the verifier must hash
// to the challenge the code was minted with.
AppReply AppSide::exchange(const AppRequest& req) {
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto code = text_in(*body, "code");
  auto verifier = text_in(*body, "code_verifier");
  if (!code || !verifier) return kMalformed;
  auto it = codes_.find(*code);
  auto refuse = [](const char* why) { return answer(400, Json{{"error", "invalid_grant"}, {"reason", why}}); };
  if (it == codes_.end()) return refuse("the code is not known");
  if (it->second.spent) return refuse("the code was exchanged before");
  // Marked before the verifier is tested, so a wrong verifier uses the code up: a second try with
  // the right one is told the code was exchanged before.
  it->second.spent = true;
  // The challenge is compared as text, so mint_code must be given it in the form base64url writes
  // of the verifier's SHA-256.
  if (gateway::base64url(platform::sha256(bytes_of(*verifier))) != it->second.challenge) {
    return refuse("the verifier does not match the challenge");
  }
  auto person = people_.find(it->second.identity);
  if (person == people_.end()) return refuse("the code names nobody");
  Json j = {{"token", sign_in_token(person->first)}, {"identity_id", person->first}, {"email", person->second.email}};
  if (person->second.web_session) j["web_session"] = *person->second.web_session;
  return answer(201, j);
}

AppReply AppSide::me(const Caller& who) const {
  auto p = people_.find(who.identity);
  Json j = Json::object();
  if (p != people_.end()) {
    if (p->second.can_found) j["can_found"] = *p->second.can_found;
    if (p->second.found_reason) j["found_reason"] = *p->second.found_reason;
    if (p->second.name) j["name"] = *p->second.name;
    if (p->second.picture) j["picture"] = *p->second.picture;
    j["email"] = p->second.email;
  }
  // Sent even when people_ has no entry for the identity; the reply then holds this field alone.
  j["identity_id"] = who.identity;
  return answer(200, j);
}

AppReply AppSide::list_devices(const Caller& who) const {
  std::string items;
  for (const auto& id : device_order_) {
    const AppDevice& d = devices_.at(id);
    // Shown are the caller's own devices and those approved in an organisation the caller runs.
    // Another person's device that still waits for approval is not among them; pending lists
    // those.
    bool shown = d.identity_id == who.identity ||
                 std::ranges::any_of(d.approved_in, [&](const std::string& o) { return runs(o, who.identity); });
    if (!shown) continue;
    // device_json returns finished JSON text, so the items are joined with commas and not encoded
    // again, which would turn each into a quoted string.
    items += (items.empty() ? "" : ",") + device_json(d);
  }
  return AppReply{200, "{\"devices\":[" + items + "]}"};
}

AppReply AppSide::enrol(const Caller& who, const AppRequest& req) {
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto name = text_in(*body, "name");
  auto key = text_in(*body, "public_key");
  auto signing = text_in(*body, "signing_key");
  if (!name || !key || !signing) return kMalformed;
  auto raw = base64_decode(*key);
  auto raw_signing = base64_decode(*signing);
  // Both keys must decode to 32 bytes. open later hands the signing key to ed25519_verifies, which
  // refuses any other length.
  if (!raw || raw->size() != 32 || !raw_signing || raw_signing->size() != 32) {
    return answer(400, Json{{"error", "bad_key"}, {"reason", "a key is not 32 bytes of Base64"}});
  }
  for (const auto& [id, d] : devices_) {
    // A public key may be enrolled once, whoever holds it. The Base64 texts are compared, not the
    // decoded bytes.
    if (d.public_key == *key) return answer(409, Json{{"reason", "already_enrolled"}});
  }
  AppDevice d;
  d.identity_id = who.identity;
  d.name = *name;
  d.public_key = *key;
  d.signing_key = *signing;
  d.created_at = iso_now();
  // With this flag on, the device starts out approved in each organisation the person belongs to
  // and the answer is 201. With it off, the device waits for a decision and the answer is 202.
  if (enrolment_claims_approval) {
    for (const auto& o : org_order_) {
      if (!role_in(o, who.identity).empty()) d.approved_in.push_back(o);
    }
  }
  std::string id = add_device(std::move(d));
  return answer(enrolment_claims_approval ? 201 : 202,
                Json{{"id", id}, {"approval_nonce", devices_.at(id).approval_nonce}});
}

// Hands the caller's device a text to sign, which open checks. An unknown device and somebody
// else's get the same 404.
AppReply AppSide::challenge(const Caller& who, const AppRequest& req) {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end() || it->second.identity_id != who.identity) return AppReply{404, "{}"};
  const AppDevice& d = it->second;
  std::vector<std::string> member_of;
  for (const auto& o : org_order_) {
    if (!role_in(o, who.identity).empty()) member_of.push_back(o);
  }
  // all_of is true for an empty list, so membership is tested first; without that, a person in no
  // organisation would count as declined. Someone in two organisations and declined in one still
  // gets a challenge.
  bool declined_everywhere = !member_of.empty() && std::ranges::all_of(member_of, [&](const std::string& o) {
    return std::ranges::find(d.declined_in, o) != d.declined_in.end();
  });
  if (declined_everywhere) return answer(404, Json{{"declined", true}});
  std::string c = minted("challenge-", 24);
  // Remembers which device the challenge was made for; open refuses it for another.
  challenges_[c] = d.id;
  return answer(201, Json{{"challenge", c}});
}

AppReply AppSide::open(const Caller& who, const AppRequest& req) {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end() || it->second.identity_id != who.identity) return AppReply{404, "{}"};
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto org = text_in(*body, "org_id");
  auto c = text_in(*body, "challenge");
  auto signature = text_in(*body, "signature");
  if (!org || !c || !signature) return kMalformed;
  auto handed = challenges_.find(*c);
  if (handed == challenges_.end() || handed->second != it->first) {
    return answer(401, Json{{"reason", "unknown_challenge"}});
  }
  // insert reports false when the challenge was used before. It is spent here, ahead of the
  // signature and approval checks, so after a failure in either the app must ask for a new
  // challenge.
  if (!spent_challenges_.insert(*c).second) return answer(409, Json{{"reason", "challenge_spent"}});
  auto key = base64_decode(it->second.signing_key);
  auto sig = base64_decode(*signature);
  // The signature covers the challenge's text exactly as it was sent, prefix included.
  if (!key || !sig || !ed25519_verifies(*key, *c, *sig)) return answer(401, Json{{"reason", "bad_signature"}});
  const auto& approved = it->second.approved_in;
  if (std::ranges::find(approved, *org) == approved.end()) return answer(403, Json{{"reason", "not_approved"}});
  std::string token = open_session(it->first, *org);
  // open_session returns the token alone, so the new session is reached through the token's entry
  // to read its id and end.
  const AppSession& s = sessions_.at(*tokens_.at(token).session);
  return answer(201, Json{{"token", token}, {"id", s.id}, {"org_id", s.org}, {"expires_at", s.expires_at}});
}

AppReply AppSide::standing(const Caller& who, const AppRequest& req) const {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end() || it->second.identity_id != who.identity) return kNotFound;
  const AppDevice& d = it->second;
  Json rows = Json::array();
  for (const auto& o : org_order_) {
    const std::string role = role_in(o, who.identity);
    if (role.empty()) continue;
    auto has = [](const std::vector<std::string>& v, const std::string& x) { return std::ranges::find(v, x) != v.end(); };
    // The first match decides, which matters because a device can be in more than one list: one
    // that was removed and later declined reads "declined". A device in none is "pending".
    std::string state = has(d.approved_in, o) ? "approved"
                        : has(d.declined_in, o) ? "declined"
                        : has(d.removed_from, o) ? "removed"
                                                 : "pending";
    // Names of the caller's other devices approved in this organisation. approve_call accepts a
    // decision on this device from the same person while one of these exists.
    Json own = Json::array();
    for (const auto& id : device_order_) {
      const AppDevice& other = devices_.at(id);
      if (other.id != d.id && other.identity_id == who.identity && has(other.approved_in, o)) own.push_back(other.name);
    }
    // True when somebody other than the caller is an owner or admin. A sole owner whose
    // organisation has just ordinary members gets false.
    bool team = false;
    for (const auto& [identity, m] : orgs_.at(o).members) {
      team = team || (identity != who.identity && (m.role == "owner" || m.role == "admin"));
    }
    rows.push_back({{"org_id", o}, {"state", state}, {"own_approvers", own}, {"team_approvers", team},
                    {"name", orgs_.at(o).name}, {"role", role}});
  }
  return answer(200, Json{{"orgs", rows}});
}

AppReply AppSide::withdraw(const Caller& who, const AppRequest& req) {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end() || it->second.identity_id != who.identity) {
    return answer(400, Json{{"error", "unknown_device"}, {"reason", "no such device of yours"}});
  }
  // A device approved in any organisation stays, and the answer is still 200, with "withdrawn"
  // false.
  if (!it->second.approved_in.empty()) return answer(200, Json{{"withdrawn", false}});
  // device_order_ is cleaned first because it->first cannot be read once the entry is gone. Both
  // must go: the lists call devices_.at for each id in device_order_ and would throw on one left
  // behind.
  std::erase(device_order_, it->first);
  devices_.erase(it);
  return answer(200, Json{{"withdrawn", true}});
}

AppReply AppSide::approve_call(const Caller& who, const AppRequest& req, bool approving) {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end()) return kNotFound;
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto org = text_in(*body, "org_id");
  // An approval must carry a "code" as text; a decline may leave it out.
  if (!org || (approving && !text_in(*body, "code"))) return kMalformed;
  AppDevice& d = it->second;
  // A person may decide on their own device without running the organisation if another device of
  // theirs is approved there: with a laptop approved in one organisation, they may approve their
  // second laptop in that one and in no other.
  bool own_and_approved = false;
  for (const auto& [id, other] : devices_) {
    own_and_approved = own_and_approved || (other.identity_id == who.identity && other.id != d.id &&
                                            d.identity_id == who.identity &&
                                            std::ranges::find(other.approved_in, *org) != other.approved_in.end());
  }
  if (!runs(*org, who.identity) && !own_and_approved) return kForbidden;
  auto has = [](const std::vector<std::string>& v, const std::string& x) { return std::ranges::find(v, x) != v.end(); };
  // The answer of a decision taken before names who took it, when the gateway knows their name.
  auto refused = [&](const char* reason, const char* key) {
    Json body = {{"reason", reason}};
    // Only decisions made through this route are recorded here. One made by calling approve or
    // decline directly adds no name, and the refusal then carries just its reason unless an
    // earlier decision left one.
    auto by = decided_by_.find({d.id, *org});
    if (by != decided_by_.end() && !by->second.empty()) body[key] = by->second;
    return answer(409, body);
  };
  auto person = people_.find(who.identity);
  const std::string caller_name = person != people_.end() && person->second.name ? *person->second.name : "";
  if (approving) {
    // A decision cannot be turned round here: approving after a decline gives 409, and so does
    // declining after an approval. Repeating the same decision succeeds and records the latest
    // caller's name.
    if (has(d.declined_in, *org)) return refused("already_declined", "decliner");
    approve(d.id, *org);
    decided_by_[{d.id, *org}] = caller_name;
    return answer(201, Json::object());
  }
  if (has(d.approved_in, *org)) return refused("already_approved", "approver");
  decline(d.id, *org);
  decided_by_[{d.id, *org}] = caller_name;
  return answer(200, Json::object());
}

// Sign-out ends sessions and leaves approvals alone, so the device can open a new session. Revoke
// also takes approvals away, after which open answers not_approved.
AppReply AppSide::end_device(const Caller& who, const AppRequest& req, bool revoke) {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end()) return kNotFound;
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  AppDevice& d = it->second;
  // Stays nullopt for a sign-out, and for a revoke that names no organisation, which then covers
  // all of them.
  auto org = revoke ? text_in(*body, "org_id") : std::nullopt;
  bool mine = d.identity_id == who.identity;
  // When a revoke names an organisation, the caller must run that very one and the device must be
  // approved in it; running another does not count.
  bool theirs_in_my_org = std::ranges::any_of(d.approved_in, [&](const std::string& o) {
    return runs(o, who.identity) && (!org || o == *org);
  });
  if (!mine && !theirs_in_my_org) return kForbidden;
  int ended = 0;
  if (!revoke) {
    // Someone else's device is signed out of the organisations the caller runs only.
    if (mine) {
      end_sessions(d.id, std::nullopt, "signed_out", &ended);
    } else {
      for (const auto& o : d.approved_in) {
        if (runs(o, who.identity)) end_sessions(d.id, o, "signed_out", &ended);
      }
    }
    return answer(200, Json{{"sessions_ended", ended}});
  }
  if (org) {
    end_sessions(d.id, *org, "revoked", &ended);
    std::erase(d.approved_in, *org);
    d.removed_from.push_back(*org);
  } else {
    end_sessions(d.id, std::nullopt, "revoked", &ended);
    // Copied before approved_in is cleared on the next line, so that standing can say "removed"
    // where it would otherwise say "pending".
    for (const auto& o : d.approved_in) d.removed_from.push_back(o);
    d.approved_in.clear();
  }
  return answer(200, Json{{"sessions_ended", ended}});
}

AppReply AppSide::rename(const Caller& who, const AppRequest& req) {
  auto it = devices_.find(req.ids.at(0));
  if (it == devices_.end()) return kNotFound;
  if (it->second.identity_id != who.identity) return kForbidden;
  auto body = object_of(req.body);
  // A body that is not an object and a body without a name end in the same 422.
  auto name = body ? text_in(*body, "name") : std::nullopt;
  if (!name || name->empty()) return answer(422, Json{{"error", "bad_name"}, {"reason", "a device needs a name"}});
  it->second.name = *name;
  return answer(200, Json::object());
}

AppReply AppSide::orgs(const Caller& who, const AppRequest& req) {
  if (req.method == "GET") {
    Json list = Json::array();
    for (const auto& o : org_order_) {
      const std::string role = role_in(o, who.identity);
      if (!role.empty()) list.push_back({{"id", o}, {"name", orgs_.at(o).name}, {"role", role}});
    }
    return answer(200, Json{{"orgs", list}});
  }
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto name = text_in(*body, "name");
  auto kind = text_in(*body, "kind");
  auto p = people_.find(who.identity);
  // can_found is optional, and an unset one does not equal false, so only an explicit false
  // refuses. A person unknown here may found an organisation too.
  if (p != people_.end() && p->second.can_found == false) {
    return answer(403, Json{{"reason", p->second.found_reason.value_or("member")}});
  }
  // Covers the empty name as well, since the search then finds nothing either. " \t" is blank and
  // " a" is not.
  if (!name || name->find_first_not_of(" \t\n") == std::string::npos) return answer(422, Json{{"reason", "name_blank"}});
  if (!kind || (*kind != "personal" && *kind != "business")) return answer(422, Json{{"reason", "unknown"}});
  std::string id = minted("org-", 8);
  add_org(id, *name);
  add_member(id, who.identity, "owner");
  // The founder's own device is approved at once, so it can open a session in the new
  // organisation. An id that is unknown or belongs to someone else is passed over without an
  // error.
  if (auto device = text_in(*body, "device_id")) {
    auto d = devices_.find(*device);
    if (d != devices_.end() && d->second.identity_id == who.identity) approve(*device, id);
  }
  return answer(201, Json{{"id", id}, {"name", *name}, {"role", "owner"}});
}

AppReply AppSide::pending(const Caller& who, const AppRequest& req) const {
  const std::string& org = req.ids.at(0);
  if (role_in(org, who.identity).empty()) return kForbidden;
  Json list = Json::array();
  for (const auto& id : device_order_) {
    const AppDevice& d = devices_.at(id);
    auto has = [&](const std::vector<std::string>& v) { return std::ranges::find(v, org) != v.end(); };
    // Waiting means the device's owner is a member and the device is neither approved nor
    // declined. A device revoked here is in neither list, so it shows as waiting again.
    if (role_in(org, d.identity_id).empty() || has(d.approved_in) || has(d.declined_in)) continue;
    // Others' waiting devices are for the organisation's owners and admins to see.
    if (d.identity_id != who.identity && !runs(org, who.identity)) continue;
    // Taken from device_json so that the recipient and the email, with its fallback to the
    // person's, come out the same as in the device list.
    Json row = Json::parse(device_json(d));
    list.push_back({{"id", d.id}, {"public_key", d.public_key}, {"recipient", row["recipient"]},
                    {"approval_nonce", d.approval_nonce}, {"name", d.name}, {"email", row.value("email", "")}});
  }
  return answer(200, Json{{"devices", list}});
}

AppReply AppSide::invite(const Caller& who, const AppRequest& req) {
  const std::string& org = req.ids.at(0);
  if (!runs(org, who.identity)) return kForbidden;
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto email = text_in(*body, "email");
  auto role = text_in(*body, "role");
  if (!email || email->find('@') == std::string::npos) return answer(422, Json{{"reason", "bad_email"}});
  if (!role || !is_role(*role)) return answer(422, Json{{"reason", "bad_role"}});
  // Inviting an Owner or an Admin takes a sign-in token of the inviter's.
  if (*role == "owner" || *role == "admin") {
    auto fresh = text_in(*body, "sign_in_token");
    auto t = fresh ? tokens_.find(*fresh) : tokens_.end();
    // The token must be known, have no session, not be ended and belong to the caller, so the
    // session token an app normally sends does not pass. The test for end comes first because the
    // others read through t.
    if (t == tokens_.end() || t->second.session || t->second.ended || t->second.identity != who.identity) {
      return answer(403, Json{{"error", "fresh_sign_in"}});
    }
  }
  for (const auto& [identity, m] : orgs_.at(org).members) {
    auto p = people_.find(identity);
    if (p != people_.end() && p->second.email == *email) return answer(409, Json{{"reason", "already_member"}});
  }
  // insert does two jobs: it records the address and reports false if it was already there.
  // Addresses are compared exactly, capitals included.
  if (!orgs_.at(org).invited.insert(*email).second) return answer(409, Json{{"reason", "already_invited"}});
  return answer(201, Json::object());
}

AppReply AppSide::org_drives(const Caller& who, const AppRequest& req) {
  const std::string& org = req.ids.at(0);
  if (role_in(org, who.identity).empty()) return kForbidden;
  if (req.method == "GET") {
    Json list = Json::array();
    for (const auto& [id, d] : drives_) {
      if (d.org == org) list.push_back({{"id", id}, {"display_name", d.name}});
    }
    return answer(200, Json{{"drives", list}});
  }
  if (!runs(org, who.identity)) return kForbidden;
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto name = text_in(*body, "display_name");
  // Leaving the field out means "team". A value that is not text is read as left out.
  auto who_opens = text_in(*body, "who_can_open").value_or("team");
  if (!name || !windows_safe(*name)) {
    return answer(400, Json{{"code", "name_not_windows_safe"}, {"error", "Windows can't open a drive of that name."}});
  }
  if (who_opens != "team" && who_opens != "added") return answer(400, Json{{"error", "bad_who_can_open"}});
  for (const auto& [id, d] : drives_) {
    // Names are unique within one organisation, compared exactly, so "Plans" and "plans" can stand
    // side by side.
    if (d.org == org && d.name == *name) return answer(409, Json{{"error", "name_taken"}});
  }
  std::string id = minted_drive_id();
  // Layout 2, because drive_key refuses to share a drive of layout 1.
  add_drive(org, id, *name, who_opens, 2);
  // The id has 26 characters, so the code is its last six, positions 20 to 25.
  return answer(201, Json{{"id", id}, {"code", id.substr(20, 6)}});
}

AppReply AppSide::drive_key(const Caller& who, const AppRequest& req) {
  auto d = drives_.find(req.ids.at(0));
  if (d == drives_.end() || role_in(d->second.org, who.identity).empty()) return kNotFound;
  if (req.method == "GET") {
    // A stanza belongs to a device, and only a session token leads to one.
    if (!who.session) return kNotFound;
    // Sessions are marked as ended and not erased, so the id is still there. The device may have
    // been withdrawn since, which is why it is looked up with find.
    const AppSession& s = sessions_.at(*who.session);
    auto dev = devices_.find(s.device);
    if (dev == devices_.end()) return kNotFound;
    auto st = d->second.stanzas.find(recipient_of(dev->second.public_key));
    if (st == d->second.stanzas.end()) return kNotFound;
    return answer(200, Json{{"stanza", st->second}});
  }
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  auto recipient = text_in(*body, "recipient");
  auto kind = text_in(*body, "kind");
  auto st = text_in(*body, "stanza");
  if (!recipient || !st || !text_in(*body, "device_id")) return kMalformed;
  // kind is optional, and an absent one is unequal to the text, so leaving it out also gives
  // bad_kind.
  if (kind != "x25519") return answer(422, Json{{"reason", "bad_kind"}});
  if (d->second.layout == 1) return answer(422, Json{{"reason", "layout_1_not_shareable"}});
  // A stanza in place is not overwritten: the second share to the same recipient gets 409 and the
  // first stays.
  if (d->second.stanzas.contains(*recipient)) return answer(409, Json{{"reason", "already_shared"}});
  d->second.stanzas[*recipient] = *st;
  return answer(201, Json::object());
}

AppReply AppSide::rename_drive(const Caller& who, const AppRequest& req) {
  auto d = drives_.find(req.ids.at(0));
  if (d == drives_.end()) return kNotFound;
  if (!runs(d->second.org, who.identity)) return answer(403, Json{{"error", "forbidden"}});
  auto body = object_of(req.body);
  auto name = body ? text_in(*body, "display_name") : std::nullopt;
  if (!name || !windows_safe(*name)) {
    return answer(400, Json{{"code", "name_not_windows_safe"}, {"error", "Windows can't open a drive of that name."}});
  }
  d->second.name = *name;
  return answer(200, Json{{"id", d->first}, {"display_name", *name}});
}

AppReply AppSide::guest_limit(const Caller& who, const AppRequest& req) {
  auto o = orgs_.find(req.ids.at(0));
  if (o == orgs_.end() || role_in(o->first, who.identity).empty()) return kNotFound;
  if (req.method == "GET") return answer(200, Json{{"guest_mac_limit", o->second.guest_mac_limit}});
  if (!runs(o->first, who.identity)) return answer(403, Json{{"error", "forbidden"}});
  auto body = object_of(req.body);
  // contains is tested first because indexing an absent key would add it to the body. Zero is
  // allowed; -1, 3.5 and "3" are refused.
  if (!body || !body->contains("limit") || !(*body)["limit"].is_number_integer() || (*body)["limit"].get<int64_t>() < 0) {
    return answer(422, Json{{"error", "bad_limit"}});
  }
  o->second.guest_mac_limit = (*body)["limit"].get<int64_t>();
  return answer(200, Json{{"guest_mac_limit", o->second.guest_mac_limit}});
}

// Works out one person's access to a drive. The first rule that fits decides: a grant, then owner
// or admin, then the team rule. An admin with a "view" grant therefore has "view" and not
// "manage". When nothing fits there is no "level" field at all, so callers must allow for its
// absence.
std::string AppSide::drive_row(const Drive& drive, const std::string& identity) const {
  Json row = {{"identity_id", identity}};
  auto p = people_.find(identity);
  if (p != people_.end()) {
    if (p->second.name) row["name"] = *p->second.name;
    row["email"] = p->second.email;
  }
  const std::string role = role_in(drive.org, identity);
  if (!role.empty()) row["role"] = role;
  auto g = drive.grants.find(identity);
  if (g != drive.grants.end()) {
    row["level"] = g->second.level;
    row["reason"] = "grant";
    row["grant_id"] = g->second.id;
    row["granted_level"] = g->second.level;
    row["granted_by"] = g->second.by;
    auto by = people_.find(g->second.by);
    if (by != people_.end() && by->second.name) row["granted_by_name"] = *by->second.name;
    row["granted_at"] = g->second.at;
    // null says the grant has no end, while a row without a grant lacks the field altogether.
    row["expires_at"] = g->second.expires_at ? Json(*g->second.expires_at) : Json(nullptr);
  } else if (role == "owner" || role == "admin") {
    row["level"] = "manage";
    row["reason"] = role;
  } else if (drive.who_can_open == "team" && !role.empty() && role != "guest") {
    row["level"] = "edit";
    row["reason"] = "team";
  } else {
    row["reason"] = "none";
  }
  auto o = orgs_.find(drive.org);
  if (o != orgs_.end()) {
    auto m = o->second.members.find(identity);
    // Set for members alone. A suspended member's level stays in the row, so both fields must be
    // read, as refused_on_drive does.
    if (m != o->second.members.end()) row["suspended"] = m->second.suspended;
  }
  return row.dump();
}

// The people page as the given person sees it. The drive must exist, since at throws otherwise;
// the handlers pass an id they have just found.
std::string AppSide::drive_page(const std::string& drive_id, const std::string& identity) const {
  const Drive& d = drives_.at(drive_id);
  Json people = Json::array();
  // Members come first, then holders of a grant from outside the organisation. The set keeps a
  // member who also has a grant from appearing twice.
  std::set<std::string> listed;
  auto o = orgs_.find(d.org);
  if (o != orgs_.end()) {
    for (const auto& [id, m] : o->second.members) {
      people.push_back(Json::parse(drive_row(d, id)));
      listed.insert(id);
    }
  }
  for (const auto& [id, g] : d.grants) {
    if (!listed.contains(id)) people.push_back(Json::parse(drive_row(d, id)));
  }
  Json you = Json::parse(drive_row(d, identity));
  Json you_out = {{"identity_id", identity}};
  // Only keys the row has are copied, so someone without access gets a reason and no level.
  for (const char* k : {"role", "level", "reason", "expires_at"}) {
    if (you.contains(k)) you_out[k] = you[k];
  }
  const bool manages = you.value("level", "") == "manage";
  you_out["may_add"] = manages ? Json::array({"manage", "edit", "view"}) : Json::array();
  you_out["may_add_guests"] = manages;
  // Counts every member, guests and suspended ones included.
  const size_t members = o == orgs_.end() ? 0 : o->second.members.size();
  return Json{{"drive_id", drive_id}, {"who_can_open", d.who_can_open},
              {"team", {{"level", "edit"}, {"members", members}}}, {"you", you_out}, {"people", people}}
      .dump();
}

AppReply AppSide::drive_people(const Caller& who, const AppRequest& req) {
  auto d = drives_.find(req.ids.at(0));
  // A person outside the organisation may read the page if they hold a grant. Anyone else gets the
  // same answer as for a drive that does not exist.
  if (d == drives_.end() || (role_in(d->second.org, who.identity).empty() && !d->second.grants.contains(who.identity))) {
    return kNotFound;
  }
  if (req.method == "GET") return AppReply{200, drive_page(d->first, who.identity)};
  const bool manages = Json::parse(drive_row(d->second, who.identity)).value("level", "") == "manage";
  if (!manages) return kForbidden;
  auto body = object_of(req.body);
  if (!body || !body->contains("identity_ids") || !(*body)["identity_ids"].is_array()) return kMalformed;
  auto level = text_in(*body, "level");
  if (!level || !is_level(*level)) return answer(422, Json{{"error", "bad_level"}, {"reason", "That access level isn’t one PELK knows."}});
  std::optional<std::string> expires;
  if (auto e = body->find("expires_at"); e != body->end() && e->is_string()) expires = e->get<std::string>();
  // All ids are checked before the first grant is made, so one unknown person in a list of five
  // leaves the other four unchanged.
  for (const auto& id : (*body)["identity_ids"]) {
    if (!id.is_string()) return kMalformed;
    if (!people_.contains(id.get<std::string>())) {
      return answer(422, Json{{"error", "unknown_person"}, {"reason", "Someone you picked isn’t known to PELK."}});
    }
  }
  for (const auto& id : (*body)["identity_ids"]) grant(d->first, id.get<std::string>(), *level, expires, who.identity);
  return AppReply{200, drive_page(d->first, who.identity)};
}

AppReply AppSide::drive_person(const Caller& who, const AppRequest& req) {
  auto d = drives_.find(req.ids.at(0));
  if (d == drives_.end()) return kNotFound;
  const std::string& person = req.ids.at(1);
  const bool manages = Json::parse(drive_row(d->second, who.identity)).value("level", "") == "manage";
  if (!manages) return kForbidden;
  auto g = d->second.grants.find(person);
  // The grant the caller last read must still be the current one.
  std::optional<std::string> expected;
  bool mismatch = false;
  if (req.method == "DELETE") {
    auto q = req.query.find("expect_grant_id");
    if (q != req.query.end()) expected = q->second;
    // Without the parameter nothing is compared. With it, a grant that is gone counts as changed,
    // the same as one with another id.
    mismatch = expected && (g == d->second.grants.end() || g->second.id != *expected);
  } else {
    auto body = object_of(req.body);
    if (!body) return kMalformed;
    auto e = body->find("expect_grant_id");
    if (e != body->end() && e->is_string()) expected = e->get<std::string>();
    const std::optional<std::string> current =
        g == d->second.grants.end() ? std::nullopt : std::optional<std::string>(g->second.id);
    // A missing key skips the check, while a null says the caller saw no grant. If "grant-a"
    // stands now, expecting "grant-a" passes, and expecting "grant-b" or null is a conflict.
    mismatch = e != body->end() && expected != current;
    if (!mismatch) {
      auto level = text_in(*body, "level");
      if (!level || !is_level(*level)) return answer(422, Json{{"error", "bad_level"}, {"reason", "That access level isn’t one PELK knows."}});
      std::optional<std::string> expires;
      if (auto x = body->find("expires_at"); x != body->end() && x->is_string()) expires = x->get<std::string>();
      grant(d->first, person, *level, expires, who.identity);
      return AppReply{200, drive_page(d->first, who.identity)};
    }
  }
  if (mismatch) {
    Json body = {{"error", "conflict"}, {"reason", "Someone changed this access a moment ago."}};
    // Shows the caller what stands now. When the grant has been removed meanwhile, there is no
    // "current" field.
    if (g != d->second.grants.end()) body["current"] = Json::parse(drive_row(d->second, person));
    return answer(409, body);
  }
  // Only a DELETE gets this far: the other branch has returned by now or ended in the conflict
  // above.
  if (g == d->second.grants.end()) return kNotFound;
  d->second.grants.erase(g);
  // The person's row as it stands without the grant: a level left is the team's.
  return AppReply{200, drive_row(d->second, person)};
}

AppReply AppSide::who_can_open(const Caller& who, const AppRequest& req) {
  auto d = drives_.find(req.ids.at(0));
  if (d == drives_.end()) return kNotFound;
  if (!runs(d->second.org, who.identity)) return kForbidden;
  auto body = object_of(req.body);
  auto value = body ? text_in(*body, "who_can_open") : std::nullopt;
  if (!value || (*value != "team" && *value != "added")) {
    return answer(422, Json{{"error", "bad_value"}, {"reason", "Choose the team or only people added."}});
  }
  // Grants are untouched. Those who gain or lose access are the members, guests aside, whose level
  // comes from the team rule.
  d->second.who_can_open = *value;
  return AppReply{200, drive_page(d->first, who.identity)};
}

std::string AppSide::org_page(const std::string& org_id, const std::string& identity) const {
  const Org& o = orgs_.at(org_id);
  Json people = Json::array();
  for (const auto& [id, m] : o.members) {
    Json row = {{"identity_id", id}, {"role", m.role}, {"suspended", m.suspended},
                {"can_make_links", m.can_make_links}, {"joined_at", m.joined_at}};
    auto p = people_.find(id);
    if (p != people_.end()) {
      if (p->second.name) row["name"] = *p->second.name;
      row["email"] = p->second.email;
    }
    // Always present, null when the member is not suspended, whereas an unknown name is left out.
    row["suspended_at"] = m.suspended_at ? Json(*m.suspended_at) : Json(nullptr);
    people.push_back(row);
  }
  const std::string role = role_in(org_id, identity);
  return Json{{"org_id", org_id},
              {"you", {{"identity_id", identity}, {"role", role}, {"may_change_people", runs(org_id, identity)},
                       {"may_change_admins", role == "owner"}}},
              {"people", people}}
      .dump();
}

AppReply AppSide::org_people(const Caller& who, const AppRequest& req) const {
  const std::string& org = req.ids.at(0);
  if (role_in(org, who.identity).empty()) return kNotFound;
  return AppReply{200, org_page(org, who.identity)};
}

AppReply AppSide::org_person(const Caller& who, const AppRequest& req) {
  const std::string& org = req.ids.at(0);
  if (!runs(org, who.identity)) return kForbidden;
  auto m = orgs_.at(org).members.find(req.ids.at(1));
  if (m == orgs_.at(org).members.end()) return kNotFound;
  auto body = object_of(req.body);
  if (!body) return kMalformed;
  // A body with this key changes the permission and nothing else; a role in the same body is not
  // read.
  if (auto links = body->find("can_make_links"); links != body->end()) {
    if (!links->is_boolean()) return kMalformed;
    m->second.can_make_links = links->get<bool>();
    return AppReply{200, org_page(org, who.identity)};
  }
  auto role = text_in(*body, "role");
  if (!role || !is_role(*role)) return answer(422, Json{{"error", "bad_role"}, {"reason", "That role isn’t one PELK knows."}});
  // Owners alone may make an owner or change the role of one; an admin gets 403 before any token
  // is looked at.
  if ((*role == "owner" || m->second.role == "owner") && role_in(org, who.identity) != "owner") return kForbidden;
  // Making an Owner or an Admin takes a sign-in token of the changer's, as inviting one does.
  if (*role == "owner" || *role == "admin") {
    auto fresh = text_in(*body, "sign_in_token");
    auto t = fresh ? tokens_.find(*fresh) : tokens_.end();
    if (t == tokens_.end() || t->second.session || t->second.ended || t->second.identity != who.identity) {
      return answer(403, Json{{"error", "fresh_sign_in"}});
    }
  }
  m->second.role = *role;
  return AppReply{200, org_page(org, who.identity)};
}

AppReply AppSide::suspend(const Caller& who, const AppRequest& req, bool suspending) {
  const std::string& org = req.ids.at(0);
  if (!runs(org, who.identity)) return kForbidden;
  auto m = orgs_.at(org).members.find(req.ids.at(1));
  if (m == orgs_.at(org).members.end()) return kNotFound;
  // Applies to lifting a suspension as well, since both routes come through here.
  if (req.ids.at(1) == who.identity) return answer(422, Json{{"error", "self"}, {"reason", "You can’t suspend yourself."}});
  // Sets the flag and its time and leaves role, devices and sessions as they are. From then on
  // refused_on_drive refuses the person on this organisation's drives.
  m->second.suspended = suspending;
  m->second.suspended_at = suspending ? std::optional<std::string>(iso_now()) : std::nullopt;
  return AppReply{200, org_page(org, who.identity)};
}

AppReply AppSide::remove_member(const Caller& who, const AppRequest& req) {
  const std::string& org = req.ids.at(0);
  if (!runs(org, who.identity)) return kForbidden;
  auto& members = orgs_.at(org).members;
  auto m = members.find(req.ids.at(1));
  if (m == members.end()) return kNotFound;
  // Tested while m is still valid; the erase on the next line ends that, so the loop below takes
  // the id from the request.
  if (m->second.role == "owner" && role_in(org, who.identity) != "owner") return kForbidden;
  members.erase(m);
  for (auto& [id, d] : devices_) {
    if (d.identity_id != req.ids.at(1)) continue;
    int ended = 0;
    // The removed person's devices lose their sessions in this organisation, but not those in
    // others. The count is needed by the call and not used here.
    end_sessions(id, org, "revoked", &ended);
    // open goes by approved_in and does not ask about membership, so the approval has to be taken
    // away here.
    std::erase(d.approved_in, org);
  }
  // Someone who removed themselves still gets this page, with an empty role and no right to change
  // people.
  return AppReply{200, org_page(org, who.identity)};
}

}  // namespace pelk::standin
