/*
 * Chains gateway requests through callbacks: each reply handler either starts the next step or
 * hands a result to done. A run goes from next() to the device lookup or enrolment, then to the
 * organisations, then to the walk that tries to open a session, and ends as opened or waiting; an
 * empty organisation list branches off to noOrganisation(). The steps share one Run, kept alive by
 * the shared_ptr in each callback, and they rely on its deviceID being set before organisations()
 * is called. The walk has its own shared state, so it can also be used without a Run.
 */
#include "app/account/sign_in_flow.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "app/account/account_log.h"
#include "app/account/approval_code.h"
#include "app/account/enrolment.h"
#include "app/account/founding.h"
#include "app/account/internet_date.h"
#include "app/account/recipient_id.h"
#include "app/account/reply_readers.h"
#include "app/account/url_parts.h"

namespace pelk::app::account {

using Json = nlohmann::json;
using SIE = SignInError;
using DIE = DeviceIdentityError;

namespace DeviceSession {

ControlPlane::Call challengeCall(const std::string& deviceID) {
  return {"POST", "/v1/devices/" + deviceID + "/challenge", {}};
}

ControlPlane::Call sessionsCall(const std::string& deviceID, const std::string& orgID, const std::string& challenge,
                                const Signature64& signature) {
  return {"POST",
          "/v1/devices/" + deviceID + "/sessions",
          {{"org_id", orgID}, {"challenge", challenge}, {"signature", base64(signature)}}};
}

// Checks the status before the body, so a refusal doesn't depend on the body being JSON. orgID
// only labels a 403; the session takes its organisation from the reply.
Result<Session, DeviceIdentityError> readSessionReply(long status, std::string_view body, const std::string& orgID,
                                                      std::chrono::system_clock::time_point now) {
  if (status == 401) return Err(DIE{DIE::ProofRejected{reasonText(body)}});
  if (status == 403) return Err(DIE{DIE::NotApprovedInThisOrg{orgID}});
  if (status == 409) return Err(DIE{DIE::ChallengeAlreadySpent{}});
  if (status != 201) return Err(DIE{DIE::ChallengeRefused{static_cast<int>(status), reasonText(body)}});
  auto token = jsonString("token", body);
  auto id = jsonString("id", body);
  auto org = jsonString("org_id", body);
  if (!token || !id || !org) return Err(DIE{DIE::MalformedReply{"a token, a session id and an org id"}});
  std::optional<std::chrono::system_clock::time_point> expires;
  if (auto text = jsonString("expires_at", body)) expires = readInternetDate(*text);
  return Session{{std::move(*token), std::move(*id), std::move(*org)},
                 expires.value_or(now + std::chrono::seconds(2592000))};
}

namespace {

// What a walk needs between replies. Callbacks share it through a shared_ptr, so it lives until
// the last of them is dropped; device is a member of its own, so the reference given to open()
// needn't outlast that call.
struct Walk {
  std::string deviceID;
  std::vector<ControlPlane::Org> orgs;
  DeviceIdentity device;
  AccountSend send;
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<void(OpenResult)> done;

  void fail(AccountFlowError e) { done(Err(std::move(e))); }
  void fail(SignInError e) { done(Err(AccountFlowError(std::move(e)))); }
};

// Tries one organisation at a time and calls itself with at + 1 only on a 403 to the session. Each
// turn gets a fresh challenge. With organisations A, B and C where only B approved, the replies
// are challenge, 403, challenge, 201: four requests, and C isn't asked.
void walkFrom(std::shared_ptr<Walk> w, size_t at) {
  if (at == w->orgs.size()) return w->done(std::optional<Found>());
  w->send(challengeCall(w->deviceID), [w, at](GatewayCallResult r) {
    if (!r.ok()) return w->fail(passedOn(std::move(r).error()));
    const ControlPlane::Org& org = w->orgs[at];
    if (r->status == 404) {
      // Parsing without exceptions gives a discarded value for a bad body, which isn't an object,
      // so such a 404 counts as not declined.
      const Json body = Json::parse(r->body, nullptr, false);
      if (body.is_object() && body.contains("declined") && body["declined"].is_boolean() && body["declined"].get<bool>()) {
        // The reply is read only for a yes or no, so a name is given just when a single
        // organisation can be meant.
        return w->fail(SIE{SIE::Declined{w->orgs.size() == 1 ? std::optional(org.name) : std::nullopt}});
      }
      return w->done(std::optional<Found>());
    }
    // A 401 here is taken as the end of the person's sign-in; the same status on the session call
    // is read as a rejected proof.
    if (r->status == 401) return w->fail(SIE{SIE::Bare::identityExpired});
    if (r->status != 201) {
      return w->fail(SIE{SIE::Step{DIE{DIE::ChallengeRefused{static_cast<int>(r->status), reasonText(r->body)}}}});
    }
    auto challenge = jsonString("challenge", r->body);
    if (!challenge) return w->fail(SIE{SIE::Step{DIE{DIE::MalformedReply{"a challenge"}}}});
    auto signature = w->device.sign(*challenge);
    if (!signature.ok()) return w->fail(AccountFlowError(std::move(signature).error()));
    w->send(sessionsCall(w->deviceID, org.id, *challenge, *signature), [w, at](GatewayCallResult s) {
      if (!s.ok()) return w->fail(passedOn(std::move(s).error()));
      const ControlPlane::Org& org = w->orgs[at];
      auto session = readSessionReply(s->status, s->body, org.id, w->now());
      if (session.ok()) return w->done(std::optional<Found>(Found{org, std::move(*session)}));
      if (std::holds_alternative<DIE::NotApprovedInThisOrg>(session.error().value)) return walkFrom(w, at + 1);
      w->fail(SIE{SIE::Step{std::move(session).error()}});
    });
  });
}

}  // namespace

void open(const std::string& deviceID, std::vector<ControlPlane::Org> orgs, const DeviceIdentity& device,
          AccountSend send, std::function<std::chrono::system_clock::time_point()> now,
          std::function<void(OpenResult)> done) {
  walkFrom(std::make_shared<Walk>(Walk{deviceID, std::move(orgs), device, std::move(send), std::move(now), std::move(done)}), 0);
}

}  // namespace DeviceSession

namespace SignInFlow {
namespace {

// One run: its inputs, the sender and where the result goes.
struct Run {
  Inputs in;
  AccountSend send;
  std::function<void(StepResult)> done;
  std::string deviceID;
  // Set together with deviceID before organisations() first runs; empty means the device waits
  // without a code.
  std::optional<ApprovalNonce> nonce;
  std::vector<ControlPlane::Org> orgs;

  void fail(AccountFlowError e) { done(Err(std::move(e))); }
  void fail(SignInError e) { done(Err(AccountFlowError(std::move(e)))); }
};
using RunPtr = std::shared_ptr<Run>;

void organisations(RunPtr run, bool secondReading);
void walk(RunPtr run);
void waiting(RunPtr run);

// Step 1.4: enrolment, or the device is gone.
void enrolOrGone(RunPtr run) {
  if (!run->in.mayEnrol) return run->fail(SIE{SIE::Bare::deviceGone});
  enrolThisDevice(run->in.deviceName, run->in.device, run->in.identity.identityID, run->send,
                  [run](EnrolmentResult r) {
                    if (!r.ok()) {
                      AccountFlowError e = std::move(r).error();
                      if (auto* s = std::get_if<SignInError>(&e)) {
                        if (auto* held = std::get_if<SIE::HeldByAnotherAccount>(&s->value)) {
                          // The holder comes from the enrolment error, but the email is put in
                          // from this run's identity, so the sentence names the account the person
                          // just used.
                          return run->fail(SIE{SIE::HeldByAnotherAccount{held->holder, run->in.identity.email}});
                        }
                      }
                      return run->fail(std::move(e));
                    }
                    run->deviceID = r->deviceID;
                    run->nonce = r->approvalNonce;
                    organisations(run, false);
                  });
}

// Step 1: this device's record in the person's device list.
void findThisDevice(RunPtr run) {
  run->send(ControlPlane::Call{"GET", "/v1/devices", {}}, [run](GatewayCallResult r) {
    if (!r.ok()) return run->fail(passedOn(std::move(r).error()));
    if (r->status == 401) return run->fail(SIE{SIE::Bare::identityExpired});
    const Json list = Json::parse(r->body, nullptr, false);
    bool listed = list.is_object() && list.contains("devices") && list["devices"].is_array();
    if (listed) {
      // One row that isn't an object makes the whole list unreadable rather than being skipped.
      for (const Json& row : list["devices"]) listed = listed && row.is_object();
    }
    // While the device waits, a list that didn't load mustn't pass for a list without this device:
    // enrolOrGone would then report it as removed. A 500 gives Unavailable instead. With mayEnrol
    // true, an unreadable list leads to enrolment.
    if (!run->in.mayEnrol && (r->status != 200 || !listed)) {
      return run->fail(SIE{SIE::Unavailable{"its device list did not load, HTTP " + std::to_string(r->status)}});
    }
    if (!listed) return enrolOrGone(run);
    for (const Json& row : list["devices"]) {
      auto id = row.find("id");
      auto identity = row.find("identity_id");
      if (id == row.end() || !id->is_string() || identity == row.end() || !identity->is_string()) continue;
      // The record must carry both the known id and this person's identity. deviceID can be
      // dereferenced because next() comes here only when it is set.
      if (id->get<std::string>() != *run->in.deviceID || identity->get<std::string>() != run->in.identity.identityID) continue;
      auto nonce = row.find("approval_nonce");
      run->deviceID = *run->in.deviceID;
      run->nonce = approvalNonce(nonce != row.end() && nonce->is_string() ? std::optional(nonce->get<std::string>())
                                                                          : std::nullopt);
      return organisations(run, false);
    }
    enrolOrGone(run);
  });
}

// Step 4: no organisation; whether the person may found one.
void noOrganisation(RunPtr run) {
  run->send(ControlPlane::Call{"GET", "/v1/me", {}}, [run](GatewayCallResult r) {
    if (!r.ok()) return run->fail(passedOn(std::move(r).error()));
    if (r->status == 401) return run->fail(SIE{SIE::Bare::identityExpired});
    const Json me = Json::parse(r->body, nullptr, false);
    if (r->status != 200 || !me.is_object()) return run->fail(SIE{SIE::Malformed{"whether you can set up an organization"}});
    auto canFound = me.find("can_found");
    // Only an explicit false stops the person from founding; a missing or non-boolean can_found
    // goes on to Register.
    if (canFound != me.end() && canFound->is_boolean() && !canFound->get<bool>()) {
      auto reason = me.find("found_reason");
      // The two endpoints disagree here, so the list is read again. Passing true bounds this: a
      // second empty list ends in NoOrganization instead of coming back here.
      if (reason != me.end() && reason->is_string() && reason->get<std::string>() == "member") {
        accountLog().log("GET /v1/me says a member though the org list was empty a moment ago; reading it again");
        return organisations(run, true);
      }
      return run->fail(SIE{SIE::NoOrganization{run->in.identity.email, run->deviceID}});
    }
    if (canFound == me.end()) {
      accountLog().error("GET /v1/me has no can_found (a gateway from before registration); asking who this is for without "
                         "knowing whether founding will be refused");
    }
    auto name = me.find("name");
    std::optional<std::string> gatewayName;
    if (name != me.end() && name->is_string()) gatewayName = name->get<std::string>();
    run->done(Step{Step::Register{run->deviceID, suggestedOrgName(gatewayName, run->in.identity.email)}});
  });
}

// Step 2: the person's organisations; after "member" from /v1/me, read once more.
void organisations(RunPtr run, bool secondReading) {
  run->send(ControlPlane::Call{"GET", "/v1/orgs", {}}, [run, secondReading](GatewayCallResult r) {
    if (!r.ok()) return run->fail(passedOn(std::move(r).error()));
    if (r->status == 401) return run->fail(SIE{SIE::Bare::identityExpired});
    // Stays empty for a status other than 200 and for an unreadable list alike, so neither is
    // taken for a person with no organisations.
    std::optional<std::vector<ControlPlane::Org>> orgs;
    if (r->status == 200) {
      if (auto read = ControlPlane::readOrgs(r->body); read.ok()) orgs = std::move(*read);
    }
    if (!orgs) return run->fail(SIE{SIE::Malformed{"which organizations you belong to"}});
    run->orgs = std::move(*orgs);
    if (!run->orgs.empty()) return walk(run);
    if (secondReading) return run->fail(SIE{SIE::NoOrganization{run->in.identity.email, run->deviceID}});
    noOrganisation(run);
  });
}

// Steps 6 and 7: the profile, then the signed-in record.
void opened(RunPtr run, const ControlPlane::Org& org, DeviceSession::Session session) {
  // The callback copies org, since the reference points into the walk's result, which needn't last
  // until the profile arrives. The profile can't fail the sign-in: without one, name and picture
  // stay empty.
  readProfile(run->send, [run, org, session = std::move(session)](Profile profile) {
    SignedIn s;
    s.gateway = run->in.gateway;
    s.identityID = run->in.identity.identityID;
    s.email = run->in.identity.email;
    s.deviceID = run->deviceID;
    s.orgID = org.id;
    s.orgName = org.name;
    s.role = org.role;
    s.token = session.opened.token;
    s.sessionID = session.opened.sessionID;
    s.expiresAt = session.expiresAt;
    s.name = profile.name;
    s.picture = profile.picture;
    s.webSession = run->in.identity.webSession;
    run->done(Step{Step::Opened{std::move(s)}});
  });
}

// Step 5: a device session in the first organisation that approved the device.
void walk(RunPtr run) {
  DeviceSession::open(run->deviceID, run->orgs, run->in.device, run->send, run->in.now,
                      [run](DeviceSession::OpenResult r) {
                        if (!r.ok()) return run->fail(std::move(r).error());
                        // An empty optional is a success with no session, and differs from an
                        // error: the device waits.
                        if (!*r) return waiting(run);
                        opened(run, (*r)->org, std::move((*r)->session));
                      });
}

// Step 8: no session opened.
void waiting(RunPtr run) {
  std::optional<std::string> code;
  // Without a nonce the sealing key isn't read, so a key error can't end a run that has no code to
  // show.
  if (run->nonce) {
    auto key = run->in.device.sealingPublicKey();
    if (!key.ok()) return run->fail(AccountFlowError(std::move(key).error()));
    code = approvalCode(recipientID(*key), *run->nonce);
  }
  run->done(Step{Step::Waiting{run->deviceID, run->orgs, std::move(code)}});
}

}  // namespace

void next(Inputs inputs, AccountSend send, std::function<void(StepResult)> done) {
  auto run = std::make_shared<Run>(Run{std::move(inputs), std::move(send), std::move(done), {}, {}, {}});
  // A known device id is looked up before enrolment is tried, so a device already listed for this
  // person keeps its record. With no id and mayEnrol false, the run ends as deviceGone without a
  // request.
  if (run->in.deviceID) return findThisDevice(run);
  enrolOrGone(run);
}

// Each member is taken on its own: a name survives when the picture is dropped for an http
// address. A failed reply gives an empty profile, so callers need no error path.
Profile profileOf(const GatewayCallResult& reply) {
  Profile profile;
  if (!reply.ok() || reply->status != 200) return profile;
  const Json me = Json::parse(reply->body, nullptr, false);
  if (!me.is_object()) return profile;
  auto name = me.find("name");
  if (name != me.end() && name->is_string()) profile.name = name->get<std::string>();
  auto picture = me.find("picture");
  if (picture != me.end() && picture->is_string()) {
    auto parts = UrlParts::parse(picture->get<std::string>());
    if (parts && parts->scheme == "https") profile.picture = picture->get<std::string>();
  }
  return profile;
}

void readProfile(AccountSend send, std::function<void(Profile)> done) {
  send(ControlPlane::Call{"GET", "/v1/me", {}}, [done = std::move(done)](GatewayCallResult r) { done(profileOf(r)); });
}

}  // namespace SignInFlow

}  // namespace pelk::app::account
