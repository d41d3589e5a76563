// The mosaic's QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Mosaic. The tests get
// `shapedFolder`, a ShapedFolder shown a page of a clip (id 2, "A001.mov") and a still (id 3,
// "Frame.jpg") kept offline, whose previews answer them turned a quarter (0.5625, 65 s) and
// upright (0.75); it publishes them once the event loop runs.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/models/items/testing/testing_items.h"
#include "app/views/mosaic/shaped_folder.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MosaicPlugin)

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    using namespace pelk::app::views;
    auto* folder = new ShapedFolder(engine);
    MWPage page;
    page.drive = MWDrive{"studio", "Studio"};
    page.items = {testing::fileItem(2, "A001.mov", Badge::keptOffline), testing::fileItem(3, "Frame.jpg", Badge::keptOffline)};
    MWPreviews previews = MWPreviews::none();
    previews.shape = [](const MWItem& item) {
      return QtFuture::makeReadyFuture(item.id == 2 ? std::optional<MWShape>(MWShape{0.5625, 65.0})
                                                    : std::optional<MWShape>(MWShape{0.75, std::nullopt}));
    };
    folder->show(page, previews);
    engine->rootContext()->setContextProperty("shapedFolder", folder);
  }
};

QUICK_TEST_MAIN_WITH_SETUP(mosaic_qml, Setup)
#include "qml_test.moc"
