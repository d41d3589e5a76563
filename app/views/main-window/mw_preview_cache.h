// MWPreviewCache: the posters of the main window's items, kept in memory only. A poster is made
// from a file already on this device (never one whose bytes would have to be fetched) by the
// thumbnailer on a pool of its own, and kept under its key (drive, item, size and modification
// time, so a changed file gets a new one) within 160 MiB of decoded pixels, each costing
// width × height × 4 bytes; the least recently used go first. A file that gives no poster is
// logged each time it is asked for, and nothing of it is remembered. The main window drops every
// poster when it closes (clear), as nothing draws them then: a closed window held up to 160 MiB.
//
// Thread-safety: poster and cached may be called from any thread; the cache is guarded by its own
// lock. The object itself is made and destroyed on the GUI thread.
#pragma once

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/models/items/mw_item.h"
#include "platform/desktop/app_log.h"
#include "platform/result.h"

namespace pelk::app::views {

class MWPreviewCache : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application keeps one poster cache")

 public:
  using Thumbnailer = std::function<Result<QImage, std::string>(const std::string& path)>;

  static constexpr qsizetype kCostLimit = 167'772'160;
  // Posters made at once: decoding and the clips' children are heavy.
  static constexpr int kMakersAtOnce = 4;

  // The live thumbnailer unless another is given (tests count what it is asked).
  explicit MWPreviewCache(Thumbnailer thumbnailer = nullptr, QObject* parent = nullptr);
  ~MWPreviewCache() override;

  // The application's one cache, made on first use and kept to the end.
  static MWPreviewCache& shared();

  // width × height × 4 of the image; 1 for a null one.
  static qsizetype cost(const QImage& image);

  // The poster kept under the key, else one made from the file; a null image when none can be.
  QFuture<QImage> poster(const std::string& path, const std::string& key);
  // What the cache holds under the key, without making anything.
  std::optional<QImage> cached(const std::string& key) const;
  // Drops every poster. One being made meanwhile still goes to its askers but is not kept.
  void clear();

 private:
  Thumbnailer thumbnailer_;
  desktop::AppLogger log_;
  QThreadPool makers_;
  mutable std::mutex lock_;
  mutable QCache<QString, QImage> posters_;
  // Raised by each clear, under the lock: a poster begun before it is not kept.
  uint64_t clears_ = 0;
};

}  // namespace pelk::app::views
