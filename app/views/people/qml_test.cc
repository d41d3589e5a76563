// The people views (qml_tests/tst_*.qml), headless, against the linked modules. `freshSignIn` is a
// real FreshSignIn of the test's own, without an account model, and `asker` opens its question as
// a caller does and records each answer ("none" for no token).
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/account/fresh_sign_in.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_People_TestingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)

class Asker : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList answers READ answers NOTIFY answered)

 public:
  explicit Asker(pelk::app::account::FreshSignIn& fresh) : fresh_(fresh) {}
  Q_INVOKABLE void ask(const QString& title) {
    fresh_.token(title.toStdString(), [this](std::optional<std::string> token) {
      answers_.push_back(token ? QString::fromStdString(*token) : QStringLiteral("none"));
      emit answered();
    });
  }
  Q_INVOKABLE void forget() {
    answers_.clear();
    emit answered();
  }
  QStringList answers() const { return answers_; }

 signals:
  void answered();

 private:
  pelk::app::account::FreshSignIn& fresh_;
  QStringList answers_;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("freshSignIn", &fresh_);
    engine->rootContext()->setContextProperty("asker", &asker_);
  }

 private:
  pelk::app::account::FreshSignIn fresh_;
  Asker asker_{fresh_};
};

QUICK_TEST_MAIN_WITH_SETUP(people_qml, Setup)
#include "qml_test.moc"
