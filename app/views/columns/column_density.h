#pragma once
// ColumnDensity: the column view's density for QML. `stored` is the person's choice under
// "mainWindow.columns.compact" (default false) in the application's defaults; `forced`, when set,
// overrides it for what is drawn (`compact`), while `flip()` still changes only the stored choice.
// The choice is read from the file each time, so it survives a restart; a write through this
// object is announced by the defaults' change signal.
//
// Thread-safety: GUI thread.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "platform/desktop/defaults.h"
#include "platform/desktop/defaults_notifier.h"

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
  void open();

  QString path_;
  QVariant forced_;
  std::unique_ptr<desktop::Defaults> defaults_;
  std::unique_ptr<desktop::DefaultsNotifier> notifier_;
};

}  // namespace pelk::app::views
