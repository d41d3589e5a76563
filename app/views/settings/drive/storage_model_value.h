#pragma once
// The storage bar's figures for QML: `storageModel`, a value wrapping one StorageModel, with the
// bar's arithmetic asked of it: the segment widths for a strip, the marker's edge, the limit a
// pointer or an arrow gives, and what the bar and its marker say. Limits are whole GB.
//
// Thread-safety: a plain value (GUI thread, as QML reads it).
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/views/settings/drive/model/storage_model.h"

namespace pelk::app::views {

class StorageModelValue {
  Q_GADGET
  QML_VALUE_TYPE(storageModel)
  // The six figures in bar order, as numbers of bytes.
  Q_PROPERTY(QVariantList figures READ figures CONSTANT)
  Q_PROPERTY(bool hasLimit READ hasLimit CONSTANT)

 public:
  StorageModelValue() = default;
  explicit StorageModelValue(StorageModel model) : model_(model) {}
  const StorageModel& value() const { return model_; }

  QVariantList figures() const;
  bool hasLimit() const { return model_.limit.has_value(); }

  // One width per segment across a strip `width` wide, the least non-empty one 4.
  Q_INVOKABLE QVariantList widths(double width) const;
  // The marker's leading edge on a strip `width` wide, or -1 without a limit.
  Q_INVOKABLE double markerLeading(const QVariantList& widths, double width) const;
  Q_INVOKABLE int gbAt(double x, const QVariantList& widths, int maxGB, int gb) const;
  Q_INVOKABLE int steppedGB(int gb, int delta, int maxGB) const;
  Q_INVOKABLE QString summary(int gb) const;
  Q_INVOKABLE QString limitTip(int gb) const;

  bool operator==(const StorageModelValue& other) const { return model_ == other.model_; }

 private:
  StorageModel model_;
};

}  // namespace pelk::app::views
