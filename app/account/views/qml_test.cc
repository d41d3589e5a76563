// The account views' QML tests (qml_tests/tst_*.qml), headless, over a real account model signed
// in at the gateway stand-in as a person in no organisation. The tests reach it through
// `registration`: a fresh registering model, the draft and the founding's state set as the model
// itself would set them, and the link held or taken down so that Set up really works or waits.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>
#include <string>
#include <vector>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)

namespace {

using pelk::app::account::AccountModel;
using pelk::app::account::FoundingSent;
using pelk::app::account::OrgKind;
using pelk::app::account::RegistrationCopy::NameRefusal;
using pelk::app::account::RegistrationDraft;
using pelk::app::account::testing::ModelRig;

class Registration : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* account READ account NOTIFY accountChanged)

 public:
  QObject* account() const { return model_.get(); }

  // A new device signed in as a new person allowed to found an organisation: registering.
  Q_INVOKABLE bool fresh() {
    if (!gateway_) {
      gateway_ = pelk::standin::Standin::start_in(dir_.path(), &why_);
      if (!gateway_) return false;
    }
    gateway_->clear_faults();
    gateway_->forget_requests();
    const std::string id = "id_p" + std::to_string(++people_);
    gateway_->add_person({id, id.substr(3) + "@example.test", std::string("Pat Doe"), {}, true, {}, {}});
    model_.reset();
    rigs_.push_back(std::make_unique<ModelRig>());
    model_ = rigs_.back()->make(gateway_->base());
    emit accountChanged();
    email_ = id.substr(3) + "@example.test";
    return rigs_.back()->signInAt(*model_, *gateway_, id) && model_->state().registering();
  }
  // The draft as the model keeps it; kind as the model's DraftKind.
  Q_INVOKABLE void draft(int kind, const QString& name, bool naming) {
    std::optional<OrgKind> k;
    if (kind == int(AccountModel::DraftKind::Personal)) k = OrgKind::personal;
    if (kind == int(AccountModel::DraftKind::Business)) k = OrgKind::business;
    model_->setDraft(RegistrationDraft{email_, k, name.toStdString(), naming});
  }
  Q_INVOKABLE void noDraft() { model_->setDraft(std::nullopt); }
  // What is known of the founding, as the model's Sent.
  Q_INVOKABLE void sent(int sent) {
    if (sent == int(AccountModel::Sent::Founded)) return model_->setSent(FoundingSent::founded);
    if (sent == int(AccountModel::Sent::Maybe)) return model_->setSent(FoundingSent::maybe);
    model_->setSent(std::nullopt);
  }
  // The gateway's refusal of the last name sent: "unknown", "length", or none for anything else.
  Q_INVOKABLE void refused(const QString& why) {
    if (why == QLatin1String("unknown")) return model_->setNameRefused(NameRefusal::unknown);
    if (why == QLatin1String("length")) return model_->setNameRefused(NameRefusal::length);
    model_->setNameRefused(std::nullopt);
  }
  // The founding request held on its way to the gateway until release, or the network down.
  Q_INVOKABLE void holdFounding() { rigs_.back()->link.holdAt("/v1/orgs"); }
  Q_INVOKABLE bool held() { return rigs_.back()->link.held(); }
  Q_INVOKABLE void release() { rigs_.back()->link.release(); }
  Q_INVOKABLE void networkDown(bool down) { rigs_.back()->link.setDown(down); }
  // How many foundings the stand-in received.
  Q_INVOKABLE int foundings() const {
    int n = 0;
    for (const auto& r : gateway_->requests("orgs")) n += r.method == "POST";
    return n;
  }
  Q_INVOKABLE QString stateName() const { return QString::fromUtf8(model_->state().name()); }

 signals:
  void accountChanged();

 private:
  pelk::testing::TempDir dir_{"account-views"};
  std::string why_;
  std::unique_ptr<pelk::standin::Standin> gateway_;
  int people_ = 0;
  std::string email_;
  // Each model keeps its rig (the rig's link and keychain outlive it).
  std::vector<std::unique_ptr<ModelRig>> rigs_;
  std::unique_ptr<AccountModel> model_;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("registration"), &registration_);
  }

 private:
  Registration registration_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(account_views_qml, Setup)
#include "qml_test.moc"
