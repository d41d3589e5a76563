#pragma once
// FolderStateValues: the folder area's rules for FolderContent.qml, over the shell's page. Given
// the shell, the window's width, the trailing and leading insets as the shell animates them and
// whether a transfer is listed, it says which state is drawn ("noDrive", "columns", "failed",
// "listing", "folder") and with which presentation ("mosaic", "list", "mixed", "folders",
// "empty", "columns"), whether the unmounted bar heads it, every inset as { top, leading, bottom,
// trailing }, the presentations' widths, the items newest first, the list's header symbol, the
// listing line and what an empty folder says. The page is read once per change of the shell's
// page, never converted per binding.
//
// While the folder itself is drawn, its shapes are gathered from `previews` (none: no source) by a
// ShapedFolder; `shapes` is what it found so far over the shapes the page's fields brought along.
// A mosaic or mixed page of a folder shown anew is `held` until that folder settles (its shapes in,
// its 48th answer or the end of its first look, `firstLook` milliseconds), so its first layout is
// drawn with the shapes its headers gave instead of guesses that reflow a moment later.
//
// It also carries the folder's calls to the window: "Try again", sharing the folder shown, and the
// page handed to a column browser made by the columns state, with the shell's offline flag and the
// previews its preview's shape is probed from.
//
// Thread-safety: GUI thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/views/columns/column_browser_model.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/views/main-window/preview_service.h"
#include "app/views/main-window/shell/main_window_shell.h"
#include "app/views/mosaic/shaped_folder.h"

namespace pelk::app::views {

class FolderStateValues : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(pelk::app::views::MainWindowShell* shell READ shell WRITE setShell NOTIFY shellChanged)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY geometryChanged)
  Q_PROPERTY(double trailing READ trailing WRITE setTrailing NOTIFY geometryChanged)
  Q_PROPERTY(double leading READ leading WRITE setLeading NOTIFY geometryChanged)
  Q_PROPERTY(bool transfersListed READ transfersListed WRITE setTransfersListed NOTIFY geometryChanged)
  Q_PROPERTY(pelk::app::views::PreviewService* previews READ previews WRITE setPreviews NOTIFY previewsChanged)
  // Item id (in decimal) to { aspect, duration }.
  Q_PROPERTY(QVariantMap shapes READ shapes NOTIFY shapesChanged)
  Q_PROPERTY(bool held READ held NOTIFY heldChanged)
  // For the gatherings started after it is set; tests lengthen it to hold a layout for answers.
  Q_PROPERTY(int firstLook READ firstLook WRITE setFirstLook NOTIFY firstLookChanged)

  Q_PROPERTY(QString state READ state NOTIFY pageChanged)
  Q_PROPERTY(QString layout READ layout NOTIFY pageChanged)
  Q_PROPERTY(bool unmountedBar READ unmountedBar NOTIFY pageChanged)
  Q_PROPERTY(QString sentence READ sentence NOTIFY pageChanged)
  Q_PROPERTY(QVariantList items READ items NOTIFY pageChanged)
  // The same items shared, not copied: a view that reads them through `at` makes a value only for
  // the rows it draws, where `items` is made whole the first time it is read after a change.
  Q_PROPERTY(pelk::app::views::MWItemsValue shownItems READ shownItems NOTIFY pageChanged)
  Q_PROPERTY(QString listSymbol READ listSymbol NOTIFY pageChanged)
  Q_PROPERTY(QString listingText READ listingText NOTIFY pageChanged)
  // { driveRoot, mounted, title, sentence, wellTitle, wellLine }.
  Q_PROPERTY(QVariantMap empty READ empty NOTIFY pageChanged)
  Q_PROPERTY(QVariantMap stackInsets READ stackInsets NOTIFY pageChanged)

  Q_PROPERTY(QVariantMap stateInsets READ stateInsets NOTIFY geometryChanged)
  Q_PROPERTY(QVariantMap columnsInsets READ columnsInsets NOTIFY geometryChanged)
  Q_PROPERTY(QVariantMap columnInsets READ columnInsets NOTIFY geometryChanged)
  // { usable, mosaic, mosaicRest, mixed, mixedFull, mixedRest, mixedRestFull, mixedBleed, folders }.
  Q_PROPERTY(QVariantMap widths READ widths NOTIFY geometryChanged)

 public:
  explicit FolderStateValues(QObject* parent = nullptr);

  MainWindowShell* shell() const { return shell_; }
  void setShell(MainWindowShell* shell);
  double windowWidth() const { return width_; }
  void setWindowWidth(double width);
  double trailing() const { return trailing_; }
  void setTrailing(double trailing);
  double leading() const { return leading_; }
  void setLeading(double leading);
  bool transfersListed() const { return transfersListed_; }
  void setTransfersListed(bool listed);
  PreviewService* previews() const { return previews_; }
  void setPreviews(PreviewService* previews);
  QVariantMap shapes() const;
  bool held() const;
  int firstLook() const { return firstLook_; }
  void setFirstLook(int milliseconds);

  QString state() const;
  QString layout() const;
  bool unmountedBar() const;
  QString sentence() const;
  QVariantList items() const;
  MWItemsValue shownItems() const { return MWItemsValue(shown_); }
  QString listSymbol() const;
  QString listingText() const;
  QVariantMap empty() const;
  QVariantMap stackInsets() const;
  QVariantMap stateInsets() const;
  QVariantMap columnsInsets() const;
  QVariantMap columnInsets() const;
  QVariantMap widths() const;

  // The window's retry.
  Q_INVOKABLE void retry() const;
  // The window's share with no item: the folder shown.
  Q_INVOKABLE void shareFolder() const;
  // Hands the column browser the page, the window's actions and the shell's open and verbs, now
  // and on every change of the page, until it goes or the page leaves the columns' state.
  Q_INVOKABLE void feedColumns(pelk::app::views::ColumnBrowserModel* columns);

 signals:
  void shellChanged();
  void geometryChanged();
  void pageChanged();
  void previewsChanged();
  void shapesChanged();
  void heldChanged();
  void firstLookChanged();

 private:
  const MWPage& page() const;
  void pageMoved();
  void feed();
  void gather();

  QPointer<MainWindowShell> shell_;
  QPointer<ColumnBrowserModel> columns_;
  QPointer<PreviewService> previews_;
  ShapedFolder shaped_;
  QMetaObject::Connection pageWatch_;
  QMetaObject::Connection offlineWatch_;
  std::shared_ptr<const std::vector<MWItem>> shown_;
  mutable std::optional<QVariantList> items_;
  double width_ = 0;
  double trailing_ = 16;
  double leading_ = 104;
  bool transfersListed_ = false;
  int firstLook_ = int(ShapedFolder::kFirstLook.count());
};

}  // namespace pelk::app::views
