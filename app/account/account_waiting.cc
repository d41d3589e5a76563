#include "app/account/account_model.h"

#include "app/account/withdraw.h"

namespace pelk::app::account {

// The approval check of a waiting device reads its standing and runs the device step again; until
// that check is part of the model a pass while waiting does nothing more.
void AccountModel::checkApproval(const std::string& deviceID, Done done) {
  (void)deviceID;
  done();
}

void AccountModel::followUpStanding() {}

// Nothing is owed until withdraws are kept: Cancel while waiting leaves the device listed until
// an owner or admin declines it.
void AccountModel::rememberWithdraw(const std::string& deviceID, const BrowserAuth::Identity& identity) {
  (void)deviceID;
  (void)identity;
}

void AccountModel::retryPendingWithdraw(Date now, Done done) {
  (void)now;
  done();
}

void AccountModel::dropPendingWithdraw(const std::string& deviceID) { (void)deviceID; }

// Without a withdraw to send first, switching is the switch itself: this device forgets its id and
// a new sign-in starts without a hint.
void AccountModel::withdrawAndSwitch(const std::string& deviceID, std::optional<BrowserAuth::Identity> identity,
                                     uint64_t generation) {
  (void)deviceID;
  (void)identity;
  (void)pieces_.vault.remove(kDeviceIDAccount);
  identity_.reset();
  log_.log("switching accounts with this waiting Mac still on the waiting list; it stays there until someone declines it");
  if (withdrawingFrom_ && withdrawingFrom_->second == generation) withdrawingFrom_.reset();
  signIn(std::optional<std::string>());
}

void AccountModel::refreshOrganizations() {}

}  // namespace pelk::app::account
