// The view environment down an item tree, and posters answered through the "poster" provider.
#include "app/views/main-window/view_environment.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "app/views/main-window/mw_preview_cache.h"
#include "app/views/main-window/poster_image_provider.h"
#include "app/views/main-window/preview_service.h"
#include "app/views/main-window/testing/spin_until.h"

// Pulls in the Pelk.MainWindow plugin when it is linked statically. Without this reference the
// linker may drop it, and `import Pelk.MainWindow` in kTree would then fail.
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)

namespace pelk::app::views {
namespace {

using testing::spinUntilImageSettled;

// Two nested levels set overlapping values: "window" says offline is true, "page" inside it says
// false, and "row" sets nothing and only reads. "outside" is a sibling of "window", so no setting
// lies above it. `topVerbs` and `service` are filled in by init.
constexpr char kTree[] = R"(
import QtQuick
import Pelk.MainWindow
Item {
  property var topVerbs
  property var service
  property QtObject confirmer: QtObject { objectName: "confirmer" }
  Item {
    objectName: "window"
    ViewEnvironment.itemVerbs: topVerbs
    ViewEnvironment.browserOffline: true
    ViewEnvironment.driveGhost: ({ dark: "qrc:/ghost-dark.png" })
    Item {
      objectName: "page"
      ViewEnvironment.browserOffline: false
      ViewEnvironment.previews: service
      ViewEnvironment.confirmHost: confirmer
      ViewEnvironment.mosaicHover: 7
      Item {
        objectName: "row"
        property bool offline: ViewEnvironment.browserOffline
      }
    }
  }
  Item { objectName: "outside" }
}
)";

// An item whose residency is known; fields not set here keep MWItem's defaults, so the cases
// differ only in what they pass.
MWItem still(uint64_t id, const std::string& name, Badge badge = Badge::keptOffline) {
  MWItem i;
  i.id = id;
  i.name = name;
  i.badge = badge;
  i.residencyUnknown = false;
  return i;
}

}  // namespace

// Qt Test runs init before and cleanup after each test function, so each one starts with a new
// tree, verb set and service. engine_ is the exception: it is shared, and an image provider added
// during one test is still registered in the next.
class ViewEnvironmentTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;
  std::unique_ptr<QObject> root_;
  std::unique_ptr<ItemVerbSet> verbs_;
  std::unique_ptr<PreviewService> service_;

  // Searches by objectName through QObject children, not visual ones. setParentItem changes only
  // the visual parent, so an item is still found after a test has moved it.
  QQuickItem* item(const char* name) { return root_->findChild<QQuickItem*>(QLatin1String(name)); }
  ViewEnvironment* env(const char* name) { return ViewEnvironment::of(item(name)); }

  // Starts loading the URL in an Image of the engine; the test waits for it with spinUntilImageSettled.
  std::unique_ptr<QQuickItem> loading(const QUrl& url) {
    // The component is needed only to create the Image and may go out of scope afterwards. The
    // address is set as a property instead of being written into the QML text, so no character in
    // it needs quoting there.
    QQmlComponent component(&engine_);
    component.setData("import QtQuick\nImage { asynchronous: true }", QUrl());
    std::unique_ptr<QQuickItem> image(qobject_cast<QQuickItem*>(component.create()));
    image->setProperty("source", url);
    return image;
  }

 private slots:
  void init() {
    verbs_ = std::make_unique<ItemVerbSet>(MWItemVerbs{});
    service_ = std::make_unique<PreviewService>();
    QQmlComponent component(&engine_);
    component.setData(kTree, QUrl());
    // The initial properties are in place before the tree's bindings are first evaluated, so those
    // never see `topVerbs` or `service` undefined. The tree gets plain pointers; verbs_ and
    // service_ remain the owners.
    root_.reset(component.createWithInitialProperties(
        {{"topVerbs", QVariant::fromValue(verbs_.get())}, {"service", QVariant::fromValue(service_.get())}}));
    QVERIFY2(root_, qPrintable(component.errorString()));
  }

  // The tree must go first: its properties point at the objects in verbs_ and service_, which the
  // next init replaces and so destroys.
  void cleanup() { root_.reset(); }

  void theNearestSettingDecidesAndOutsideTheWindowAreTheDefaults() {
    struct Case {
      const char* item;
      bool verbs;
      bool ownPreviews;
      bool host;
      bool offline;
      QVariant hover;
      QString ghostDark;
    };
    // "row" expects just what "page" does, though it sets nothing: offline false and hover 7 come
    // from "page", the ghost picture from "window" two levels up. The "window" line also shows
    // that settings do not travel upwards: it has no hover, previews or host.
    const Case cases[] = {
        {"window", true, false, false, true, QVariant(), "qrc:/ghost-dark.png"},
        {"page", true, true, true, false, QVariant(7), "qrc:/ghost-dark.png"},
        {"row", true, true, true, false, QVariant(7), "qrc:/ghost-dark.png"},
        {"outside", false, false, false, false, QVariant(), ""},
    };
    for (const Case& c : cases) {
      ViewEnvironment* e = env(c.item);
      QCOMPARE(e->itemVerbs() == verbs_.get(), c.verbs);
      // Outside any setting the answer is the shared PreviewService::none(), not null, unlike the
      // verbs and the confirm host.
      QCOMPARE(e->previews(), c.ownPreviews ? service_.get() : PreviewService::none());
      QCOMPARE(e->confirmHost(), c.host ? root_->property("confirmer").value<QObject*>() : nullptr);
      QCOMPARE(e->browserOffline(), c.offline);
      // Validity is compared by itself because an invalid QVariant converts to 0, which would look
      // like a real hover on 0.
      QCOMPARE(e->mosaicHover().isValid(), c.hover.isValid());
      if (c.hover.isValid()) QCOMPARE(e->mosaicHover().toInt(), c.hover.toInt());
      QCOMPARE(e->driveGhost().value("dark").toString(), c.ghostDark);
      // No level sets "light", so the missing key reads as an empty string beside a "dark" that is
      // set.
      QCOMPARE(e->driveGhost().value("light").toString(), QString());
    }
    // The previews every view outside the window reads give nothing and name no source.
    QCOMPARE(PreviewService::none()->source(), QString());
  }

  void aChangeAboveReachesTheBindingsBelow() {
    QQuickItem* row = item("row");
    QCOMPARE(row->property("offline").toBool(), false);
    // Resetting differs from setting false: it removes the page's own value, so the window's true
    // shows through. The row's binding has to follow both this and the later change two levels up,
    // though the row itself is not touched.
    env("page")->resetBrowserOffline();
    QCOMPARE(row->property("offline").toBool(), true);  // now the window's
    env("window")->setBrowserOffline(false);
    QCOMPARE(row->property("offline").toBool(), false);
  }

  void aMovedItemReadsItsNewAncestors() {
    QQuickItem* row = item("row");
    ViewEnvironment* e = ViewEnvironment::of(row);
    QSignalSpy changed(e, &ViewEnvironment::changed);
    // Only the visual parent changes here, so the environment has to follow parentItem and tell
    // its readers when that changes.
    row->setParentItem(item("outside"));
    QVERIFY(changed.count() > 0);
    QCOMPARE(e->itemVerbs(), nullptr);
    QCOMPARE(e->previews(), PreviewService::none());
    QCOMPARE(e->mosaicHover(), QVariant());
    // Straight under "window", past "page", so offline is now the window's true and no longer the
    // page's false.
    row->setParentItem(item("window"));
    QCOMPARE(e->itemVerbs(), verbs_.get());
    QCOMPARE(e->browserOffline(), true);
  }

  void readingThePreviewsGivesTheEngineItsPosterProvider() {
    QVERIFY(engine_.imageProvider("poster"));
  }

  void postersComeThroughTheProviderForTheItemsHandedOut() {
    std::vector<MWItem> asked;
    MWPreviews previews;
    // A source with slashes, a space, a hash, a question mark and a percent escape must survive the URL.
    previews.source = "/mnt/Shared Drive/#2 takes?100%41";
    // Item 2 gets a finished future holding a null image, which is how previews say there is no
    // picture. Any other item gets a 40 by 30 picture, a size the test can recognise in the
    // Image's sourceSize.
    previews.poster = [&](const MWItem& i) {
      asked.push_back(i);
      if (i.id == 2) return QtFuture::makeReadyFuture(QImage());
      QImage picture(40, 30, QImage::Format_ARGB32);
      picture.fill(Qt::red);
      return QtFuture::makeReadyFuture(picture);
    };
    service_->setPreviews(previews);
    ViewEnvironment::of(item("page"))->previews();  // installs the provider

    const QUrl url = service_->posterUrl(MWItemValue(still(1, "a.jpg")));
    QVERIFY(url.toString().startsWith("image://poster/"));
    std::unique_ptr<QQuickItem> shown = loading(url);
    QVERIFY2(spinUntilImageSettled(shown.get()), "the poster never stopped loading");
    QCOMPARE(shown->property("status").toInt(), 1 /* Ready */);
    QCOMPARE(shown->property("sourceSize").toSize(), QSize(40, 30));
    // Making the URL and loading it have together asked for the poster exactly once, and the
    // provider found the whole item again from the URL, name included.
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].name, std::string("a.jpg"));

    // The path has the form /token/key. Split at '/', section 0 is the empty text before the first
    // slash and section 1 the token, so slashes further on in the key do not matter.
    const QString token = url.path().section('/', 1, 1);
    struct Case {
      const char* what;
      std::function<QUrl()> url;
    };
    // Each URL is made by a function called just before it loads. In the last case that matters:
    // `dropped` is destroyed when the lambda returns, so the URL names a service that no longer
    // exists.
    const Case failures[] = {
        {"previews without a picture", [&] { return service_->posterUrl(MWItemValue(still(2, "b.jpg"))); }},
        {"a key never handed out", [&] { return QUrl("image://poster/" + token + "/99-true-x"); }},
        {"not a request of ours", [] { return QUrl("image://poster/nothing"); }},
        {"a service gone before its URL loads",
         [] {
           PreviewService dropped;
           return dropped.posterUrl(MWItemValue(still(1, "a.jpg")));
         }},
    };
    // "None" is an ordinary answer: nothing for the engine to warn about.
    QTest::failOnWarning(QRegularExpression(".*"));
    // From here to the end of this test function, a warning of any text fails the test.
    for (const Case& c : failures) {
      std::unique_ptr<QQuickItem> failed = loading(c.url());
      QVERIFY2(spinUntilImageSettled(failed.get()), c.what);
      // Having no poster must end at Ready and not at Error, which is 3. Only the empty sourceSize
      // then tells it from a loaded picture.
      QVERIFY2(failed->property("status").toInt() == 1 /* Ready */, c.what);
      QVERIFY2(failed->property("sourceSize").toSize().isEmpty(), c.what);
    }
  }

  void postersOverThePosterCacheAreMadeOnce() {
    // Made on the cache's own pool.
    std::atomic<int> made = 0;
    // Declared after `made`, so the cache is destroyed before the counter its maker writes to. The
    // maker counts failed attempts too, since the increment comes before the path is looked at.
    MWPreviewCache cache([&made](const std::string& path) -> Result<QImage, std::string> {
      ++made;
      if (path != "/mnt/Cuts/a.jpg") return Err(std::string("no such file"));
      QImage picture(32, 18, QImage::Format_ARGB32);
      picture.fill(Qt::blue);
      return picture;
    });
    MWPreviews previews;
    previews.source = "/mnt/Cuts";
    previews.poster = [&cache](const MWItem& i) { return cache.poster("/mnt/Cuts/" + i.name, "drive/" + i.name); };
    service_->setPreviews(previews);
    ViewEnvironment::of(item("page"))->previews();

    const QUrl url = service_->posterUrl(MWItemValue(still(1, "a.jpg")));
    const std::unique_ptr<QQuickItem> shown = loading(url);
    QVERIFY2(spinUntilImageSettled(shown.get()), "the poster never stopped loading");
    QCOMPARE(shown->property("sourceSize").toSize(), QSize(32, 18));
    // Asked again for the same item, the cache answers without making it anew.
    QCOMPARE(service_->poster(still(1, "a.jpg")).result().size(), QSize(32, 18));
    // Has to stand before b.jpg is asked for, as that attempt would raise the counter as well.
    QCOMPARE(made.load(), 1);
    // A file that gives no poster is an empty answer.
    const std::unique_ptr<QQuickItem> none = loading(service_->posterUrl(MWItemValue(still(2, "b.jpg"))));
    QVERIFY2(spinUntilImageSettled(none.get()), "the empty poster never stopped loading");
    QVERIFY(none->property("sourceSize").toSize().isEmpty());
  }

  void theVerbsPassOnWhatTheWindowCanTake() {
    std::vector<FilePaths> copied;
    std::vector<std::optional<MWItem>> into;
    MWItemVerbs verbs;
    verbs.copyIn = [&](const FilePaths& paths, const std::optional<MWItem>& folder) {
      copied.push_back(paths);
      into.push_back(folder);
    };
    ItemVerbSet set(verbs);
    MWItem folder = still(5, "Day 2");
    folder.isFolder = true;
    struct Case {
      const char* what;
      QList<QUrl> urls;
      QVariant folder;
      std::optional<FilePaths> copies;  // none: the window is not asked
      std::optional<uint64_t> into;
    };
    // In the first case three URLs go in and two paths come out, in their old order: the https one
    // is dropped. With nothing but an https URL the closure is not called at all, instead of being
    // called with an empty list.
    const Case cases[] = {
        {"local files into a folder",
         {QUrl::fromLocalFile("/home/a/x.mov"), QUrl("https://example.test/y.mov"), QUrl::fromLocalFile("/home/a/z.jpg")},
         QVariant::fromValue(MWItemValue(folder)), FilePaths{"/home/a/x.mov", "/home/a/z.jpg"}, 5},
        {"into the shown folder", {QUrl::fromLocalFile("/home/a/x.mov")}, QVariant(), FilePaths{"/home/a/x.mov"}, std::nullopt},
        {"nothing local", {QUrl("https://example.test/y.mov")}, QVariant(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
      copied.clear();
      into.clear();
      set.copyIn(c.urls, c.folder);
      QVERIFY2(copied.size() == (c.copies ? 1u : 0u), c.what);
      // Nothing was recorded in this case, so copied[0] and into[0] below would not exist.
      if (!c.copies) continue;
      QVERIFY2(copied[0] == *c.copies, c.what);
      QVERIFY2(into[0].has_value() == c.into.has_value(), c.what);
      if (c.into) QCOMPARE(into[0]->id, *c.into);
    }
    // Verbs the window left out do nothing and name nothing.
    QCOMPARE(set.fileURL(MWItemValue(folder)), QUrl());
    QCOMPARE(set.canReveal(), false);
    set.open(MWItemValue(folder));
  }

  void aRequestIdSplitsIntoServiceAndKey() {
    struct Case {
      QString id;
      std::optional<uint64_t> service;
      std::string key;
    };
    // The id is split at its first '/': "12" becomes the service number, and the rest is
    // percent-decoded, so %2F turns into a slash only after the split. A key ending in an empty
    // source is still valid. A service that is not a number, an empty one or a missing slash gives
    // no request.
    const Case cases[] = {
        {"12/3-true-%2Fmnt%2FA%20B", 12, "3-true-/mnt/A B"},
        {"12/3-false-", 12, "3-false-"},
        {"x/3-true-", std::nullopt, ""},
        {"/3-true-", std::nullopt, ""},
        {"12", std::nullopt, ""},
    };
    for (const Case& c : cases) {
      const auto request = PosterImageProvider::parse(c.id);
      QCOMPARE(request.has_value(), c.service.has_value());
      if (!request) continue;
      QCOMPARE(request->service, *c.service);
      QCOMPARE(request->key, c.key);
    }
  }
};

}  // namespace pelk::app::views

// Supplies main with the application object the Quick items need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cc file.
QTEST_MAIN(pelk::app::views::ViewEnvironmentTest)
#include "view_environment_test.moc"
