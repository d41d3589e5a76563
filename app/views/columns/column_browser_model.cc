/*
 * Keeps the page, selection and focus behind the column view and turns them into values QML can
 * read. The list of columns is rebuilt when the page or the offline state changes, while the lit
 * rows, the preview and the row key are worked out on each read. Clicks and keys go through
 * views::pick and views::press, which change the state in place; the methods here compare it with
 * a copy taken before and emit `changed` if it differs. What the user asks for leaves through a
 * replaceable set of actions, which emit signals at first and drive a MainBrowser after follow().
 * `changed` also starts the search for the preview's shape, whose answer comes later and is
 * dropped if the preview has moved on.
 */
#include "app/views/columns/column_browser_model.h"

#include "app/spine/futures/when_answered.h"
#include <QPointer>

#include "app/views/columns/column_items.h"
#include "app/views/columns/model/column_island_rules.h"
#include "app/views/values/dropped_files.h"
#include "app/views/main-window/item_verb_set.h"
#include "app/views/columns/model/column_order.h"
#include "app/views/columns/model/column_row.h"
#include "app/views/values/shown_name.h"
#include "platform/paths.h"

namespace pelk::app::views {
namespace {

// Takes a map with `failed` or `noDrive`, where `failed` wins if both are there, or the text
// "loaded". Anything else leaves the phase in its default state.
MWPhase phaseFrom(const QVariant& v) {
  MWPhase phase;
  if (v.typeId() == QMetaType::QVariantMap) {
    const QVariantMap m = v.toMap();
    if (m.contains("failed")) phase.state = MWPhase::Failed{m.value("failed").toString().toStdString()};
    else if (m.contains("noDrive")) phase.state = MWPhase::NoDrive{m.value("noDrive").toString().toStdString()};
    return phase;
  }
  if (v.toString() == "loaded") phase.state = MWPhase::Loaded{};
  return phase;
}

// A missing or non-list value reads as an empty list and so gives no items.
std::vector<MWItem> itemsFrom(const QVariant& v) {
  MainWindowValues values;
  std::vector<MWItem> items;
  for (const QVariant& f : v.toList()) items.push_back(values.item(f.toMap()).value());
  return items;
}

// These names reach QML as each column's `body`, so renaming one means changing the views too. The
// switch has no default, which lets the compiler warn about an added enumerator, and the last
// return serves values outside the enum.
QString bodyName(ColumnBody body) {
  switch (body) {
    case ColumnBody::rows: return "rows";
    case ColumnBody::noAccess: return "noAccess";
    case ColumnBody::failure: return "failure";
    case ColumnBody::listing: return "listing";
    case ColumnBody::empty: return "empty";
  }
  return "empty";
}

}  // namespace

ColumnBrowserModel::ColumnBrowserModel(QObject* parent)
    : QObject(parent), act_(std::make_shared<const MWActions>(announcing())) {
  // setPage() ignores a page equal to the current one, so without this call a model given an empty
  // page would have no columns.
  remakeColumns();
  // probeShape() emits previewShapeChanged and not `changed`, so this connection cannot loop.
  connect(this, &ColumnBrowserModel::changed, this, &ColumnBrowserModel::probeShape);
}

void ColumnBrowserModel::setPreviews(MWPreviews previews) {
  previews_ = std::move(previews);
  // Forgetting the key makes probeShape() ask again for the same file, since the answer may differ
  // with the new previews. The old shape stays until then.
  shapeKey_.reset();
  probeShape();
}

void ColumnBrowserModel::probeShape() {
  const std::optional<MWItem> item = previewItem(page_, state_.selection);
  if (!item) {
    // Clearing the key also turns away a late answer, because its captured key no longer equals
    // shapeKey_.
    shapeKey_.reset();
    if (shape_) {
      shape_.reset();
      emit previewShapeChanged();
    }
    return;
  }
  const std::string key = posterKey(*item, previews_.source);
  // `changed` is emitted for focus and other matters too, so most calls may find the same file.
  // The key keeps them from asking for its shape again.
  if (key == shapeKey_) return;
  shapeKey_ = key;
  // The shape kept so far stays until this file's answer comes: the island keeps its look while
  // the selection moves from file to file.
  if (!previews_.shape) return;
  const auto taken = [this, key](const QFuture<std::optional<MWShape>>& done) {
    // Suppose file A is asked about and the selection moves to B before the answer. A's answer
    // then carries A's key while shapeKey_ holds B's, and it is dropped. The other two tests are
    // there because result() can be read only from a future that has one.
    if (key != shapeKey_ || done.isCanceled() || done.resultCount() == 0) return;
    const std::optional<MWShape> shape = done.result();
    if (shape == shape_) return;
    shape_ = shape;
    emit previewShapeChanged();
  };
  whenAnswered(this, previews_.shape(*item), taken);
}

QVariant ColumnBrowserModel::previewShape() const {
  // No shape gives an invalid value, which QML sees as undefined. With a shape, `duration` is
  // present even when unknown, and is then invalid itself.
  if (!shape_) return {};
  return QVariantMap{{"aspect", shape_->aspect},
                     {"duration", shape_->duration ? QVariant(*shape_->duration) : QVariant()}};
}

// The actions are held through shared pointers and can be in use while the model goes away, so
// each one checks a QPointer and does nothing once the model is gone.
MWActions ColumnBrowserModel::announcing() {
  QPointer<ColumnBrowserModel> self(this);
  MWActions act;
  act.openFolder = [self](const MWItem& i) { if (self) emit self->openFolderCalled(MWItemValue(i)); };
  act.openCrumb = [self](int n) { if (self) emit self->openCrumbCalled(n); };
  // With no folder given, the signal carries an invalid value in its place.
  act.copyIn = [self](const FilePaths& paths, const std::optional<MWItem>& folder) {
    if (!self) return;
    QStringList list;
    for (const std::string& p : paths) list.push_back(QString::fromStdString(p));
    emit self->copyInCalled(list, folder ? QVariant::fromValue(MWItemValue(*folder)) : QVariant());
  };
  act.retry = [self] { if (self) emit self->retryCalled(); };
  act.reveal = [self](const std::optional<MWItem>& i) {
    if (self && i) emit self->revealCalled(MWItemValue(*i));
  };
  return act;
}

// Replaces the model's actions with ones that drive the browser, then copies its state over at
// each signal. The browser is not owned: the actions hold a QPointer to it and fall silent when it
// is destroyed.
void ColumnBrowserModel::follow(MainBrowser& browser) {
  QPointer<MainBrowser> b(&browser);
  MWActions act;
  act.openFolder = [b](const MWItem& folder) {
    if (!b || !folder.isFolder) return;
    std::vector<MWCrumb> trail = crumbs(folder.id, b->page());
    trail.push_back({folder.id, folder.name});
    b->setTrail(std::move(trail));
    // Tested again because setTrail() may run listeners, and one of them could destroy the
    // browser.
    if (b) b->relist(false);
  };
  act.openCrumb = [b](int n) {
    if (b) b->openCrumb(n);
  };
  act.retry = [b] {
    if (b) b->relist(false);
  };
  act.copyIn = [b](const FilePaths& paths, const std::optional<MWItem>& folder) {
    if (!b) return;
    // A drop on a folder goes to that folder's path, and a drop on empty space goes to the folder
    // being shown. If the path or the mount root is unknown, nothing is copied.
    const std::optional<std::string> destination = folder ? b->path(folder) : b->folderPath();
    if (!destination || !b->mountRoot()) return;
    CopyInTarget target;
    target.destination = *destination;
    target.driveRoot = *b->mountRoot();
    target.folderName = folder ? folder->name : title(b->page());
    target.driveName = b->page().drive ? b->page().drive->name : std::string();
    b->copyIn(paths, target);
  };
  setActions(std::move(act));
  // The page goes last, so the `changed` it emits probes the new preview with the new previews and
  // offline state already in place.
  const auto update = [this, b] {
    if (!b) return;
    setPreviews(b->previews());
    setOffline(!b->online());
    setPage(b->page());
  };
  connect(&browser, &MainBrowser::pageChanged, this, update);
  connect(&browser, &MainBrowser::onlineChanged, this, update);
  // Called once by hand, so the model is filled without waiting for the browser's next signal.
  update();
}

void ColumnBrowserModel::setPage(MWPage page) {
  if (page == page_) return;
  page_ = std::move(page);
  // The columns are remade before `changed` goes out, so its listeners find columns that match the
  // page.
  remakeColumns();
  emit changed();
}

// Puts a new object in place and leaves the old one untouched. A call still running from the old
// set holds its own shared pointer, so its function stays alive to the end.
void ColumnBrowserModel::setActions(MWActions act) { act_ = std::make_shared<const MWActions>(std::move(act)); }

void ColumnBrowserModel::setOpen(std::function<void(const MWItem&)> open) {
  // An empty function is stored as null, which makes runOpen() emit openCalled.
  open_ = open ? std::make_shared<const std::function<void(const MWItem&)>>(std::move(open)) : nullptr;
}

void ColumnBrowserModel::setVerbs(std::optional<MWItemVerbs> verbs) {
  verbs_ = verbs ? std::make_shared<const MWItemVerbs>(std::move(*verbs)) : nullptr;
  emit changed();
}

std::optional<MWItemVerbs> ColumnBrowserModel::verbs() const {
  if (!verbs_) return std::nullopt;
  // The cast is needed because the callback picks a row, which changes the model, while this
  // getter is const.
  QPointer<ColumnBrowserModel> self(const_cast<ColumnBrowserModel*>(this));
  return wrapVerbs(*verbs_, [self](const MWItem& item) {
    if (!self) return;
    // The item is picked in whichever column holds it at that moment. If the page has moved on and
    // no column does, the selection stays as it is.
    if (const std::optional<int> c = columnHolding(self->page_, item.id)) self->pick(MWItemValue(item), *c);
  });
}

// Builds a page from plain QML values. A missing `phase` counts as loaded and missing lists as
// empty, so a caller need name only what matters to it.
void ColumnBrowserModel::show(const QVariantMap& p) {
  MWPage page;
  if (p.contains("drive")) page.drive = MWDrive{"drive", p.value("drive").toString().toStdString()};
  for (const QVariant& c : p.value("trail").toList()) {
    const QVariantMap m = c.toMap();
    page.trail.push_back({m.value("id").toULongLong(), m.value("name").toString().toStdString()});
  }
  page.phase = phaseFrom(p.value("phase", "loaded"));
  page.items = itemsFrom(p.value("items"));
  if (p.contains("note")) page.note = p.value("note").toString().toStdString();
  for (const QVariant& c : p.value("columns").toList()) {
    const QVariantMap m = c.toMap();
    page.columns.push_back({m.value("id").toULongLong(), m.value("name").toString().toStdString(),
                            phaseFrom(m.value("phase", "loaded")), itemsFrom(m.value("items"))});
  }
  if (p.value("verbs").toBool()) {
    QPointer<ColumnBrowserModel> self(this);
    MWItemVerbs verbs;
    verbs.versions = [self](const MWItem& i) { if (self) emit self->versionsCalled(MWItemValue(i)); };
    verbs.fileURL = [](const MWItem& i) {
      // The trail plays no part: with a mount root of /mnt, an item named a.txt gives
      // /mnt/drive/a.txt whichever folder is shown.
      return std::optional<std::string>(platform::mount_root() + "/drive/" + i.name);
    };
    verbs_ = std::make_shared<const MWItemVerbs>(std::move(verbs));
  } else {
    verbs_.reset();
  }
  setPage(std::move(page));
  // setPage() says nothing when the page is the same, yet the verbs may have changed. Listeners
  // may therefore hear `changed` twice for one call.
  emit changed();
}

// The last column shows the page itself and the ones before it come from page_.columns. With three
// shown, 0 and 1 take their name and phase from there, and 2 takes the page's title and phase.
void ColumnBrowserModel::remakeColumns() {
  const size_t shown = shownColumnCount(page_);
  QVariantList out;
  std::vector<QPointer<ColumnItems>> lists;
  const std::string current = title(page_);
  for (size_t i = 0; i < shown; ++i) {
    const int index = static_cast<int>(i);
    const bool last = i + 1 == shown;
    const std::vector<MWItem>& listed = shownColumnItems(page_, i);
    // The column's own values, its items aside (they go to the list once, in display order).
    const MWColumn column{shownColumnID(page_, i), last ? current : page_.columns[i].name,
                          last ? page_.phase : page_.columns[i].phase, {}};
    auto* items = new ColumnItems(displayOrder(listed), this);
    lists.push_back(items);
    const auto* failed = std::get_if<MWPhase::Failed>(&column.phase.state);
    // `column` was made without its items, so columnBody() would take a full column for an empty
    // one. A list with items is therefore settled here first.
    const ColumnBody body = listed.empty() ? columnBody(column) : ColumnBody::rows;
    // The id goes out as decimal text here, while lits() and selection() give numbers.
    out.push_back(QVariantMap{
        {"index", index},
        {"id", QString::number(column.id)},
        {"name", QString::fromStdString(column.name)},
        {"shownName", QString::fromStdString(shownName(column.name))},
        {"items", QVariant::fromValue<QObject*>(items)},
        {"body", bodyName(body)},
        {"message", failed ? QString::fromStdString(failed->sentence) : QString()},
        {"countText", QString::fromStdString(itemCountText(listed.size()))},
        {"last", last},
        {"droppable", dropTarget(page_, index).has_value()},
        {"offlineNotice", showsOfflineNotice(listed, offline_)},
    });
  }
  columns_ = std::move(out);
  // The views may still hold the old lists until they take the new ones.
  for (const QPointer<ColumnItems>& old : lists_)
    if (old) old->deleteLater();
  lists_ = std::move(lists);
  emit columnsChanged();
}

// Each column has an entry, invalid where no row is lit, so a position in this list is the
// column's index.
QVariantList ColumnBrowserModel::lits() const {
  QVariantList out;
  const size_t shown = page_.columns.size() + 1;
  for (size_t i = 0; i < shown; ++i) {
    const std::optional<uint64_t> lit = litID(page_, static_cast<int>(i), state_.selection);
    out.push_back(lit ? QVariant(static_cast<double>(*lit)) : QVariant());
  }
  return out;
}

QVariant ColumnBrowserModel::preview() const {
  const std::optional<MWItem> item = previewItem(page_, state_.selection);
  return item ? QVariant::fromValue(MWItemValue(*item)) : QVariant();
}

QString ColumnBrowserModel::rowKey() const {
  QString key;
  // The space after each id keeps different rows apart: ids 1 and 23 give "1 23 " and ids 12 and 3
  // give "12 3 ", which would both be "123" without it.
  for (uint64_t id : rowIDs(page_, state_.selection)) key += QString::number(id) + ' ';
  return key;
}

QVariant ColumnBrowserModel::selection() const {
  return state_.selection ? QVariant(static_cast<double>(*state_.selection)) : QVariant();
}

void ColumnBrowserModel::setSelection(const QVariant& id) {
  std::optional<uint64_t> next;
  // Both undefined and null from QML clear the selection.
  if (id.isValid() && !id.isNull()) next = id.toULongLong();
  if (next == state_.selection) return;
  state_.selection = next;
  emit changed();
}

void ColumnBrowserModel::setFocused(bool focused) {
  if (focused == state_.focused) return;
  state_.focused = focused;
  emit changed();
}

void ColumnBrowserModel::setOffline(bool offline) {
  if (offline == offline_) return;
  offline_ = offline;
  // The offline notice is stored in each column's map, so the maps must be built again.
  remakeColumns();
  emit changed();
}

QVariantMap ColumnBrowserModel::leading(double viewport, bool compact) const {
  const LeadingGroup group = leadingGroup(rowIDs(page_, state_.selection), compact, viewport);
  return {{"index", static_cast<int>(group.index)}, {"width", group.width}, {"spacer", group.spacer}};
}

// The local pointer keeps the actions alive even if one of them calls setActions() while it runs.
// Focus is asked for even when nothing changed, so a click on the row already selected still
// brings the focus back.
void ColumnBrowserModel::pick(const MWItemValue& item, int column) {
  const ColumnsState before = state_;
  const std::shared_ptr<const MWActions> act = act_;
  views::pick(page_, state_, *act, item.value(), column);
  if (!(state_ == before)) emit changed();
  emit focusWanted();
}

void ColumnBrowserModel::runOpen(const MWItem& item) {
  if (const auto open = open_) (*open)(item);
  else emit openCalled(MWItemValue(item));
}

void ColumnBrowserModel::open(const MWItemValue& item, int column) {
  // Picking comes first, so the item is already selected when the opener runs.
  pick(item, column);
  runOpen(item.value());
}

bool ColumnBrowserModel::press(int key) {
  ColumnKey k;
  switch (key) {
    case Qt::Key_Up: k = ColumnKey::up; break;
    case Qt::Key_Down: k = ColumnKey::down; break;
    case Qt::Key_Left: k = ColumnKey::left; break;
    case Qt::Key_Right: k = ColumnKey::right; break;
    case Qt::Key_Home: k = ColumnKey::first; break;
    case Qt::Key_End: k = ColumnKey::last; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = ColumnKey::enter; break;
    // Other keys leave the state alone, and false tells the caller that the key was not used.
    default: return false;
  }
  const ColumnsState before = state_;
  const std::shared_ptr<const MWActions> act = act_;
  const bool handled = views::press(page_, state_, *act, [this](const MWItem& i) { runOpen(i); }, k);
  if (!(state_ == before)) emit changed();
  // Unlike pick(), a key asks for focus only when it took the state from unfocused to focused.
  if (state_.focused && !before.focused) emit focusWanted();
  return handled;
}

void ColumnBrowserModel::drop(int column, const QList<QUrl>& urls) {
  const std::optional<ColumnDrop> target = dropTarget(page_, column);
  if (!target || !act_->copyIn) return;
  // The folder is fixed at the moment of the drop, but the actions are read again at delivery, as
  // they may have been replaced in between.
  deliver(localFilePaths(urls), [this, folder = target->folder](const FilePaths& paths) {
    if (const std::shared_ptr<const MWActions> act = act_; act->copyIn) act->copyIn(paths, folder);
  });
}

void ColumnBrowserModel::dropInto(const MWItemValue& folder, const QList<QUrl>& urls) {
  if (!folder.value().isFolder) return;
  deliver(localFilePaths(urls), [this, item = folder.value()](const FilePaths& paths) {
    const std::shared_ptr<const MWItemVerbs> verbs = verbs_;
    const std::shared_ptr<const MWActions> act = act_;
    // The verbs' own copyIn goes first, and the general action serves when there is none.
    if (verbs && verbs->copyIn) verbs->copyIn(paths, item);
    else if (act->copyIn) act->copyIn(paths, item);
  });
}

void ColumnBrowserModel::deliver(FilePaths paths, std::function<void(const FilePaths&)> copy) {
  // The drop is accepted at once; its files go on afterwards, as a later turn of the loop.
  if (paths.empty()) return;
  // With `this` as the context, Qt discards the queued call if the model is destroyed first, so
  // the model captured by the callers' lambdas is still alive when they run.
  QMetaObject::invokeMethod(this, [paths = std::move(paths), copy = std::move(copy)] { copy(paths); },
                            Qt::QueuedConnection);
}

void ColumnBrowserModel::retry() {
  if (const std::shared_ptr<const MWActions> act = act_; act->retry) act->retry();
}

void ColumnBrowserModel::openPreview() {
  if (const std::optional<MWItem> item = previewItem(page_, state_.selection)) runOpen(*item);
}

void ColumnBrowserModel::revealPreview() {
  const std::shared_ptr<const MWActions> act = act_;
  if (const std::optional<MWItem> item = previewItem(page_, state_.selection); item && act->reveal) act->reveal(item);
}

void ColumnBrowserModel::versions(const MWItemValue& item) {
  if (const std::shared_ptr<const MWItemVerbs> verbs = verbs_; verbs && verbs->versions) verbs->versions(item.value());
}

QUrl ColumnBrowserModel::dragURL(const MWItemValue& item) const {
  // Without verbs there is no address to drag, and the empty QUrl says so.
  return verbs_ ? ItemVerbSet::dragURLFor(*verbs_, item.value()) : QUrl();
}

}  // namespace pelk::app::views
