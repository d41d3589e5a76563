#include <QQmlEngine>

#include "app/account/account_model.h"
#include "app/account/account_view_texts.h"

namespace pelk::app::account {

namespace {

QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); }

}  // namespace

void AccountModel::connectViews() {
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
    connect(this, changed, this, [this] {
      std::vector<PendingDevicesList::Row> rows;
      if (pending_) {
        for (const Approvals::Pending& device : *pending_) rows.push_back({device, isOwnDevice(device)});
      }
      pendingList_.update(std::move(rows));
    });
  }
}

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
    shown.append(QVariantMap{{"id", QString::fromStdString(id)}, {"text", QString::fromStdString(results_.at(id))}});
  }
  return shown;
}

void AccountModel::approveDevice(const QString& id, const QString& code) {
  // A copy: approving changes the list it came from.
  if (const Approvals::Pending* device = pendingList_.find(id.toStdString())) {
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

bool AccountModel::codeMatches(const QString& id, const QString& code) const {
  const Approvals::Pending* device = pendingList_.find(id.toStdString());
  return device && Approvals::codeMatches(*device, code.toStdString());
}

QString AccountModel::codeMismatchLine(const QString& id, const QString& code) const {
  const Approvals::Pending* device = pendingList_.find(id.toStdString());
  return device ? text(account::codeMismatchLine(*device, code.toStdString())) : QString();
}

void AccountModel::dismissResult(const QString& id) {
  if (results_.erase(id.toStdString()) > 0) emit resultsChanged();
}

}  // namespace pelk::app::account
