#include "app/views/tray/tray_host.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <atomic>
#include <chrono>

#include "app/design/appearance.h"
#include "app/spine/icon/tray_images.h"
#include "app/updates/update_offer_model.h"
#include "app/views/tray/model/popup_placement.h"
#include "platform/desktop/skip_taskbar.h"

namespace pelk::app::views {
namespace {

ScreenRect screenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

TrayHost::Clock TrayHost::liveClock() {
  return [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
}

TrayHost::TrayHost(QQmlEngine* engine, const QUrl& content, const QVariantMap& properties, Clock clock, QObject* parent)
    : QObject(parent), log_(desktop::appLogger("host")), clock_(std::move(clock)) {
  view_ = std::make_unique<QQuickView>(engine, nullptr);
  view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  view_->setResizeMode(QQuickView::SizeViewToRootObject);
  view_->setColor(Qt::transparent);
  view_->setTitle(QStringLiteral("PELK DRIVE"));
  view_->setInitialProperties(properties);
  view_->setSource(content);
  if (QQuickItem* root = view_->rootObject()) {
    if (root->metaObject()->indexOfSignal("dismiss()") >= 0) connect(root, SIGNAL(dismiss()), this, SLOT(hide()));
  }
  focusIn_ = std::make_unique<desktop::FocusInWatch>(*view_);
  connect(view_.get(), &QWindow::activeChanged, this, [this] { activeChanged(); });
  connect(view_.get(), &QWindow::heightChanged, this, [this] {
    if (shown()) place();
  });
  connect(view_.get(), &QWindow::visibleChanged, this, &TrayHost::shownChanged);

  icon_ = std::make_unique<QSystemTrayIcon>();
  showIcon();
  // The panel's colour scheme decides the mark's ink.
  connect(design::Appearance::instance(), &design::Appearance::changed, this, [this] { showIcon(); });
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) toggle();
  });
}

TrayHost::~TrayHost() = default;

void TrayHost::setIconState(bool saves_paused, bool update_waiting) {
  saves_paused_ = saves_paused;
  update_waiting_ = update_waiting;
  showIcon();
}

void TrayHost::followSavesPaused(QObject* model) {
  if (saves_source_) disconnect(saves_source_, nullptr, this, nullptr);
  saves_source_ = model;
  if (!model) return;
  const QMetaObject* meta = model->metaObject();
  const int index = meta->indexOfProperty("savesPaused");
  if (index < 0) {
    log_.error("%{public}s has no savesPaused to show in the tray icon", std::string(meta->className()));
    return;
  }
  const QMetaProperty property = meta->property(index);
  if (property.hasNotifySignal()) {
    connect(model, property.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("readSavesPaused()")));
  }
  readSavesPaused();
}

void TrayHost::followUpdateOffer(updates::UpdateOfferModel* offer) {
  if (offer_source_) disconnect(offer_source_, nullptr, this, nullptr);
  offer_source_ = offer;
  if (!offer) return;
  connect(offer, &updates::UpdateOfferModel::changed, this, [this] {
    if (offer_source_) setUpdateWaiting(offer_source_->visible());
  });
  setUpdateWaiting(offer->visible());
}

void TrayHost::readSavesPaused() {
  if (!saves_source_) return;
  const bool paused = saves_source_->property("savesPaused").toBool();
  if (paused != saves_paused_) setIconState(paused, update_waiting_);
}

void TrayHost::showIcon() {
  const spine::TrayIconChoice choice = spine::chooseTrayIcon(saves_paused_, update_waiting_);
  icon_->setIcon(spine::trayIcon(choice.mark, design::Appearance::instance()->systemDark().value_or(false)));
  icon_->setToolTip(QString::fromStdString(choice.label));
}

bool TrayHost::start() {
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    log_.log("on Wayland the compositor places the tray window; its place beside the icon is only asked for");
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) log_.log("no tray on this desktop; the main window stands in for it");
    emit noTray();
    return false;
  }
  icon_->show();
  return true;
}

bool TrayHost::shown() const { return view_->isVisible(); }
QQuickWindow* TrayHost::window() const { return view_.get(); }
QQuickItem* TrayHost::content() const { return view_->rootObject(); }

bool TrayHost::loaded(QString* why) const {
  if (view_->status() == QQuickView::Ready && view_->rootObject()) return true;
  if (why) {
    QStringList errors;
    for (const QQmlError& e : view_->errors()) errors.push_back(e.toString());
    *why = errors.join(QLatin1Char('\n'));
  }
  return false;
}

void TrayHost::toggle() {
  if (shown()) {
    hide();
    return;
  }
  // The press on the icon took the activation away and hid the window a moment ago: that click
  // meant to close it.
  if (lostActivationAt_ && clock_() - *lostActivationAt_ < kClickThroughMs) {
    lostActivationAt_.reset();
    return;
  }
  show();
}

void TrayHost::show() {
  const QRect geometry = icon_->geometry();
  iconAnchor_ = geometry.isEmpty() ? std::nullopt : std::optional<QRect>(geometry);
  pointerAnchor_ = QCursor::pos();
  lostActivationAt_.reset();
  place();
  // A tray's window is no task of its own: the taskbar and the pager leave it out. The window
  // manager forgets the hints at every hide, so they are written again before each show.
  if (!desktop::markSkipTaskbar(*view_) && QGuiApplication::platformName() == QLatin1String("xcb")) {
    log_.error("the tray window could not be left out of the taskbar; it may show a button there");
  }
  // Hidden while it had the activation, the window still counts as active when shown again within
  // the toolkit's wait for a focus that may come back, and the focus this showing asks for then
  // brings no change of activation to say so. The loss of the earlier showing may yet be reported,
  // after this showing's focus (then the toolkit reports nothing) or, on a busy machine, before it;
  // a loss reported before this showing was given the focus is that earlier one.
  wasActive_ = view_->isActive();
  earlierLossDue_ = wasActive_ && focusIn_->watching();
  focusIn_->mark();
  view_->show();
  view_->raise();
  view_->requestActivate();
}

void TrayHost::hide() {
  // Hidden on purpose, not by a press on the icon that took the activation: the next press shows.
  wasActive_ = false;
  earlierLossDue_ = false;
  lostActivationAt_.reset();
  view_->hide();
}

void TrayHost::place() {
  const QPoint at = iconAnchor_ ? iconAnchor_->center() : pointerAnchor_;
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const ScreenRect available = screen ? screenRect(screen->availableGeometry()) : ScreenRect{0, 0, 0, 0};
  const std::optional<ScreenRect> icon =
      iconAnchor_ ? std::optional<ScreenRect>(screenRect(*iconAnchor_)) : std::nullopt;
  const ScreenPoint p = trayPopupPlace(icon, {pointerAnchor_.x(), pointerAnchor_.y()}, view_->width(),
                                       view_->height(), available);
  view_->setPosition(p.x, p.y);
}

void TrayHost::activeChanged() {
  const bool active = view_->isActive();
  if (active) {
    wasActive_ = true;
    earlierLossDue_ = false;
    return;
  }
  const bool earlier = earlierLossDue_ && !focusIn_->focusedSinceMark();
  earlierLossDue_ = false;
  if (earlier) {
    // The earlier showing's loss, reported late: this showing's own activation is still to come,
    // and its loss hides the window.
    wasActive_ = false;
    return;
  }
  if (!wasActive_ || !shown()) return;
  wasActive_ = false;
  lostActivationAt_ = clock_();
  view_->hide();
}

}  // namespace pelk::app::views
