// ShapedFolder: stands between a folder page and its picture views. It hands them the shapes found
// so far and, in the background, asks the previews' shape provider for every still and clip of the
// page whose bytes are on this device, at most four at a time. A big folder gets its first real
// shapes after 48 answers, the rest when every answer is in. Once per folder and launch it logs how
// many shapes had to be guessed and why; items it cannot shape keep tileAspect's guesses.
//
// A gathering belongs to one task key (the folder, its item count, how many items are here and the
// previews' source): showing a page with a new key starts again, keeping the shapes on screen
// until the new gathering publishes; leaving drops the gathering under way, which then publishes
// and logs nothing. Probes already asked for run to their end.
//
// Thread-safety: GUI thread only, like the set of folders already reported; the provider's answers
// are taken there.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/views/main-window/model/mw_page.h"
#include "app/views/main-window/mw_previews.h"
#include "app/views/mosaic/model/tile_aspect.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

class ShapedFolder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's shell makes the shaped folder of the page it shows")
  // Item id (in decimal) to { aspect, duration (or undefined) }.
  Q_PROPERTY(QVariantMap shapes READ shapesValue NOTIFY shapesChanged)

 public:
  static constexpr int kAtOnce = 4;
  static constexpr size_t kEarlyCount = 48;

  explicit ShapedFolder(QObject* parent = nullptr);
  ~ShapedFolder() override;

  // The page as it is now and the previews to ask. A new task key starts a new gathering; the
  // same key keeps the one under way, whose next probes use these previews.
  void show(const MWPage& page, const MWPreviews& previews);
  // The page is no longer shown: the gathering under way is dropped.
  void leave();

  const MWShapes& shapes() const { return shapes_; }
  QVariantMap shapesValue() const;

  // The drive's id ("-" without one), "/", the last crumb's folder id (0 at the drive's top).
  static std::string folderKey(const MWPage& page);
  // The folder key, "/", the item count, "/", the count on this device, "/", the previews' source.
  static std::string taskKey(const MWPage& page, const MWPreviews& previews);

 signals:
  void shapesChanged();

 private:
  struct Gathering;
  void startNext(const std::shared_ptr<Gathering>& gathering);
  void take(const std::shared_ptr<Gathering>& gathering, uint64_t id, const std::optional<MWShape>& shape);
  void finish(Gathering& gathering);
  void publish(const MWShapes& shapes);

  std::optional<std::string> taskKey_;
  std::shared_ptr<Gathering> gathering_;
  MWPreviews previews_ = MWPreviews::none();
  MWShapes shapes_;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views
