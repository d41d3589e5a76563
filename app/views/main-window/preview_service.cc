/*
 * Keeps a registry of live services by number and, in each service, the items whose poster URLs it
 * has made. posterUrl records an item under its key; a later request finds the service by token,
 * the item by itemFor and the picture by poster. A change of source forgets the recorded items, so
 * an earlier URL finds none unless posterUrl records its key again.
 */
#include "app/views/main-window/preview_service.h"

#include <QQmlEngine>

#include "app/views/main-window/main_browser.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {
namespace {

// GUI thread only, like the services in it.
std::map<uint64_t, PreviewService*>& services() {
  static std::map<uint64_t, PreviewService*> all;
  return all;
}

uint64_t nextToken() {
  // Counts from 1 and reuses no number, so a URL of a deleted service can't reach a newer one.
  static uint64_t last = 0;
  return ++last;
}

}  // namespace

PreviewService::PreviewService(QObject* parent) : QObject(parent), token_(nextToken()) {
  services()[token_] = this;
}

PreviewService::~PreviewService() { services().erase(token_); }

PreviewService* PreviewService::none() {
  static PreviewService* service = [] {
    auto* s = new PreviewService;
    // The service has no parent and is never deleted here; C++ ownership stops the QML engine from
    // collecting it.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
  }();
  return service;
}

PreviewService* PreviewService::find(uint64_t token) {
  auto it = services().find(token);
  return it == services().end() ? nullptr : it->second;
}

void PreviewService::setPreviews(MWPreviews previews) {
  const bool moved = previews.source != previews_.source;
  previews_ = std::move(previews);
  if (moved) {
    // Cleared before the signal, since a listener may call posterUrl at once and its new entry has
    // to survive. With an unchanged source the entries stay and nothing is emitted.
    handedOut_.clear();
    emit changed();
  }
}

void PreviewService::follow(MainBrowser& browser) {
  MainBrowser* b = &browser;
  setPreviews(b->previews());
  connect(b, &MainBrowser::pageChanged, this, [this, b] { setPreviews(b->previews()); });
}

QString PreviewService::source() const {
  return previews_.source ? QString::fromStdString(*previews_.source) : QString();
}

void PreviewService::setSource(const QString& source) {
  MWPreviews previews = previews_;
  previews.source = source.isEmpty() ? std::nullopt : std::optional<std::string>(source.toStdString());
  setPreviews(std::move(previews));
}

QString PreviewService::posterKey(const MWItemValue& item) const {
  return QString::fromStdString(views::posterKey(item.value(), previews_.source));
}

QUrl PreviewService::posterUrl(const MWItemValue& item) {
  const std::string key = views::posterKey(item.value(), previews_.source);
  // A repeated key takes the latest item. The encoded key goes in as the last `arg` below, as a
  // later one would read its %2F as a place marker.
  handedOut_[key] = item.value();
  // The key is one path segment: a source holding slashes or other reserved bytes stays inside it.
  return QUrl(QStringLiteral("image://poster/%1/%2")
                  .arg(token_)
                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key)))));
}

std::optional<MWItem> PreviewService::itemFor(const std::string& key) const {
  auto it = handedOut_.find(key);
  if (it == handedOut_.end()) return std::nullopt;
  return it->second;
}

QFuture<QImage> PreviewService::poster(const MWItem& item) const {
  // A ready future lets callers chain on it just as on a pending one.
  if (!previews_.poster) return QtFuture::makeReadyFuture(QImage());
  return previews_.poster(item);
}

}  // namespace pelk::app::views
