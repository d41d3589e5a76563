#include "palette_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <cmath>

#include "platform/desktop/app_log.h"

namespace pelk::app::views {

QPoint palettePlace(const QRect& available, const QSize& size) {
  const double centreY = available.top() + available.height() / 2.0;
  const double top = std::max<double>(available.top(), centreY - 0.22 * available.height() - 0.5 * size.height());
  const double left = available.left() + available.width() / 2.0 - 0.5 * size.width();
  return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))};
}

namespace {

class PaletteWindow final : public PalettePanel {
 public:
  PaletteWindow(QQmlEngine* engine, PaletteController& controller) : view_(new QQuickView(engine, nullptr)) {
    view_->setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    view_->setTitle(QStringLiteral("Search"));
    view_->setColor(Qt::transparent);
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    view_->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}});
    view_->setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Palette/PaletteRoot.qml")));
    if (view_->status() != QQuickView::Ready) {
      QStringList why;
      for (const auto& e : view_->errors()) why << e.toString();
      desktop::appLogger("palette").error("palette: the window did not load: %{public}s", why.join("; ").toStdString());
    }
    // Losing the keyboard is the person leaving the palette.
    QPointer<PaletteController> weak(&controller);
    QObject::connect(view_.get(), &QWindow::activeChanged, view_.get(), [this, weak] {
      if (weak && !view_->isActive() && view_->isVisible()) weak->hide();
    });
  }

  void place() override {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QQuickItem* root = view_->rootObject();
    if (!root) return;
    const QSize size(static_cast<int>(std::ceil(root->implicitWidth())), static_cast<int>(std::ceil(root->implicitHeight())));
    view_->resize(size);
    view_->setPosition(palettePlace(screen->availableGeometry(), size));
  }
  void present() override {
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
  return [engine](PaletteController& controller) -> std::unique_ptr<PalettePanel> {
    return std::make_unique<PaletteWindow>(engine, controller);
  };
}

}  // namespace pelk::app::views
