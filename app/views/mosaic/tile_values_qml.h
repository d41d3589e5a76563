#pragma once
// The tiles' values for QML: a subfolder's summary (folderSummary) as a value type, and
// MosaicTiles, the singleton that makes summaries and writes what a tile shows of an item (see
// model/tile_texts.h for the rules). A shape is handed over as its duration alone, a number of
// seconds or undefined; a summary as a folderSummary or undefined for none.
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/models/items/mw_folder_summary.h"
#include "app/models/items/mw_shape.h"
#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

// One entry of the shapes ShapedFolder publishes, { aspect, duration (or undefined) }; none when
// it holds no aspect.
std::optional<MWShape> shapeFrom(const QVariant& entry);

class MWFolderSummaryValue {
  Q_GADGET
  QML_VALUE_TYPE(folderSummary)
  Q_PROPERTY(int items READ items CONSTANT)
  Q_PROPERTY(int here READ here CONSTANT)
  // A badge's raw value ("pinned", "cached", ...), or "" when the folder has none.
  Q_PROPERTY(QString badge READ badge CONSTANT)
  Q_PROPERTY(QVariant progress READ progress CONSTANT)
  // The cover pictures as mwItem values, in order.
  Q_PROPERTY(QVariantList cover READ cover CONSTANT)
  // "Empty", or the count, size and how many are here.
  Q_PROPERTY(QString line READ line CONSTANT)

 public:
  MWFolderSummaryValue() = default;
  explicit MWFolderSummaryValue(MWFolderSummary summary) : summary_(std::move(summary)) {}
  const MWFolderSummary& value() const { return summary_; }

  int items() const { return summary_.items; }
  int here() const { return summary_.here; }
  QString badge() const;
  QVariant progress() const { return summary_.progress ? QVariant(*summary_.progress) : QVariant(); }
  QVariantList cover() const;
  QString line() const;

  bool operator==(const MWFolderSummaryValue& other) const { return summary_ == other.summary_; }

 private:
  MWFolderSummary summary_;
};

class MosaicTileTexts : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(MosaicTiles)
  QML_SINGLETON

 public:
  explicit MosaicTileTexts(QObject* parent = nullptr) : QObject(parent) {}

  // From { items, bytes, here, badge, progress, cover (mwItem values), kind ("video", ...) };
  // fields left out take a summary's defaults.
  Q_INVOKABLE pelk::app::views::MWFolderSummaryValue summary(const QVariantMap& fields) const;

  // The aspect a tile is laid out at: the item's entry in `shapes` (item id in decimal to
  // { aspect, duration }, as ShapedFolder publishes them), else the guess for its kind.
  Q_INVOKABLE double aspect(const pelk::app::views::MWItemValue& item, const QVariantMap& shapes) const;
  Q_INVOKABLE bool isLocalPicture(const pelk::app::views::MWItemValue& item) const;
  // `forcedHover`: the view environment's mosaicHover, an item id or undefined.
  Q_INVOKABLE bool showsChrome(const pelk::app::views::MWItemValue& item, bool hovering, bool selected,
                               const QVariant& forcedHover) const;
  Q_INVOKABLE QString name(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE QString badgeText(const pelk::app::views::MWItemValue& item, const QVariant& duration) const;
  Q_INVOKABLE QString spokenLabel(const pelk::app::views::MWItemValue& item, const QVariant& duration) const;
  Q_INVOKABLE QString cardDetail(const pelk::app::views::MWItemValue& item) const;

  // A folder square's cover: "symbol", "one" or "four".
  Q_INVOKABLE QString coverForm(const QVariant& summary) const;
  Q_INVOKABLE QString coverSymbol(const QVariant& summary) const;
  Q_INVOKABLE QString folderLine(const QVariant& summary) const;
  Q_INVOKABLE QString folderLabel(const QString& name, const QVariant& summary) const;
};

}  // namespace pelk::app::views
