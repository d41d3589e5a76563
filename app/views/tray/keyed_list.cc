#include "app/views/tray/keyed_list.h"

#include <QMetaProperty>
#include <QSet>

namespace pelk::app::views {

QString KeyedList::keyOf(const QVariant& value) const {
  if (value.metaType().id() == QMetaType::QVariantMap) return value.toMap().value(key_).toString();
  if (const QMetaObject* meta = value.metaType().metaObject()) {
    const int at = meta->indexOfProperty(key_.toUtf8().constData());
    if (at >= 0) return meta->property(at).readOnGadget(value.constData()).toString();
  }
  return value.toString();
}

void KeyedList::setKey(const QString& key) {
  if (key == key_) return;
  beginResetModel();
  key_ = key;
  keys_.clear();
  for (const QVariant& v : values_) keys_.push_back(keyOf(v));
  endResetModel();
  emit keyChanged();
}

void KeyedList::setValues(const QVariantList& given) {
  // The new values without later duplicates of a key.
  QVariantList next;
  QStringList nextKeys;
  QSet<QString> seen;
  for (const QVariant& v : given) {
    const QString k = keyOf(v);
    if (seen.contains(k)) continue;
    seen.insert(k);
    next.push_back(v);
    nextKeys.push_back(k);
  }
  // Rows whose key is gone, from the end so earlier indexes stay put.
  for (qsizetype i = keys_.size() - 1; i >= 0; --i) {
    if (seen.contains(keys_[i])) continue;
    beginRemoveRows(QModelIndex(), int(i), int(i));
    keys_.removeAt(i);
    values_.removeAt(i);
    endRemoveRows();
  }
  // Then each place in turn: the same key stays (updated when it changed), a key further down moves
  // up to here, a new key is inserted here.
  for (qsizetype i = 0; i < nextKeys.size(); ++i) {
    if (i < keys_.size() && keys_[i] == nextKeys[i]) {
      if (!(values_[i] == next[i])) {
        values_[i] = next[i];
        emit dataChanged(index(int(i)), index(int(i)), {ValueRole});
      }
      continue;
    }
    const qsizetype from = keys_.indexOf(nextKeys[i], i);
    if (from >= 0) {
      beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
      keys_.move(from, i);
      values_.move(from, i);
      endMoveRows();
      if (!(values_[i] == next[i])) {
        values_[i] = next[i];
        emit dataChanged(index(int(i)), index(int(i)), {ValueRole});
      }
      continue;
    }
    beginInsertRows(QModelIndex(), int(i), int(i));
    keys_.insert(i, nextKeys[i]);
    values_.insert(i, next[i]);
    endInsertRows();
  }
  emit valuesChanged();
}

int KeyedList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(values_.size()); }

QVariant KeyedList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= values_.size()) return {};
  if (role == ValueRole) return values_[index.row()];
  if (role == KeyRole) return keys_[index.row()];
  return {};
}

QHash<int, QByteArray> KeyedList::roleNames() const { return {{ValueRole, "value"}, {KeyRole, "key"}}; }

}  // namespace pelk::app::views
