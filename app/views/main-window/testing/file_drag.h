// A drag of files from outside the program, as the window system hands it over: `enter` brings
// text/uri-list data over a point of an item, `drop` lets it go there and answers the action the
// view took (Qt.IgnoreAction when none), `leave` takes it away again. The toolkit's own in-scene
// drags carry no data, so a test of what a drop does needs this one.
// Thread-safety: GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <memory>

namespace pelk::app::views::testing {

class FileDrag : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void enter(QQuickItem* item, double x, double y, const QStringList& urls) {
    data_ = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString& u : urls) list << QUrl(u);
    data_->setUrls(list);
    window_ = item->window();
    at_ = item->mapToScene(QPointF(x, y));
    QDragEnterEvent event(at_.toPoint(), Qt::CopyAction, data_.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &event);
  }

  Q_INVOKABLE int drop() {
    if (!window_ || !data_) return Qt::IgnoreAction;
    QDropEvent event(at_, Qt::CopyAction, data_.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &event);
    data_.reset();
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
  }

  Q_INVOKABLE void leave() {
    if (!window_ || !data_) return;
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(window_, &event);
    data_.reset();
  }

 private:
  std::unique_ptr<QMimeData> data_;
  QPointer<QQuickWindow> window_;
  QPointF at_;
};

}  // namespace pelk::app::views::testing
