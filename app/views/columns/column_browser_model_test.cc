// The column model against answers the test gives: the preview's shape probe keeps only the answer
// for the file shown now, a drop hands on only local files and only after the drop, the window's
// calls run to their end when they hand the model new ones, and the density choice outlives the
// defaults object that wrote it while an override decides the look; a flip through one density is
// heard by every other density on the same file, and by none on another file.
#include <QCoreApplication>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "app/views/columns/column_browser_model.h"
#include "app/views/columns/column_density.h"
#include "app/views/columns/model/testing_page.h"

using namespace pelk::app::views;
using pelk::app::views::testing::fileItem;

class ColumnModel : public QObject {
  Q_OBJECT

 private slots:
  void aLateShapeForAnEarlierFileIsDropped() {
    ColumnBrowserModel model;
    std::map<uint64_t, std::shared_ptr<QPromise<std::optional<MWShape>>>> asked;
    MWPreviews previews = MWPreviews::none();
    previews.source = "cache";
    previews.shape = [&](const MWItem& item) {
      auto promise = std::make_shared<QPromise<std::optional<MWShape>>>();
      promise->start();
      asked[item.id] = promise;
      return promise->future();
    };
    model.setPreviews(previews);
    model.setPage(testing::threeDeepPage());
    QSignalSpy shapes(&model, &ColumnBrowserModel::previewShapeChanged);

    model.setSelection(20);
    model.setSelection(21);
    QVERIFY(asked.count(20) && asked.count(21));
    // The second file answers first, then the first one's answer comes late.
    asked[21]->addResult(MWShape{1.5, 65.0});
    asked[21]->finish();
    QTRY_VERIFY(model.shape().has_value());
    asked[20]->addResult(MWShape{0.5, std::nullopt});
    asked[20]->finish();
    QCoreApplication::processEvents();
    QCOMPARE(model.shape(), (std::optional<MWShape>(MWShape{1.5, 65.0})));
    QCOMPARE(model.previewShape().toMap().value("duration").toDouble(), 65.0);

    // Clearing the selection ends the preview and its shape; a folder never previews.
    model.setSelection(QVariant());
    QCOMPARE(model.shape(), std::optional<MWShape>());
    QVERIFY(!model.previewShape().isValid());
    model.setSelection(22);
    QVERIFY(!model.preview().isValid());
    QVERIFY(!asked.count(22));
  }

  void aDropHandsOnOnlyLocalFilesAfterwards() {
    ColumnBrowserModel model;
    model.setPage(testing::threeDeepPage());
    QSignalSpy copies(&model, &ColumnBrowserModel::copyInCalled);
    const QList<QUrl> urls = {QUrl("file:///home/ada/Clip%201.mov"), QUrl("https://example.com/x.mov")};
    model.drop(2, urls);
    QCOMPARE(copies.count(), 0);  // the drop is accepted before its files go on
    QTRY_COMPARE(copies.count(), 1);
    QCOMPARE(copies[0][0].toStringList(), QStringList{"/home/ada/Clip 1.mov"});
    QCOMPARE(qvariant_cast<MWItemValue>(copies[0][1]).value().id, uint64_t{9});

    model.drop(0, urls);                                  // the root is not the last column
    model.drop(3, {QUrl("https://example.com/x.mov")});  // nothing local
    QCoreApplication::processEvents();
    QCOMPARE(copies.count(), 1);
  }

  // The window hands the model its actions, open and verbs afresh with every page it shows, and a
  // folder opened from a column (or a file opened with Return) moves that page: the call running
  // hands the model its own replacement, and still reads what it holds after that.
  void aCallThatHandsInItsReplacementRunsToItsEnd() {
    ColumnBrowserModel model;
    model.setPage(testing::threeDeepPage());
    std::vector<std::string> said;
    const auto handIn = [&model] {
      model.setActions(MWActions{});
      model.setOpen([](const MWItem&) {});
    };
    MWActions act;
    act.openFolder = [handIn, &said, tag = std::string("folder")](const MWItem& item) {
      handIn();
      said.push_back(tag + " " + item.name);
    };
    model.setActions(act);
    model.pick(MWItemValue(testing::folderItem(22, "Sound")), 3);
    model.setActions(act);
    model.setOpen([handIn, &said, tag = std::string("file")](const MWItem& item) {
      handIn();
      said.push_back(tag + " " + item.name);
    });
    model.setSelection(21);
    QVERIFY(model.press(Qt::Key_Return));
    QCOMPARE(said, (std::vector<std::string>{"folder Sound", "file clip 2.mov"}));
  }

  // The window controller's trail moves as the columns ask; with no drive nothing is listed.
  void followsTheWindowsControllerAndMovesItsTrail() {
    QTemporaryDir home;
    pelk::desktop::Defaults defaults(home.filePath("defaults.json").toStdString());
    BrowserPieces pieces;
    pieces.defaults = &defaults;
    MainBrowser browser(pieces);
    browser.setTrail({{3, "Dailies"}});
    ColumnBrowserModel model;
    model.follow(browser);
    QCOMPARE(model.page().trail, (std::vector<MWCrumb>{{3, "Dailies"}}));
    QCOMPARE(model.columns().size(), qsizetype(1));  // the controller listed no columns yet

    // A folder of the current folder opens as the trail to it and itself.
    MWItem day = fileItem(9, "Day 1");
    day.isFolder = true;
    model.pick(MWItemValue(day), 0);
    QCOMPARE(browser.page().trail, (std::vector<MWCrumb>{{3, "Dailies"}, {9, "Day 1"}}));
    QCOMPARE(model.page().trail, browser.page().trail);

    browser.showNoDrive("Pick a drive");
    QCOMPARE(model.columns()[0].toMap().value("body").toString(), QString("empty"));
    QCOMPARE(model.offline(), false);
  }

  void theDensityOutlivesItsDefaultsAndAnOverrideOnlyChangesTheLook() {
    QTemporaryDir home;
    const QString path = home.filePath("defaults.json");
    {
      ColumnDensity density;
      density.setDefaultsPath(path);
      QCOMPARE(density.stored(), false);
      QSignalSpy changed(&density, &ColumnDensity::changed);
      density.flip();
      QTRY_VERIFY(changed.count() >= 1);
      QCOMPARE(density.compact(), true);
    }
    ColumnDensity again;
    again.setDefaultsPath(path);
    QCOMPARE(again.stored(), true);
    again.setForced(false);
    QCOMPARE(again.compact(), false);
    again.flip();  // the stored choice changes under the override
    QCOMPARE(again.stored(), false);
    QCOMPARE(again.compact(), false);
    again.flip();
    QCOMPARE(again.stored(), true);
    QCOMPARE(again.compact(), false);
    again.setForced(QVariant());
    QCOMPARE(again.compact(), true);
  }

  // The view bar's switch and the columns hold densities of their own on the application's file.
  void aFlipThroughOneDensityIsHeardByTheOthersOnItsFile() {
    QTemporaryDir home;
    const QString path = home.filePath("defaults.json");
    ColumnDensity toggle;
    toggle.setDefaultsPath(path);
    ColumnDensity columns;
    columns.setDefaultsPath(path);
    ColumnDensity elsewhere;
    elsewhere.setDefaultsPath(home.filePath("other.json"));
    QSignalSpy columnsChanged(&columns, &ColumnDensity::changed);
    QSignalSpy elsewhereChanged(&elsewhere, &ColumnDensity::changed);

    toggle.flip();
    QTRY_COMPARE(columnsChanged.count(), 1);
    QCOMPARE(columns.compact(), true);
    toggle.flip();
    QTRY_COMPARE(columnsChanged.count(), 2);
    QCOMPARE(columns.compact(), false);
    QCOMPARE(elsewhereChanged.count(), 0);
    QCOMPARE(elsewhere.compact(), false);

    // A density that moves to the file hears the next flip there, and the one it left no more.
    elsewhere.setDefaultsPath(path);
    elsewhereChanged.clear();
    columns.setDefaultsPath(home.filePath("other.json"));
    columnsChanged.clear();
    toggle.flip();
    QTRY_COMPARE(elsewhereChanged.count(), 1);
    QCOMPARE(elsewhere.compact(), true);
    QCoreApplication::processEvents();
    QCOMPARE(columnsChanged.count(), 0);
    QCOMPARE(columns.compact(), false);
  }
};

QTEST_GUILESS_MAIN(ColumnModel)
#include "column_browser_model_test.moc"
