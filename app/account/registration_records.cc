/*
 * Turns registration drafts and owed withdraws into JSON texts and back, and maps their enums to
 * fixed words. Both fromJSON readers go through object, text and optionalText and stop at the
 * first failure, so a caller gets a whole record or one description, never a half-filled record.
 * The json writers use the same key names as the readers, so a key has to change in both together.
 * PendingWithdraw::load puts fromJSON behind a vault read and turns each failure into absent.
 */
#include "app/account/registration_records.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pelk::app::account {
namespace {

using Json = nlohmann::json;

// Parsing runs without exceptions, so malformed bytes come back as a discarded value and become an
// ordinary failure. The object check keeps an array or a bare number from being reported later as
// a missing key.
Result<Json, std::string> object(std::string_view bytes) {
  Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return Err(std::string("the record is not JSON"));
  if (!j.is_object()) return Err(std::string("the record is not a JSON object"));
  return j;
}

// Descriptions name keys only: a withdraw holds a sign-in token.
Result<std::string, std::string> text(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return Err(std::string("the key \"") + key + "\" is missing");
  if (!it->is_string()) return Err(std::string("the value of \"") + key + "\" is not a text");
  return it->get<std::string>();
}

// A missing key and a null both succeed with an empty optional; a value of another type is a
// failure. Callers therefore check the Result first and the optional inside it second.
Result<std::optional<std::string>, std::string> optionalText(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return Err(std::string("the value of \"") + key + "\" is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

// Whatever is not personal is written as "business", so a further kind would need its own branch
// here and in orgKindFrom.
std::string_view orgKindText(OrgKind kind) { return kind == OrgKind::personal ? "personal" : "business"; }

std::optional<OrgKind> orgKindFrom(std::string_view text) {
  if (text == "personal") return OrgKind::personal;
  if (text == "business") return OrgKind::business;
  return std::nullopt;
}

std::string RegistrationDraft::json() const {
  Json j = Json::object();
  j["email"] = email;
  if (kind) j["kind"] = std::string(orgKindText(*kind));
  j["name"] = name;
  j["naming"] = naming;
  return j.dump();
}

Result<RegistrationDraft, std::string> RegistrationDraft::fromJSON(std::string_view bytes) {
  auto j = object(bytes);
  if (!j) return std::move(j).failure();
  RegistrationDraft d;
  auto email = text(*j, "email");
  if (!email) return std::move(email).failure();
  d.email = std::move(*email);
  auto kind = optionalText(*j, "kind");
  if (!kind) return std::move(kind).failure();
  // An absent kind leaves the draft's kind empty, but a text that names no kind fails the draft.
  // Without the second check "team" would read back as if no kind had been chosen.
  if (kind->has_value()) {
    d.kind = orgKindFrom(**kind);
    if (!d.kind) return Err(std::string("\"kind\" is not a kind of organisation"));
  }
  auto name = text(*j, "name");
  if (!name) return std::move(name).failure();
  d.name = std::move(*name);
  auto naming = j->find("naming");
  if (naming == j->end()) return Err(std::string("the key \"naming\" is missing"));
  // Only true and false pass; 0 and "true" do not. The check has to come before get<bool>, which
  // throws on another type.
  if (!naming->is_boolean()) return Err(std::string("the value of \"naming\" is not a Boolean"));
  d.naming = naming->get<bool>();
  return d;
}

namespace RegistrationCopy {

std::string_view nameRefusalText(NameRefusal refusal) {
  switch (refusal) {
    case NameRefusal::length: return "name_length";
    case NameRefusal::characters: return "name_characters";
    case NameRefusal::blank: return "name_blank";
    case NameRefusal::unknown: return "unknown";
  }
  // Reached only for a value outside the four enumerators, which gives an empty text.
  return {};
}

// Compares against what nameRefusalText writes, so the words are kept in one place. A new refusal
// must also join this list, or its text would be written but not read back.
std::optional<NameRefusal> nameRefusalFrom(std::string_view text) {
  for (NameRefusal r : {NameRefusal::length, NameRefusal::characters, NameRefusal::blank, NameRefusal::unknown})
    if (text == nameRefusalText(r)) return r;
  return std::nullopt;
}

}  // namespace RegistrationCopy

std::string PendingWithdraw::json() const {
  Json j = Json::object();
  j["device"] = device;
  j["token"] = token;
  if (webSession) j["webSession"] = *webSession;
  j["identityID"] = identityID;
  j["tries"] = tries;
  j["notBefore"] = notBefore;
  return j.dump();
}

Result<PendingWithdraw, std::string> PendingWithdraw::fromJSON(std::string_view bytes) {
  auto j = object(bytes);
  if (!j) return std::move(j).failure();
  PendingWithdraw w;
  auto device = text(*j, "device");
  if (!device) return std::move(device).failure();
  w.device = std::move(*device);
  auto token = text(*j, "token");
  if (!token) return std::move(token).failure();
  w.token = std::move(*token);
  auto web = optionalText(*j, "webSession");
  if (!web) return std::move(web).failure();
  w.webSession = std::move(*web);
  auto identity = text(*j, "identityID");
  if (!identity) return std::move(identity).failure();
  w.identityID = std::move(*identity);

  auto tries = j->find("tries");
  if (tries == j->end()) return Err(std::string("the key \"tries\" is missing"));
  // A count written as a floating number is accepted when it is whole: 2.0 reads as 2, while 1.5
  // is refused. The bound lies below 2^53, about 9.007e15, so the double holds the count exactly
  // and the cast stays within int64_t.
  if (tries->is_number_integer()) {
    w.tries = tries->get<int64_t>();
  } else if (tries->is_number_float() && std::trunc(tries->get<double>()) == tries->get<double>() &&
             std::abs(tries->get<double>()) < 9.0e15) {
    w.tries = static_cast<int64_t>(tries->get<double>());
  } else {
    return Err(std::string("the value of \"tries\" is not a whole number"));
  }
  auto not_before = j->find("notBefore");
  if (not_before == j->end()) return Err(std::string("the key \"notBefore\" is missing"));
  // Integers and fractions both pass, and get<double> converts either, so -63114076800 and 12.5
  // are both read.
  if (!not_before->is_number()) return Err(std::string("the value of \"notBefore\" is not a number"));
  w.notBefore = not_before->get<double>();
  return w;
}

std::optional<PendingWithdraw> PendingWithdraw::load(const KeychainSecrets& vault) {
  auto read = vault.read(kPendingWithdrawAccount);
  // The outer check is a read that failed, the inner one a read that found nothing stored.
  if (!read || !read->has_value()) return std::nullopt;
  auto decoded = fromJSON(**read);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

}  // namespace pelk::app::account
