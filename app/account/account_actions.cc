#include "app/account/account_model.h"

namespace pelk::app::account {

void AccountModel::runAnswer(const std::string& label, ActionBody body) {
  setWorking(true);
  const uint64_t generation = generation_;
  // The earlier action is not cancelled: the generation voids what it still brings.
  running_ = AccountTask();
  body(offlineWaitSentence(label), [this, label, generation](ActionAnswer answer) {
    const std::string sentence = answer.ok() ? *answer : requestFailureSentence(label, answer.error());
    if (generation == generation_) {
      setNote(sentence);
      refreshPending(true);
      if (hooks_.refreshDevices) hooks_.refreshDevices();
    } else {
      log_.log("%{public}s ended after this device left that session; its sentence was dropped", label);
    }
    setWorking(false);
  });
}

void AccountModel::setWorking(bool working) {
  if (working == working_) return;
  working_ = working;
  emit workingChanged();
}

void AccountModel::refreshOrganizations() {}

}  // namespace pelk::app::account
