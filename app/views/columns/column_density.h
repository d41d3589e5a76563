#pragma once
// ColumnDensity: the column view's density for QML. `stored` is the person's choice under
// "mainWindow.columns.compact" (default false) in the application's defaults; `forced`, when set,
// overrides it for what is drawn (`compact`), while `flip()` still changes only the stored choice.
// The choice is read from the file, so it survives a restart. Every density on the same file
// shares one defaults object, so a flip through any of them (the view bar's switch) is announced
// by `changed` on all of them (the columns' own) at once.
//
// Thread-safety: GUI thread.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

namespace pelk::app::views {

inline constexpr char kColumnsCompactKey[] = "mainWindow.columns.compact";

class ColumnDensity : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The defaults file; empty: the application's own (under the configuration folder).
  Q_PROPERTY(QString defaultsPath READ defaultsPath WRITE setDefaultsPath NOTIFY defaultsPathChanged)
  Q_PROPERTY(bool stored READ stored NOTIFY changed)
  Q_PROPERTY(QVariant forced READ forced WRITE setForced NOTIFY changed)
  Q_PROPERTY(bool compact READ compact NOTIFY changed)

 public:
  explicit ColumnDensity(QObject* parent = nullptr);
  ~ColumnDensity() override;

  QString defaultsPath() const { return path_; }
  void setDefaultsPath(const QString& path);
  bool stored() const;
  QVariant forced() const { return forced_; }
  void setForced(const QVariant& forced);
  bool compact() const { return forced_.isValid() && !forced_.isNull() ? forced_.toBool() : stored(); }

  // Writes the other choice; the override, if any, keeps what is drawn.
  Q_INVOKABLE void flip();

 signals:
  void defaultsPathChanged();
  void changed();

 private:
  // The defaults object and its notifier shared by the densities of one file.
  struct Shared;
  static std::shared_ptr<Shared> sharedFor(const std::string& file);

  void open();

  QString path_;
  QVariant forced_;
  std::shared_ptr<Shared> shared_;
  QMetaObject::Connection heard_;
};

}  // namespace pelk::app::views
