// ShapedFolder: stands between a folder page and its picture views. It hands them the shapes found
// so far and, in the background, asks the previews' shape provider for every still and clip of the
// page whose bytes are on this device, at most four at a time. A big folder gets its first real
// shapes after 48 answers, the rest when every answer is in. Once per folder and launch it logs how
// many shapes had to be guessed and why; items it cannot shape keep tileAspect's guesses.
//
// The first layout of a folder is drawn with what is known by then, so the shapes come early: the
// answers a gathering gets at once (the program's cache) are published before show returns, and
// what the headers gave within a short first look after that is published when it ends, without
// waiting for a slow clip or the 48th answer. A folder shown anew is not settled until its shapes
// are in, its 48th answer came or its first look ended, whichever is first: its mosaic waits that
// bounded moment for its first layout rather than drawing guesses and reflowing. A restart of the
// folder on screen keeps it settled.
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

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/items/mw_page.h"
#include "app/views/values/mw_previews.h"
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
  // How long after a gathering starts what it found so far is published.
  static constexpr std::chrono::milliseconds kFirstLook{250};

  // Runs the call once the first look is over; tests hand it on when they choose.
  using Later = std::function<void(std::function<void()>)>;

  // The first look on a timer of this object, unless `later` is given.
  explicit ShapedFolder(QObject* parent = nullptr, Later later = {});
  ~ShapedFolder() override;

  // How long the timer's first look lasts, for the gatherings started from now on.
  void setFirstLook(std::chrono::milliseconds look) { firstLook_ = look; }

  // The page as it is now and the previews to ask. A new task key starts a new gathering; the
  // same key keeps the one under way, whose next probes use these previews.
  void show(const MWPage& page, const MWPreviews& previews);
  // The page is no longer shown: the gathering under way is dropped.
  void leave();

  const MWShapes& shapes() const { return shapes_; }
  QVariantMap shapesValue() const;
  // Whether the page's folder may be laid out now; never for a folder other than the one shown.
  bool settled(const MWPage& page) const { return settledFolder_ && *settledFolder_ == folderKey(page); }

  // The drive's id ("-" without one), "/", the last crumb's folder id (0 at the drive's top).
  static std::string folderKey(const MWPage& page);
  // The folder key, "/", the item count, "/", the count on this device, "/", the previews' source.
  static std::string taskKey(const MWPage& page, const MWPreviews& previews);

 signals:
  void shapesChanged();
  // The folder shown settled, or a new one is shown; published shapes come before it.
  void settledChanged();

 private:
  struct Gathering;
  void startNext(const std::shared_ptr<Gathering>& gathering);
  void take(const std::shared_ptr<Gathering>& gathering, uint64_t id, const std::optional<MWShape>& shape);
  void finish(Gathering& gathering);
  void publish(const MWShapes& shapes);
  // What the gathering found so far, unless nothing was found since its last publication.
  void publishNew(Gathering& gathering);
  void settle(const Gathering& gathering);
  void unsettle();

  std::optional<std::string> taskKey_;
  std::shared_ptr<Gathering> gathering_;
  MWPreviews previews_ = MWPreviews::none();
  MWShapes shapes_;
  std::optional<std::string> settledFolder_;
  std::chrono::milliseconds firstLook_ = kFirstLook;
  Later later_;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views
