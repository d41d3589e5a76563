// pelk-render: draws one QML view into PNGs, for people to look at and for the golden images.
// The view is laid on its appearance's page ground (`bg`, also the backdrop its glass surfaces blur)
// at the size asked, with the appearance and any forced environment values set on its root, and
// drawn by Qt's GL renderer on a private Xvfb so shadows and blurs appear as they do on a desktop.
// Several pictures of one run are the same view with its appearance switched live between them, as
// a desktop switching to dark switches it, so a run's start (the server, Qt, the QML engine and the
// view's loading) is paid once for all of them.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/design/environment.h"
#include "app/design/fonts.h"
#include "app/design/render/render_options.h"
#include "app/design/render/xvfb.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

namespace {

int fail(const QString& why) {
  std::fprintf(stderr, "pelk-render: %s\n", qPrintable(why));
  return 1;
}

// A view that draws with QML errors or warnings (a missing property, a failed binding, a shader
// that did not load) is not a picture of what it should be: the run fails, after printing them.
bool g_qmlComplained = false;
QtMessageHandler g_defaultHandler = nullptr;

void noteQmlMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // A shader that does not load leaves its effect undrawn: as much a fault of the view.
  const bool fromQml = message.contains(QLatin1String(".qml:")) || message.startsWith(QLatin1String("ShaderEffect:")) ||
                       (context.file && QByteArray(context.file).endsWith(".qml"));
  if (type != QtDebugMsg && type != QtInfoMsg && fromQml) g_qmlComplained = true;
  g_defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = pelk::design::parseRenderOptions(args);
  if (auto* why = std::get_if<std::string>(&parsed)) return fail(QString::fromStdString(*why));
  const auto& o = std::get<pelk::design::RenderOptions>(parsed);
  // Every picture of a run has one size and scale.
  const pelk::design::RenderPicture& first = o.pictures.front();

  // Everything the platform reads at start is set before the application and its threads exist.
  // Each run keeps the shaders it builds to itself: the toolkit's effects build some shaders when
  // first drawn and cache them in the user's cache folder without guarding the files, so runs
  // started together (a test's sets of pictures, each its own test) read each other's half-written
  // shaders and fail to draw ("Failed to deserialize QShader"). The GL driver's own cache, which
  // writes each entry whole, stays shared: compiling every shader afresh made each run a third
  // slower.
  const QString sharedCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR") && !sharedCache.isEmpty()) {
    // The driver makes only the folder's last step itself.
    const QString driverCache = sharedCache + QStringLiteral("/mesa_shader_cache");
    QDir().mkpath(driverCache);
    qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(driverCache));
  }
  QTemporaryDir cache;
  if (!cache.isValid()) return fail(QStringLiteral("no folder for the run's cache: ") + cache.errorString());
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
  std::string why;
  auto server = pelk::design::Xvfb::startForQt(std::max(1280, first.width * first.scale),
                                                std::max(1024, first.height * first.scale), first.scale == 2 ? 2 : 1,
                                                &why);
  if (!server) return fail(QString::fromStdString(why));

  QGuiApplication app(argc, argv);
  g_defaultHandler = qInstallMessageHandler(noteQmlMessages);
  pelk::design::loadBundledFonts();

  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  // Pointer events pass through it: wherever the server's pointer happens to be, nothing in the
  // picture is hovered unless interactionShown asks.
  view.setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
  const QUrl source = QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromStdString(o.view)));
  view.engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent frame(view.engine());
  frame.setData(
      "import QtQuick\nimport Pelk.Design\n"
      "Item { property alias source: loader.source; property alias loader: loader\n"
      "  Environment.glassBackdrop: backdrop\n"
      "  Rectangle { id: backdrop; anchors.fill: parent; color: Environment.palette.bg }\n"
      "  Loader { id: loader; anchors.fill: parent } }",
      QUrl(QStringLiteral("qrc:/pelk-render/Frame.qml")));
  auto* root = qobject_cast<QQuickItem*>(frame.create());
  if (!root) return fail(frame.errorString());

  auto* env = pelk::design::Environment::of(root);
  const auto appearanceOf = [](const pelk::design::RenderPicture& picture) {
    return picture.dark ? pelk::design::Environment::Dark : pelk::design::Environment::Light;
  };
  env->setAppearance(appearanceOf(first));
  for (const auto& [name, value] : o.forced) {
    const QByteArray key = QByteArray::fromStdString(name);
    if (env->metaObject()->indexOfProperty(key.constData()) < 0 || key == "dark" || key == "palette") {
      return fail(QStringLiteral("no environment value named %1").arg(QString::fromStdString(name)));
    }
    const QString text = QString::fromStdString(value);
    const QVariant v = text == QLatin1String("true") ? QVariant(true)
                       : text == QLatin1String("false") ? QVariant(false)
                                                        : QVariant(text);
    if (!env->setProperty(key.constData(), v)) {
      return fail(QStringLiteral("%1 cannot be %2").arg(QString::fromStdString(name), text));
    }
  }

  view.setContent(QUrl(), &frame, root);
  root->setProperty("source", source);
  auto* loader = root->property("loader").value<QQuickItem*>();
  if (!loader || loader->property("status").toInt() != 1 /* Loader.Ready */) {
    return fail(QStringLiteral("%1 did not load").arg(source.toLocalFile()));
  }

  // Pictures come later than the first frame: images read on other threads, and whatever a view
  // waits for itself, which it says with a `ready` property. Frames are drawn until no image is
  // loading and the view is ready, within a bound of frames.
  QObject* drawn = loader->property("item").value<QObject*>();
  const bool hasReady = drawn && drawn->metaObject()->indexOfProperty("ready") >= 0;
  const auto waiting = [&] {
    if (hasReady && !drawn->property("ready").toBool()) return true;
    std::vector<QQuickItem*> items{root};
    while (!items.empty()) {
      QQuickItem* item = items.back();
      items.pop_back();
      if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2 /* Loading */) return true;
      const QList<QQuickItem*> below = item->childItems();
      items.insert(items.end(), below.begin(), below.end());
    }
    return false;
  };
  // About three minutes of paced frames: only a bound against a view that never gets ready. A clip
  // loading on a busy two-core machine under the sanitizers, beside the person scenarios, took
  // longer than one minute.
  constexpr int kFramesForReady = 11250;
  constexpr std::chrono::milliseconds kFrameInterval{16};
  int framesWaited = 0;

  view.resize(first.width, first.height);
  view.show();
  int status = 1;
  std::size_t next = 0;
  bool done = false;
  // The first frame that reaches the screen once the view is ready is the one grabbed; then the
  // next picture's appearance is set and frames are drawn again until the view is ready again.
  QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
    if (done) return;
    if (waiting()) {
      if (++framesWaited < kFramesForReady) {
        // Paced as a display's refresh would pace them: unpaced, the bound of frames passes in a
        // moment, before a view waiting on work of its own (a clip loading) has had its chance.
        QTimer::singleShot(kFrameInterval, &view, [&view] { view.update(); });
        return;
      }
      done = true;
      fail(QStringLiteral("the view was not ready after %1 frames").arg(kFramesForReady));
      QCoreApplication::quit();
      return;
    }
    const QString out = QString::fromStdString(o.pictures[next].out);
    QImage image = view.grabWindow();
    if (g_qmlComplained) {
      fail(QStringLiteral("the view has QML errors"));
    } else if (image.isNull()) {
      fail(QStringLiteral("the view drew nothing"));
    } else if (!image.save(out, "PNG")) {
      fail(QStringLiteral("cannot write %1").arg(out));
    } else if (++next < o.pictures.size()) {
      framesWaited = 0;
      env->setAppearance(appearanceOf(o.pictures[next]));
      // A switch to the appearance already drawn changes nothing, so the frame is asked for here.
      QTimer::singleShot(0, &view, [&view] { view.update(); });
      return;
    } else {
      status = 0;
    }
    done = true;
    QCoreApplication::quit();
  });
  app.exec();
  return status;
}
