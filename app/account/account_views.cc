/*
 * Gives the views what they show of the account and takes their calls back by device id.
 * connectViews feeds the model's own change signals into the ones the views listen to, and refills
 * pendingList_ from pending_ and the session. The card and the finished answers are computed
 * afresh on each read, so they hold no state of their own. Approving, declining and code checks
 * start from the row that pendingList_ has for the id, and an id without a row does nothing.
 */
#include <QQmlEngine>

#include "app/account/account_model.h"
#include "app/account/account_view_texts.h"

namespace pelk::app::account {

namespace {

QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); }

// The waiting device a code typed in the row of `id` is the code of: the row's own, or that of a
// device listed under the same-reading name and e-mail (Approvals::deviceOfTypedCode).
const Approvals::Pending* deviceOfCode(const PendingDevicesList& list,
                                       const std::optional<std::vector<Approvals::Pending>>& pending,
                                       const QString& id, const QString& code) {
  const Approvals::Pending* row = list.find(id.toStdString());
  if (!row) return nullptr;
  // Static, and const like the list, so that the conditional below yields a reference and not a
  // temporary copy, into which a returned pointer would dangle.
  static const std::vector<Approvals::Pending> none;
  return Approvals::deviceOfTypedCode(pending ? *pending : none, *row, code.toStdString());
}

}  // namespace

void AccountModel::connectViews() {
  // The list is a member of this model. Without this the QML engine could take ownership of it and
  // delete it.
  QQmlEngine::setObjectOwnership(&pendingList_, QQmlEngine::CppOwnership);
  for (auto changed : {&AccountModel::stateChanged, &AccountModel::holdChanged, &AccountModel::standingChanged,
                       &AccountModel::otherMacsChanged}) {
    connect(this, changed, this, &AccountModel::waitingCardChanged);
  }
  for (auto changed : {&AccountModel::resultsChanged, &AccountModel::pendingChanged}) {
    connect(this, changed, this, &AccountModel::shownResultsChanged);
  }
  // Whose device a row is depends on the session as well as on the list.
  for (auto changed : {&AccountModel::pendingChanged, &AccountModel::stateChanged}) {
    // The whole list is rebuilt on either signal. Signing out, for example, turns a row's own mark
    // off though pending_ is unchanged. An unknown list gives no rows, just as an empty one does.
    connect(this, changed, this, [this] {
      std::vector<PendingDevicesList::Row> rows;
      if (pending_) {
        for (const Approvals::Pending& device : *pending_) rows.push_back({device, isOwnDevice(device)});
      }
      pendingList_.update(std::move(rows));
    });
  }
}

// The map is empty when there is no wait or no copy for it. Otherwise it has all its keys, with an
// empty string for each missing text. An empty code counts as no code, and "ABCDEF" is shown as
// "ABC DEF".
QVariantMap AccountModel::waitingCard() const {
  const auto* waiting = state_.waiting();
  const auto copy = waitingCopy();
  if (!waiting || !copy) return {};
  const auto orgs = standingOrgs();
  const std::string code = waiting->code.value_or("");
  return {
      {"title", QString::fromStdString(copy->title)},
      {"why", QString::fromStdString(copy->why)},
      {"how", text(copy->how)},
      {"lost", text(copy->lost)},
      {"footer", text(copy->footer)},
      {"showCode", copy->showCode},
      {"deadEnd", copy->deadEnd},
      {"joining", text(orgs ? joiningHeadline(*orgs) : std::nullopt)},
      {"code", QString::fromStdString(code.empty() ? "" : shownApprovalCode(code))},
      {"spokenCode", QString::fromStdString(code.empty() ? "" : spokenApprovalCode(code))},
  };
}

bool AccountModel::ranOut() const { return hold_ && std::holds_alternative<AccountHold::SignInRanOut>(hold_->value); }

QVariantList AccountModel::shownResults() const {
  QVariantList shown;
  for (const std::string& id : shownResultIDs(results_, pending_)) {
    // at() throws on an id that results_ lacks, so shownResultIDs must return keys of results_
    // only.
    shown.append(QVariantMap{{"id", QString::fromStdString(id)}, {"text", QString::fromStdString(results_.at(id))}});
  }
  return shown;
}

void AccountModel::approveDevice(const QString& id, const QString& code) {
  // A copy: approving changes the list it came from. A code that is no device's goes to the row's
  // own device, which answers it as the wrong code.
  const Approvals::Pending* device = deviceOfCode(pendingList_, pending_, id, code);
  if (!device) device = pendingList_.find(id.toStdString());
  if (device) {
    const Approvals::Pending listed = *device;
    approve(listed, code.toStdString());
  }
}

void AccountModel::declineDevice(const QString& id) {
  if (const Approvals::Pending* device = pendingList_.find(id.toStdString())) {
    const Approvals::Pending listed = *device;
    decline(listed);
  }
}

// Also true for the code of a look-alike device, not just for the row's own.
bool AccountModel::codeMatches(const QString& id, const QString& code) const {
  return deviceOfCode(pendingList_, pending_, id, code) != nullptr;
}

QString AccountModel::codeMismatchLine(const QString& id, const QString& code) const {
  if (deviceOfCode(pendingList_, pending_, id, code)) return QString();
  const Approvals::Pending* device = pendingList_.find(id.toStdString());
  // The qualifier is needed: inside this method the member's name hides the free function.
  return device ? text(account::codeMismatchLine(*device, code.toStdString())) : QString();
}

void AccountModel::dismissResult(const QString& id) {
  // An unknown id emits nothing. A removal reaches shownResultsChanged through connectViews.
  if (results_.erase(id.toStdString()) > 0) emit resultsChanged();
}

}  // namespace pelk::app::account
