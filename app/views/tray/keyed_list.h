#pragma once
// KeyedList { values: [...]; key: "id" }: a list model over a list of values, each identified by
// its `key` field (a property of a value type, or a key of a plain object). Setting new values
// keeps the delegate of every value whose key stays, moving it where its value now stands and
// updating it in place when it changed; values whose key is new get new delegates and those whose
// key is gone lose theirs. So a list of transfers that is read again every few seconds keeps its
// rows (and their entrance animations stay played) and only new rows arrive. Delegates read
// `value` and `key`. Keys are expected to be unique; a later duplicate is left out.
//
// Thread-safety: GUI thread (QML).

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class KeyedList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
  Q_PROPERTY(int count READ count NOTIFY valuesChanged)

 public:
  enum Role { ValueRole = Qt::UserRole + 1, KeyRole };

  explicit KeyedList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  QVariantList values() const { return values_; }
  void setValues(const QVariantList& values);
  QString key() const { return key_; }
  void setKey(const QString& key);
  int count() const { return static_cast<int>(values_.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The key of one value.
  QString keyOf(const QVariant& value) const;

 signals:
  void valuesChanged();
  void keyChanged();

 private:
  QVariantList values_;
  QStringList keys_;
  QString key_ = QStringLiteral("id");
};

}  // namespace pelk::app::views
