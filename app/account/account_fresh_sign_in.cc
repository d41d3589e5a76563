/*
 * Gets a new token for the account already signed in by sending the person through the browser
 * again, without changing the model's state. It fetches the sign-in configuration, opens the page,
 * waits for the code, exchanges it and reads the identity. Each step runs in the callback of the
 * one before, and the first failure ends the chain through done.
 */
#include "app/account/account_model.h"

#include "app/account/account_rules.h"

namespace pelk::app::account {

namespace {

using SIE = SignInError;

}  // namespace

void AccountModel::freshSignInToken(std::function<void(pelk::Result<std::string, AccountFlowError>)> done) {
  const SignedIn* session = state_.session();
  if (!server_ || !session) return done(Err(AccountFlowError(SIE{SIE::Bare::notConfigured})));
  // Copied out because session points into state_, which may be replaced before the replies come.
  const std::string gateway = *server_;
  const std::string email = session->email;
  const std::string identityID = session->identityID;
  // With no token, a 401 to these calls is not taken for a refusal of the current session.
  AccountSend send = sender(gateway, "", std::string(AccountRules::kSignInOfflineNote));
  send(BrowserAuth::configCall(), [this, gateway, email, identityID, send, done](GatewayCallResult r) {
    if (!r.ok()) return done(Err(passedOn(std::move(r).error())));
    auto config = BrowserAuth::readConfig(static_cast<int>(r->status), r->body);
    if (!config.ok()) return done(Err(AccountFlowError(config.error())));
    const BrowserAuth::Attempt attempt = BrowserAuth::newAttempt();
    auto page = BrowserAuth::signInPageURL(*config, attempt, gateway,
                                           email.empty() ? std::nullopt : std::optional<std::string>(email));
    if (!page.ok()) return done(Err(AccountFlowError(page.error())));
    browser(*page, attempt, [email, identityID, attempt, send, done](pelk::Result<std::string, SIE> code) {
      if (!code.ok()) return done(Err(AccountFlowError(code.error())));
      send(BrowserAuth::codeExchangeCall(*code, attempt.verifier), [email, identityID, done](GatewayCallResult x) {
        if (!x.ok()) return done(Err(passedOn(std::move(x).error())));
        auto identity = BrowserAuth::readIdentity(static_cast<int>(x->status), x->body);
        if (!identity.ok()) return done(Err(AccountFlowError(identity.error())));
        // The identity id decides, not the email, which only pre-fills the page and words the
        // refusal.
        if (identity->identityID == identityID) return done(identity->token);
        done(Err(AccountFlowError(SIE{SIE::Refused{"That was a different account. Sign in as " + email + "."}})));
      });
    });
  });
}

}  // namespace pelk::app::account
