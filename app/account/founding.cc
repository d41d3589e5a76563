/*
 * Shapes the founding request, reads the reply to it and words what the person sees. An answer
 * that leaves the outcome open becomes `unheard`, a refusal becomes an answer or a sign-in error,
 * and a failed send passes through unless it is unsure. The local name check and the texts work on
 * one canonical form of the name, while the request carries the name exactly as the caller gives
 * it. No state is kept here: what is known of an earlier send comes in as `sent`, and that alone
 * decides whether a stopped founding may be described as never having happened.
 */
#include "app/account/founding.h"

#include <unicode/utf8.h>

#include "app/account/devices_sender.h"
#include "app/account/name_characters.h"
#include "app/account/reply_readers.h"
#include "app/account/request_failure.h"
#include "platform/unicode.h"

namespace pelk::app::account {
namespace {

using FA = FoundingAnswer;
using SIE = SignInError;

// The scalars of a UTF-8 text (an invalid sequence reads as U+FFFD).
std::u32string scalarsOf(std::string_view text) {
  // Names are trimmed and counted in scalars, so a two-byte letter such as é counts once towards
  // the limit of 64.
  std::u32string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT makes c negative for an ill-formed sequence but still moves i on, so the loop ends
    // on any input: "a\xFFb" gives a, U+FFFD, b.
    out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return out;
}

std::string utf8Of(std::u32string_view scalars) {
  std::string out;
  for (char32_t c : scalars) platform::append_utf8(out, c);
  return out;
}

// A reason worth quoting in a log line: at most 32 characters of a to z and "_".
bool looksLikeReasonWord(const std::string& reason) {
  // An empty reason fails too, so the log says "none or unreadable" instead of showing empty
  // brackets. "too_fancy" passes; "Too Fancy" fails at its first letter.
  if (reason.empty() || reason.size() > 32) return false;
  for (char c : reason) {
    if (!(c >= 'a' && c <= 'z') && c != '_') return false;
  }
  return true;
}

void logLost(const desktop::AppLogger& log, long status) {
  log.error("founding answered HTTP %{public}ld; reading the org list instead of sending it again", status);
}

}  // namespace

ControlPlane::Call foundCall(const std::string& name, OrgKind kind, const std::string& deviceID) {
  return {"POST", "/v1/orgs", {{"name", name}, {"kind", std::string(orgKindText(kind))}, {"device_id", deviceID}}};
}

// The status is tested first and the reason only within it, so "member" has its meaning on a 403
// and not on a 422.
Result<FoundingAnswer, GatewayCallError> readFounding(const GatewayCallResult& reply, const FoundingRequest& sent,
                                                      const desktop::AppLogger& log) {
  if (!reply.ok()) {
    // Unsure is the one send failure turned into an answer. The others go back unchanged because
    // foundingStoppedNote picks its sentence by the kind of failure.
    const auto* retry = std::get_if<GatewayRetry::Error>(&reply.error());
    if (retry && std::holds_alternative<GatewayRetry::Unsure>(*retry)) {
      log.log("the answer to founding an organization was lost; reading the org list instead of sending it again");
      return FA{FA::Bare::unheard};
    }
    return Err(reply.error());
  }
  const long status = reply->status;
  const std::string& body = reply->body;
  // Stays empty when the body has no reason; comparing an empty optional with a word is simply
  // false, so the tests below need no check first.
  std::optional<std::string> reason = jsonString("reason", body);
  // No other status counts as founded: a 200 would run down to the last return and read as
  // refused.
  if (status == 201) return FA{FA::Bare::founded};
  if (status == 401) return Err(GatewayCallError(SIE{SIE::Bare::identityExpired}));
  if (status == 403) {
    if (!reason) {
      // Without a reason field the sentence is searched instead, and the match is written back as
      // the reason so that the branches below serve both forms. The search is case-sensitive, and
      // a reason that is present wins over the wording.
      const std::string said = reasonText(body);
      if (said.find("already belongs") != std::string::npos) {
        reason = "member";
      } else if (said.find("already enrolled") != std::string::npos) {
        reason = "device_enrolled";
      }
    }
    // Being a member already may be the result of an earlier founding whose answer was lost, so
    // this is not reported as a refusal; the organisation list settles it.
    if (reason == "member") {
      log.log("founding refused as already a member: a lost earlier founding, or an invite since; reading the org list");
      return FA{FA::Bare::unheard};
    }
    if (reason == "device_enrolled") {
      return Err(GatewayCallError(
          SIE{SIE::Refused{"this device's sign-up could not be found, so no " + std::string("organization") + " was set up"}}));
    }
    return Err(GatewayCallError(SIE{SIE::NoOrganization{sent.email, sent.deviceID}}));
  }
  if (status == 422) {
    if (reason == "kind") {
      log.error("PELK refused the organization kind %{public}s; asking who it is for again", orgKindText(sent.kind));
      return FA{FA::Bare::kindRefused};
    }
    if (reason == "device_id") {
      log.error("PELK refused this device's id when founding (422 device_id): the app sent an id PELK cannot read");
      return FA{FA::Bare::deviceRefused};
    }
    if (reason) {
      // A reason nameRefusalFrom recognises returns here without a log line; one it does not know
      // falls through to the error line below.
      if (auto refusal = RegistrationCopy::nameRefusalFrom(*reason)) return FA{FA::NameRefused{*refusal}};
    }
    const std::string quoted = reason && looksLikeReasonWord(*reason) ? *reason : "none or unreadable";
    log.error("PELK refused an organization name (422) without a reason this app knows (%{public}s); saying only that it "
              "was not taken",
              quoted);
    // The local check may still find a precise cause: a name of spaces gives `blank`, while "Acme"
    // passes it and ends as `unknown`.
    return FA{FA::NameRefused{RegistrationCopy::nameRefusal(sent.name).value_or(RegistrationCopy::NameRefusal::unknown)}};
  }
  // Must stand before the general 5xx test, which would give the same answer but also log an error
  // for a reply that already says what happened.
  if (status == 503 && reason == "outcome_unknown") return FA{FA::Bare::unheard};
  // A 429 is treated like a server error, as in doubt and not as refused. 599 still belongs here;
  // 400 goes on to the last return.
  if (status == 503 || status == 429 || (status >= 500 && status <= 599)) {
    logLost(log, status);
    return FA{FA::Bare::unheard};
  }
  return Err(GatewayCallError(SIE{SIE::Refused{"could not set up your organization: " + reasonText(body)}}));
}

std::string canonicalName(std::string_view name) {
  std::u32string s = scalarsOf(platform::to_nfc(name));
  const auto& blanks = nameBlankCharacters();
  // Both loops stop where start meets end, so a name of blanks alone comes out empty. "  Ana Lima
  // " has 11 scalars: start stops at 2, end at 10, and 8 are kept, the inner space among them.
  size_t start = 0, end = s.size();
  while (start < end && blanks.contains(s[start])) ++start;
  while (end > start && blanks.contains(s[end - 1])) --end;
  return utf8Of(std::u32string_view(s).substr(start, end - start));
}

std::string suggestedOrgName(const std::optional<std::string>& gatewayName, std::string_view email) {
  if (gatewayName) {
    std::string canonical = canonicalName(*gatewayName);
    if (!canonical.empty()) return canonical;
  }
  std::string_view piece;
  while (!email.empty()) {
    const size_t at = email.find('@');
    piece = email.substr(0, at);
    if (!piece.empty()) break;
    email = at == std::string_view::npos ? std::string_view() : email.substr(at + 1);
  }
  if (piece.empty()) return "";
  std::u32string s = scalarsOf(piece);
  // Works on the first scalar, not the first byte, so "élise" becomes "Élise". The piece is not
  // empty here, so s holds at least one scalar and substr(1) is in range.
  const std::string first = platform::to_upper(utf8Of(s.substr(0, 1)));
  return first + utf8Of(std::u32string_view(s).substr(1));
}

namespace RegistrationCopy {

// The first failing check decides, so a long name with a line break inside reports `characters`.
// Checking the canonical form lets "  Acme\t" pass, since the tab is trimmed before the hidden
// characters are looked for.
std::optional<NameRefusal> nameRefusal(std::string_view typed) {
  const std::string name = canonicalName(typed);
  if (hasHiddenCharacters(name)) return NameRefusal::characters;
  if (!hasVisibleCharacter(name)) return NameRefusal::blank;
  if (scalarsOf(name).size() > 64) return NameRefusal::length;
  return std::nullopt;
}

std::string refusalLine(NameRefusal refusal) {
  switch (refusal) {
    case NameRefusal::length: return "A name can be at most 64 characters.";
    case NameRefusal::characters: return "A name can't hold line breaks, tabs or invisible characters.";
    case NameRefusal::blank: return "A name needs at least one letter, number or symbol you can see.";
    case NameRefusal::unknown: return "PELK couldn't take that name. Try a different one.";
  }
  return "";
}

// The typed text is not compared with the name that was refused, so a gateway refusal hides the
// local check until the caller clears it.
std::optional<NameRefusal> shownRefusal(const std::optional<NameRefusal>& gateway, std::string_view typed) {
  return gateway ? gateway : nameRefusal(typed);
}

bool asksForName(const RegistrationDraft& draft) { return draft.naming && draft.kind.has_value(); }

}  // namespace RegistrationCopy

namespace RegistrationCopy {

std::string_view kindTitle(OrgKind kind) { return kind == OrgKind::business ? "A studio or business" : "Just me"; }

std::string_view kindDetail(OrgKind kind) {
  return kind == OrgKind::business ? "Your drives belong to the business, and you invite the people who work on them."
                                   : "For your own work, as a freelancer or for yourself. You can invite people later.";
}

std::string_view nameLabel(OrgKind kind) { return kind == OrgKind::business ? "Business name" : "Your name"; }

std::string_view nameLead(OrgKind kind) {
  return kind == OrgKind::business ? "Everyone you invite sees this name." : "People you invite see this name.";
}

}  // namespace RegistrationCopy

// Only a business is named in the title; with no kind or a personal one the name is ignored. A
// blank business name gives "Set up" with no trailing space.
std::string setUpTitle(std::optional<OrgKind> kind, std::string_view name) {
  if (kind != OrgKind::business) return "Set up PELK DRIVE";
  const std::string n = canonicalName(name);
  return n.empty() ? "Set up" : "Set up " + n;
}

std::string setUpPhrase(std::string_view name) { return "set up " + canonicalName(name); }

std::string finishSigningInPhrase(std::string_view name) { return "finish signing in to " + canonicalName(name); }

// The quoted button words must stay the same as those in setUpButtonTitle, which holds its own
// copy.
std::string unfinishedSignInLine(std::string_view name) {
  return canonicalName(name) + " is set up. Signing in to it didn't finish, so press " + "Finish signing in" +
         " to carry on.";
}

std::string setUpStaysLine(std::string_view name) {
  return canonicalName(name) + " is set up, and this device stays in it. Sign in again to open it.";
}

// Quotes setUpTitle, which is also what setUpButtonTitle shows while the outcome is in doubt, so
// the sentence names the button on screen.
std::string foundingUnheardLine(std::optional<OrgKind> kind, std::string_view name) {
  return "This device asked PELK DRIVE to set up " + canonicalName(name) + " and couldn't hear whether it did. Press " +
         setUpTitle(kind, name) + " once you're back online: it checks first and never sets it up twice.";
}

std::string foundingOfflineNote(std::string_view phrase) { return DevicesSender::waitingNote(std::string(phrase)); }

std::string setUpButtonTitle(std::optional<OrgKind> kind, std::string_view name, std::optional<FoundingSent> sent) {
  return sent == FoundingSent::founded ? std::string("Finish signing in") : setUpTitle(kind, name);
}

std::string foundingDroppedNote(std::string_view name) { return DevicesSender::lostAnswerNote(setUpPhrase(name)); }

// What is known of the request outranks the error: after `maybe` or `founded`, a note that nothing
// was set up could be false.
std::string foundingStoppedNote(std::optional<FoundingSent> sent, const AccountFlowError& error,
                                std::optional<OrgKind> kind, std::string_view name) {
  if (sent == FoundingSent::maybe) return foundingUnheardLine(kind, name);
  if (sent == FoundingSent::founded) return unfinishedSignInLine(name);
  if (const auto* retry = std::get_if<GatewayRetry::Error>(&error)) {
    // A bare transport error is left to the last line, which adds its description in brackets, as
    // in "(gone)".
    if (!std::holds_alternative<GatewayRetry::TransportError>(*retry)) {
      return requestFailureSentence(setUpPhrase(name), error);
    }
  }
  if (const auto* sie = std::get_if<SignInError>(&error)) return sie->message();
  if (const auto* step = std::get_if<DeviceIdentityError>(&error)) return SignInError{SignInError::Step{*step}}.message();
  return std::string(kDeviceRefusedNote) + " (" + describe(error) + ")";
}

}  // namespace pelk::app::account
