#pragma once
// ColumnBrowserModel: the column view's state and rules for its QML views. It holds the page the
// window shows, the selection, the column the keyboard works in, the offline flag and the window's
// item verbs, and hands the views what they draw: each shown column (its items in display order
// as a ColumnItems list,
// its body, count line and whether it takes drops, and the row it lights) and the previewed file. Picks, keys,
// opens, drops, retries and reveals become calls on the window's actions (MWActions); until the
// window installs its own, each call is announced by a signal of the same name, which is also how
// the views' tests see them.
//
// What the window hands in (its actions, its open, its verbs) may be handed in again from inside
// one of its own calls: a folder opened from a column moves the window's page, and the page brings
// the model the window's actions afresh. Each call out keeps the closures it runs alive until it
// returns, so a closure never outlives itself. The preview's shape is answered on the previews'
// own threads and taken on this one by a watcher the model owns: an answer that lands while the
// model goes is never delivered to it.
//
// Thread-safety: GUI thread.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/views/columns/column_items.h"
#include "app/views/columns/model/column_navigator.h"
#include "app/views/values/mw_actions.h"
#include "app/models/items/mw_page.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/values/mw_previews.h"
#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

class ColumnBrowserModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Made again only when the page or the offline flag changes, so the views keep their rows while
  // the selection moves; what each column lights is `lits`.
  Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
  // Per shown column, the id of its lit row (crumb i's for a column of the path, else the
  // selection), or undefined.
  Q_PROPERTY(QVariantList lits READ lits NOTIFY changed)
  Q_PROPERTY(QVariant preview READ preview NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  // The row's identity: the shown columns' ids and the preview's, as one text.
  Q_PROPERTY(QString rowKey READ rowKey NOTIFY changed)
  Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY changed)
  Q_PROPERTY(QVariant focusColumn READ focusColumn NOTIFY changed)
  Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY changed)
  Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY changed)
  Q_PROPERTY(bool hasVerbs READ hasVerbs NOTIFY changed)
  // The previewed file's probed shape, { aspect, duration (or undefined) }; undefined until its
  // probe answers, when nothing is previewed, or when the probe knows none.
  Q_PROPERTY(QVariant previewShape READ previewShape NOTIFY previewShapeChanged)

 public:
  explicit ColumnBrowserModel(QObject* parent = nullptr);

  // ---- From the window (C++) ----
  void setPage(MWPage page);
  void setActions(MWActions act);
  // The window's open action for an item; none: the openCalled signal.
  void setOpen(std::function<void(const MWItem&)> open);
  void setVerbs(std::optional<MWItemVerbs> verbs);
  // Shows the main window controller's page, its previews and its offline flag as they change,
  // and routes the column view's calls to it: a folder opens as the trail to it followed by the
  // folder, a crumb or a retry lists again, drops copy into the folder's place under the mount.
  // A browser that goes first takes its calls with it.
  void follow(MainBrowser& browser);
  // Where the preview's shape comes from. The probe runs again whenever the preview's poster key
  // changes (another file, its bytes arriving or leaving, another source); only the answer for
  // the current key is kept, a late one for an earlier key is dropped.
  void setPreviews(MWPreviews previews);
  const std::optional<MWShape>& shape() const { return shape_; }
  const MWPage& page() const { return page_; }
  const ColumnsState& state() const { return state_; }
  // The window's verbs with open and details picking the item in its column first.
  std::optional<MWItemVerbs> verbs() const;

  // A page from { drive, trail: [{id, name}], phase: "loading" | "loaded" | {failed: text},
  // items: [item fields], note, columns: [{id, name, phase, items}], verbs: Boolean } (item fields
  // as MainWindowValues.item takes them; verbs installs ones that announce versions and name files
  // under a stand-in mount), for pictures and tests.
  Q_INVOKABLE void show(const QVariantMap& page);

  // ---- For the views ----
  QVariantList columns() const { return columns_; }
  QVariantList lits() const;
  QVariant preview() const;
  QString note() const { return page_.note ? QString::fromStdString(*page_.note) : QString(); }
  QString rowKey() const;
  QVariant selection() const;
  void setSelection(const QVariant& id);
  QVariant focusColumn() const { return state_.focus ? QVariant(*state_.focus) : QVariant(); }
  bool focused() const { return state_.focused; }
  void setFocused(bool focused);
  bool offline() const { return offline_; }
  void setOffline(bool offline);
  bool hasVerbs() const { return verbs_ != nullptr; }
  QVariant previewShape() const;

  // { index, width, spacer } of the run of last islands kept at the leading edge.
  Q_INVOKABLE QVariantMap leading(double viewport, bool compact) const;
  Q_INVOKABLE void pick(const pelk::app::views::MWItemValue& item, int column);
  // Pick, then the window's open.
  Q_INVOKABLE void open(const pelk::app::views::MWItemValue& item, int column);
  // Qt key codes Up, Down, Left, Right, Return and Enter; true when handled.
  Q_INVOKABLE bool press(int key);
  // Only local files are passed on, in a later turn of the loop; nothing when none is, or the
  // column takes no drops.
  Q_INVOKABLE void drop(int column, const QList<QUrl>& urls);
  // Files dropped on a folder's row: into that folder, through the window's verbs when it has them.
  Q_INVOKABLE void dropInto(const pelk::app::views::MWItemValue& folder, const QList<QUrl>& urls);
  Q_INVOKABLE void retry();
  Q_INVOKABLE void openPreview();
  Q_INVOKABLE void revealPreview();
  Q_INVOKABLE void versions(const pelk::app::views::MWItemValue& item);
  // The file URL a drag of the item carries; empty without verbs or for a file another device is
  // still uploading.
  Q_INVOKABLE QUrl dragURL(const pelk::app::views::MWItemValue& item) const;

 signals:
  void changed();
  void columnsChanged();
  // Every pick gives the browser the keyboard: the view moves the focus to its key catcher.
  void focusWanted();
  void previewShapeChanged();
  void openFolderCalled(const pelk::app::views::MWItemValue& item);
  void openCrumbCalled(int crumb);
  void copyInCalled(const QStringList& paths, const QVariant& folder);
  void retryCalled();
  void revealCalled(const pelk::app::views::MWItemValue& item);
  void openCalled(const pelk::app::views::MWItemValue& item);
  void versionsCalled(const pelk::app::views::MWItemValue& item);

 private:
  MWActions announcing();
  void runOpen(const MWItem& item);
  void probeShape();
  void remakeColumns();
  void deliver(FilePaths paths, std::function<void(const FilePaths&)> copy);

  MWPage page_;
  QVariantList columns_;
  std::vector<QPointer<ColumnItems>> lists_;  // the columns' item lists, children of this model
  ColumnsState state_;
  bool offline_ = false;
  // Shared with the calls running them, which keep them alive when new ones are handed in.
  std::shared_ptr<const MWActions> act_;
  std::shared_ptr<const std::function<void(const MWItem&)>> open_;
  std::shared_ptr<const MWItemVerbs> verbs_;
  MWPreviews previews_ = MWPreviews::none();
  std::optional<std::string> shapeKey_;  // the poster key the kept or awaited shape belongs to
  std::optional<MWShape> shape_;
};

}  // namespace pelk::app::views
