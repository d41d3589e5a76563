/*
 * Hosts the palette's QML view in a window and implements the panel the controller drives. place
 * lays out and positions the content, present shows it and asks for the keyboard, passClicks lets
 * the mouse through, and orderOut hides it. Both present and orderOut undo passClicks, so a window
 * shown again takes clicks.
 */
#include "palette_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <cmath>

#include "app/views/palette/palette_place.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/compositor.h"

namespace pelk::app::views {

namespace {

// Lays out `item` and everything in it now rather than at the next frame: a column takes its
// height from its rows only when laid out, and the window is sized before it draws.
void polishTree(QQuickItem* item) {
  // Children go first, so that a parent's layout reads sizes that are already settled.
  for (QQuickItem* child : item->childItems()) polishTree(child);
  item->ensurePolished();
}

// Qt lists the primary screen first, which palettePlace relies on for its fallback.
std::vector<PaletteScreen> desktopScreens() {
  std::vector<PaletteScreen> screens;
  for (QScreen* screen : QGuiApplication::screens()) screens.push_back({screen->geometry(), screen->availableGeometry()});
  return screens;
}

class PaletteWindow final : public PalettePanel {
 public:
  PaletteWindow(QQmlEngine* engine, PaletteController& controller) : view_(new QQuickView(engine, nullptr)) {
    view_->setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    view_->setTitle(QStringLiteral("Search"));
    view_->setColor(Qt::transparent);
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    // Initial properties apply only when the root object is created, so they must be set before
    // the source.
    view_->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}});
    view_->setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Palette/PaletteRoot.qml")));
    // A failed load is logged and leaves no root object, and place then returns without moving
    // anything.
    if (view_->status() != QQuickView::Ready) {
      QStringList why;
      for (const auto& e : view_->errors()) why << e.toString();
      desktop::appLogger("palette").error("palette: the window did not load: %{public}s", why.join("; ").toStdString());
    }
    // Losing the keyboard is the person leaving the palette.
    QPointer<PaletteController> weak(&controller);
    // The visibility check keeps a window that is already hidden from asking the controller to
    // hide again. The weak pointer covers a controller that is gone.
    QObject::connect(view_.get(), &QWindow::activeChanged, view_.get(), [this, weak] {
      if (weak && !view_->isActive() && view_->isVisible()) weak->hide();
    });
  }

  void place() override {
    QQuickItem* root = view_->rootObject();
    if (!root) return;
    // Read at each placing, so a compositor started or stopped between two shows is noticed.
    root->setProperty("composited", desktop::windowsComposited());
    polishTree(root);
    // Rounded up so that a fractional size does not clip the content: 537.2 becomes 538.
    const QSize size(static_cast<int>(std::ceil(root->implicitWidth())), static_cast<int>(std::ceil(root->implicitHeight())));
    const std::optional<QPoint> at = palettePlace(desktopScreens(), QCursor::pos(), size);
    if (!at) return;
    view_->resize(size);
    view_->setPosition(*at);
  }
  void present() override {
    // A show can come while the palette is still leaving, with clicks passing through.
    view_->setFlag(Qt::WindowTransparentForInput, false);
    view_->show();
    view_->raise();
    view_->requestActivate();
  }
  void passClicks() override { view_->setFlag(Qt::WindowTransparentForInput, true); }
  bool visible() const override { return view_->isVisible(); }
  void orderOut() override {
    view_->hide();
    view_->setFlag(Qt::WindowTransparentForInput, false);
  }

 private:
  std::unique_ptr<QQuickView> view_;
};

}  // namespace

std::function<std::unique_ptr<PalettePanel>(PaletteController&)> paletteWindows(QQmlEngine* engine) {
  // The maker holds only a plain pointer to the engine and does not own it.
  return [engine](PaletteController& controller) -> std::unique_ptr<PalettePanel> {
    return std::make_unique<PaletteWindow>(engine, controller);
  };
}

}  // namespace pelk::app::views
