/*
 * Shows each question in a QML window and passes a confirmation on to a callback. ask() files the
 * window in open_ under its token, and yes() and no() both go through close(), whose result
 * decides whether the answer counts. An entry leaves open_ before the callback runs, so a question
 * is answered at most once. onlineOnlyConfirmedOn() makes a callback that sends the answer over
 * D-Bus, which keeps the bus out of the panel itself.
 */
#include "app/views/palette/finder_ask_panel.h"

#include <QDBusMessage>
#include <QQmlComponent>
#include <QScreen>

namespace pelk::app::views {
namespace {

const QUrl kWindow(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Palette/FinderAskWindow.qml"));

}  // namespace

FinderAskPanel::FinderAskPanel(QQmlEngine* engine, Answer answer, QObject* parent)
    : QObject(parent), engine_(engine), answer_(std::move(answer)), log_(desktop::appLogger("finder")) {}

FinderAskPanel::~FinderAskPanel() {
  // Holds unanswered questions only; close() has already taken out the others. A QPointer is null
  // if its window was destroyed elsewhere.
  for (auto& [token, window] : open_)
    if (window) delete window.data();
}

void FinderAskPanel::ask(const FinderAsk::Ask& ask) {
  // Tested before the limit, so repeating an open token logs no drop even when the panel is full.
  if (open_.count(ask.token)) return;
  if (open_.size() >= kMostOpen) {
    log_.log("make online only: %{public}d questions open already; dropping %{public}s",
             static_cast<int>(open_.size()), ask.token);
    return;
  }
  QQmlComponent component(engine_, kWindow);
  QObject* made = component.createWithInitialProperties({
      {QStringLiteral("panel"), QVariant::fromValue<QObject*>(this)},
      {QStringLiteral("token"), QString::fromStdString(ask.token)},
      {QStringLiteral("title_"), QString::fromStdString(ask.question.title)},
      {QStringLiteral("body"), QString::fromStdString(ask.question.body)},
      {QStringLiteral("button"), QString::fromStdString(ask.question.button)},
  });
  auto* window = qobject_cast<QQuickWindow*>(made);
  // `made` is null when the component failed and non-null when its root is no window; delete
  // accepts both. Nothing was filed, so the token can be asked again.
  if (!window) {
    delete made;
    log_.error("make online only: the question could not be shown: %{public}s", component.errorString().toStdString());
    return;
  }
  window->setParent(nullptr);
  const QRect area = window->screen()->availableGeometry();
  // The area's origin matters on a second screen: with x 1920, width 1920 and a window 400 wide,
  // the left edge is 1920 + 760 = 2680.
  window->setPosition(area.x() + (area.width() - window->width()) / 2,
                      area.y() + (area.height() - window->height()) / 2);
  open_[ask.token] = window;
  window->show();
  window->raise();
  window->requestActivate();
  log_.log("make online only: asking %{public}s", ask.question.title);
}

QQuickWindow* FinderAskPanel::window(const std::string& token) const {
  auto it = open_.find(token);
  return it == open_.end() ? nullptr : it->second.data();
}

bool FinderAskPanel::close(const std::string& token) {
  auto it = open_.find(token);
  if (it == open_.end()) return false;
  // Copied first, because erase() destroys the map's own pointer. Erasing before hide() means an
  // answer set off by hiding finds no entry.
  QPointer<QQuickWindow> window = it->second;
  open_.erase(it);
  if (window) {
    window->hide();
    // The key that answered is still in its press handler.
    window->deleteLater();
  }
  return true;
}

void FinderAskPanel::yes(const QString& token) {
  const std::string t = token.toStdString();
  if (!close(t)) return;
  log_.log("make online only: confirmed; handing it back to Finder");
  // Calling an empty std::function would throw, so a panel made without a callback just closes the
  // question.
  if (answer_) answer_(t);
}

void FinderAskPanel::no(const QString& token) {
  if (!close(token.toStdString())) return;
  log_.log("make online only: cancelled; nothing sent");
}

FinderAskPanel::Answer onlineOnlyConfirmedOn(QDBusConnection bus) {
  // The lambda keeps its own copy of the connection handle, which refers to the same connection as
  // the caller's.
  return [bus](const std::string& token) mutable {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/omberlux/pelkos/finder"), QStringLiteral("com.omberlux.pelkos.finder"),
        QStringLiteral("OnlineOnlyConfirmed"));
    signal << QString::fromStdString(token);
    bus.send(signal);
  };
}

}  // namespace pelk::app::views
