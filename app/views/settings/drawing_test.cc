// The settings kit and its questions drawn by pelk-render in the four ways people look at them,
// without a QML error: the kit (a card of rows, the notice tones, the danger key in each state)
// and the questions the builders word (retiring a drive, its name typed; moving a store; removing
// someone from the team; signing out) on the confirmation hosting over a dimmed page. The pictures
// come in sets, one ctest test each (PELK_PICTURES names the set), so each keeps well inside a
// test's time; PELK_PICTURES_OUT, when set, keeps them there for people to look at.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <utility>
#include <vector>

#include "app/design/testing/render_run.h"
#include "app/services/settings/confirm_fields.h"
#include "app/services/settings/model/settings_confirm.h"

using pelk::app::views::RetiringDrive;
using pelk::app::views::SettingsConfirm;

class SettingsDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // The builders' questions as a script the view imports.
  bool writeQuestions() {
    const std::vector<std::pair<const char*, SettingsConfirm>> questions = {
        {"retireDrive",
         SettingsConfirm::retireDrive(
             RetiringDrive{"Studio", 12, 3, 2'400'000'000'000, false, RetiringDrive::Elsewhere{4, "Edit Bay"}})},
        {"moveStore", SettingsConfirm::moveStore("Studio", "Internal", "Archive", 84'000'000'000)},
        {"removeFromTeam", SettingsConfirm::removeFromTeam("Ana Lee", "Acme Films", 2)},
        {"signOutThisDevice", SettingsConfirm::signOutThisDevice(3)},
    };
    QByteArray script = ".pragma library\n";
    for (const auto& [name, question] : questions) {
      script += "var " + QByteArray(name) + " = " +
                QJsonDocument(QJsonObject::fromVariantMap(pelk::app::views::confirmFields(question)))
                    .toJson(QJsonDocument::Compact) +
                ";\n";
    }
    QFile file(dir_.filePath(QStringLiteral("questions.js")));
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size();
  }

 private slots:
  void theKitAndItsQuestionsDraw() {
    const std::map<QString, std::pair<const char*, const char*>> sets{
        {QStringLiteral("kit"), {"settings_kit.qml", "720x760"}},
        {QStringLiteral("questions"), {"settings_questions.qml", "1280x1360"}},
        {QStringLiteral("pane"), {"settings_pane.qml", "1000x760"}},
    };
    const auto set = sets.find(QString::fromLocal8Bit(qgetenv("PELK_PICTURES")));
    QVERIFY2(set != sets.end(), "PELK_PICTURES names no set of pictures");
    const auto& [name, size] = set->second;
    QVERIFY(writeQuestions());
    const QString view = dir_.filePath(QLatin1String(name));
    QFile::remove(view);
    QVERIFY(QFile::copy(QStringLiteral(PELK_SETTINGS_VIEWS "/") + QLatin1String(name), view));
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QLatin1String(size))) {
      const QString stem = QString::fromLatin1(name).chopped(4) + QLatin1Char(' ') + way.name + QStringLiteral(".png");
      const QString out = kept.isEmpty() ? dir_.filePath(QStringLiteral("out.png")) : kept + QLatin1Char('/') + stem;
      const QStringList options =
          way.options + QStringList{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")};
      QVERIFY2(pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), view, out, options),
               qPrintable(stem));
    }
  }
};

QTEST_GUILESS_MAIN(SettingsDrawingTest)
#include "drawing_test.moc"
