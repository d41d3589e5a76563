/*
 * Runs a VersionsController against scripted replies. services() starts from the live services and
 * replaces the client, worker, stamp and, when a time is set, the clock; the worker only queues
 * requests, and answer() runs them on the calling thread. The list reply and the request counts
 * are shared with each Scripted client, while the restore reply and the failure are copied when
 * services() is called.
 */
#include "app/views/versions/testing/scripted_versions.h"

#include <QByteArray>

#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views::testing {
namespace {

Bytes fromHex(const QString& hex) {
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  return Bytes(bytes.begin(), bytes.end());
}

DaemonError errorNamed(const QString& name) {
  if (name == QLatin1String("shortRead")) return DaemonError{DaemonError::shortRead};
  // The prefix is 12 characters long and the rest is the message: "daemonError:disk full" carries
  // "disk full". A name not recognised here becomes notConnected.
  if (name.startsWith(QLatin1String("daemonError:"))) return DaemonError{DaemonError::daemonError, name.mid(12).toStdString()};
  return DaemonError{DaemonError::notConnected};
}

class Scripted final : public DaemonRequesting {
 public:
  Scripted(std::shared_ptr<Bytes> list, Bytes restored, QString failure, std::shared_ptr<std::map<DaemonOp, int>> asked)
      : list_(std::move(list)), restored_(std::move(restored)), failure_(std::move(failure)), asked_(std::move(asked)) {}
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView) const override {
    // Counted before the failure check, so requests that fail count too.
    ++(*asked_)[op];
    if (!failure_.isEmpty()) return Err(errorNamed(failure_));
    return op == DaemonOp::versions ? *list_ : restored_;
  }

 private:
  std::shared_ptr<Bytes> list_;
  Bytes restored_;
  QString failure_;
  std::shared_ptr<std::map<DaemonOp, int>> asked_;
};

}  // namespace

ScriptedVersions::~ScriptedVersions() = default;

// Writes into the bytes existing clients already hold instead of replacing the pointer, so their
// next list request answers with the new reply.
void ScriptedVersions::setListReply(const QString& hex) {
  listReply_ = hex;
  *list_ = fromHex(hex);
}

VersionsController::Services ScriptedVersions::services() {
  VersionsController::Services services = VersionsController::live();
  auto daemon = std::make_shared<Scripted>(list_, fromHex(restoreReply_), failure_, asked_);
  services.clients = [daemon](const std::string&) -> VersionsController::Client { return daemon; };
  // The closure keeps a plain pointer to this object, which must outlive any controller given
  // these services.
  services.worker = [this](std::function<void()> work) {
    jobs_.push_back(std::move(work));
    emit waitingChanged();
  };
  services.stamp = [] { return std::string("Studio computer, 2024-03-03 16.05.00"); };
  if (now_ > 0) {
    const auto at = static_cast<int64_t>(now_);
    services.clock = [at] { return at; };
  }
  return services;
}

void ScriptedVersions::make() {
  VersionsSubject subject{drive_.toStdString(), "drive-1", path_.toStdString(), isFolder_, std::nullopt};
  if (item_.canConvert<MWItemValue>()) subject.item = item_.value<MWItemValue>().value();
  controller_ = std::make_unique<VersionsController>(std::move(subject), "/scripted.sock", mounted_,
      online_,
      [this] {
        ++changes_;
        emit changesChanged();
      },
      services());
  emit controllerChanged();
}

void ScriptedVersions::answer() {
  std::deque<std::function<void()>> now;
  // Swapped out first, so a job that queues another leaves it for the next answer() and does not
  // disturb the loop below.
  now.swap(jobs_);
  emit waitingChanged();
  for (auto& job : now) job();
}

int ScriptedVersions::asked(const QString& op) const {
  const DaemonOp which = op == QLatin1String("restore") ? DaemonOp::restoreVersion
                         : op == QLatin1String("copy")  ? DaemonOp::trashRestoreTo
                                                        : DaemonOp::versions;
  auto at = asked_->find(which);
  // An operation never requested has no entry yet.
  return at == asked_->end() ? 0 : at->second;
}

}  // namespace pelk::app::views::testing
