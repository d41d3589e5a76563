#pragma once
// MosaicSections: the mixed mosaic's sorting of a page's items for its view: set `items` (mwItem
// values in page order) and read the folders, the clips and stills and the other files, each in
// that order, with the pictures' and files' titles. The row height both justified sections aim
// for and the file grid's column count are asked of it as functions. See model/mixed_sections.h.
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class MosaicSections : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
  Q_PROPERTY(QVariantList folders READ folders NOTIFY itemsChanged)
  Q_PROPERTY(QVariantList pictures READ pictures NOTIFY itemsChanged)
  Q_PROPERTY(QVariantList files READ files NOTIFY itemsChanged)
  Q_PROPERTY(QString picturesTitle READ picturesTitle NOTIFY itemsChanged)
  Q_PROPERTY(QString filesTitle READ filesTitle NOTIFY itemsChanged)

 public:
  explicit MosaicSections(QObject* parent = nullptr);

  QVariantList items() const { return items_; }
  void setItems(const QVariantList& items);
  QVariantList folders() const { return folders_; }
  QVariantList pictures() const { return pictures_; }
  QVariantList files() const { return files_; }
  QString picturesTitle() const { return picturesTitle_; }
  QString filesTitle() const { return filesTitle_; }

  // `restWidth` a number or undefined for none.
  Q_INVOKABLE double target(const QVariant& restWidth, double width) const;
  Q_INVOKABLE int columns(double width, double minimum, double spacing) const;

 signals:
  void itemsChanged();

 private:
  QVariantList items_;
  QVariantList folders_;
  QVariantList pictures_;
  QVariantList files_;
  QString picturesTitle_;
  QString filesTitle_;
};

}  // namespace pelk::app::views
