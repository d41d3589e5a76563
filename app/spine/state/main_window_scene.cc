#include "app/spine/state/main_window_scene.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>
#include <vector>

#include "platform/heap.h"

namespace pelk::spine {
namespace {

const QUrl kWindowQml(QStringLiteral("qrc:/qt-project.org/imports/Pelk/App/MainWindow.qml"));

}  // namespace

MainWindowScene::MainWindowScene(QQmlEngine& engine, AppState& state, QUrl content, QVariantMap properties,
                                 QObject* parent)
    : QObject(parent),
      engine_(engine),
      state_(state),
      content_(std::move(content)),
      properties_(std::move(properties)),
      log_(desktop::appLogger("host")) {
  qGuiApp->installEventFilter(this);
}

MainWindowScene::~MainWindowScene() {
  qGuiApp->removeEventFilter(this);
  if (window_) {
    window_->disconnect(this);
    letGo(*window_);
    // The window's view goes while the window still draws: one more frame lets the scene graph
    // free the textures its items held (the first run's pictures among them), which went with the
    // window undeleted at every quit. The frame around it stays, the window's colour reading it.
    for (QQuickItem* frame : window_->contentItem()->childItems())
      for (QQuickItem* item : frame->childItems())
        if (item->inherits("QQuickLoader")) item->setProperty("active", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_->releaseResources();
    (void)window_->grabWindow();
    delete window_.data();
  }
}

void MainWindowScene::letGo(QQuickWindow& window) {
  // Every item of the window goes disabled, each on its own: the window's root goes first, and an
  // item it leaves unparented for a moment becomes visible again; a hover area that becomes
  // visible asks its window, already gone, where the pointer is. A disabled one does not ask.
  std::vector<QQuickItem*> items{window.contentItem()};
  for (QObject* child : window.children())
    if (auto* item = qobject_cast<QQuickItem*>(child)) items.push_back(item);
  while (!items.empty()) {
    QQuickItem* item = items.back();
    items.pop_back();
    item->setEnabled(false);
    for (QQuickItem* child : item->childItems()) items.push_back(child);
  }
}

void MainWindowScene::openMainFromTray() {
  state_.setMainWindowRequested(true);
  open(true);
}

void MainWindowScene::openMainFromDelegate() {
  state_.setMainWindowRequested(true);
  open(false);
}

void MainWindowScene::openSettings() {
  if (settings_ask_) settings_ask_();
  state_.setMainWindowRequested(true);
  open(true);
}

void MainWindowScene::open(bool activate) {
  if (!window_) {
    QQmlComponent component(&engine_, kWindowQml);
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("content"), content_}, {QStringLiteral("contentProperties"), properties_}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
      delete made;
      failure_ = component.errorString();
      log_.error("the main window could not be made: %{public}s", failure_.toStdString());
      return;
    }
    window->setParent(nullptr);
    // Centred on the free area of the screen it opens on.
    const QRect area = window->screen()->availableGeometry();
    window->setPosition(area.x() + (area.width() - window->width()) / 2,
                        area.y() + (area.height() - window->height()) / 2);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
      if (!visible) closed();
    });
    window_ = window;
    emit windowChanged();
    if (!state_.openMainWindow) state_.openMainWindow = [this] { openMainFromDelegate(); };
    if (!state_.activate)
      state_.activate = [this] {
        if (!window_) return;
        window_->raise();
        window_->requestActivate();
      };
  }
  window_->show();
  if (activate) {
    window_->raise();
    window_->requestActivate();
  }
}

void MainWindowScene::closed() {
  if (!window_) return;
  // Nothing of a closed window stays: the next request makes it afresh. Its own end hides it
  // again, which is not heard any more.
  window_->disconnect(this);
  letGo(*window_);
  // Once the window is gone, what it made goes too (see givenBack).
  connect(window_.data(), &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &MainWindowScene::giveBack); });
  window_->deleteLater();
  window_ = nullptr;
  emit windowChanged();
}

void MainWindowScene::giveBack() {
  // The window is open again: what it holds is in use.
  if (window_) return;
  // The window's items, delegates and the page values they read are the JavaScript heap's to
  // free, and with no window nothing runs that would start a collection: about 50 MiB of a window
  // over a 5,000-item folder stayed until the window opened again. The objects a collection lets go
  // are deleted later, in the order asked, and their going lets go of more, which a second
  // collection finds; a marker asked after them says they have gone. Only then are the types of the
  // window's files no longer used, so dropped (another 5 MiB), and the heap's freed memory handed
  // back.
  collectThen(2);
}

void MainWindowScene::collectThen(int rounds) {
  engine_.collectGarbage();
  auto* marker = new QObject(this);
  connect(marker, &QObject::destroyed, this, [this, rounds] {
    if (window_) return;
    if (rounds > 1) return collectThen(rounds - 1);
    engine_.trimComponentCache();
    platform::give_back_freed_memory();
    ++given_back_;
    emit givenBack();
  });
  marker->deleteLater();
}

bool MainWindowScene::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Comma && key->modifiers() == Qt::ControlModifier) {
      openSettings();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pelk::spine
