/*
 * Exposes the shell's current page to QML as state, items, insets and widths, and passes the same
 * page on to two helpers: the shape gatherer and the column browser. A page change enters through
 * pageMoved, which replaces the sorted items, signals QML, then runs feed for the columns and
 * gather for the shapes. Most getters compute from the page at the time of the call, so they rely
 * on those signals to be read again. With no shell set, an empty page stands in.
 */
#include "app/views/main-window/shell/folder_state_values.h"

#include <variant>

#include "app/views/main-window/item_verb_set.h"
#include "app/views/main-window/model/folder_state.h"
#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QVariantMap insetsValue(const FolderInsets& insets) {
  return {{"top", insets.top}, {"leading", insets.leading}, {"bottom", insets.bottom}, {"trailing", insets.trailing}};
}

// These names are what QML compares against, so renaming one here means changing the views too.
const char* stateName(FolderState state) {
  switch (state) {
    case FolderState::noDrive: return "noDrive";
    case FolderState::columns: return "columns";
    case FolderState::failed: return "failed";
    case FolderState::listing: return "listing";
    case FolderState::folder: return "folder";
  }
  // Reached only by a value outside the enumerators; the switch has no default, which lets the
  // compiler warn when a state is added.
  return "folder";
}

// One overload for each phase, so a phase added without its sentence fails to compile; phases with
// nothing to say give an empty string.
struct SentenceOf {
  std::string operator()(const MWPhase::Failed& f) const { return f.sentence; }
  std::string operator()(const MWPhase::NoDrive& n) const { return n.sentence; }
  std::string operator()(const MWPhase::Loading&) const { return {}; }
  std::string operator()(const MWPhase::Loaded&) const { return {}; }
};

// Lives as long as the program because page() returns a reference to it.
const MWPage kNoPage{};

}  // namespace

FolderStateValues::FolderStateValues(QObject* parent) : QObject(parent) {
  // The gatherer's progress reaches QML through this object's own signals; held depends on whether
  // the shapes have settled, hence the second connection.
  connect(&shaped_, &ShapedFolder::shapesChanged, this, &FolderStateValues::shapesChanged);
  connect(&shaped_, &ShapedFolder::settledChanged, this, &FolderStateValues::heldChanged);
}

// True while a mosaic or mixed folder still waits for its shapes to settle. Other states and
// layouts are never held.
bool FolderStateValues::held() const {
  const MWLayout shown = views::layout(page());
  return folderState(page()) == FolderState::folder && (shown == MWLayout::mosaic || shown == MWLayout::mixed) &&
         !shaped_.settled(page());
}

void FolderStateValues::setFirstLook(int milliseconds) {
  if (milliseconds == firstLook_) return;
  firstLook_ = milliseconds;
  shaped_.setFirstLook(std::chrono::milliseconds(milliseconds));
  emit firstLookChanged();
}

void FolderStateValues::setPreviews(PreviewService* previews) {
  if (previews == previews_) return;
  previews_ = previews;
  emit previewsChanged();
  // Both helpers were given the old previews, so both are run again.
  feed();
  gather();
}

QVariantMap FolderStateValues::shapes() const {
  // Starts from the shapes that came with the page, then lays the gathered ones over them, a
  // gathered shape winning for the same key: page {a: 1.5} and gathered {a: 1.8, b: 1} give {a:
  // 1.8, b: 1}.
  QVariantMap all = shell_ ? shell_->page().toMap().value("shapes").toMap() : QVariantMap();
  const QVariantMap found = shaped_.shapesValue();
  for (auto it = found.begin(); it != found.end(); ++it) all.insert(it.key(), it.value());
  return all;
}

// Gathers shapes only while a folder is shown; in any other state the gatherer is told to leave
// the folder it had.
void FolderStateValues::gather() {
  if (folderState(page()) == FolderState::folder) {
    shaped_.show(page(), previews_ ? previews_->previews() : MWPreviews::none());
  } else {
    shaped_.leave();
  }
}

void FolderStateValues::setShell(MainWindowShell* shell) {
  if (shell == shell_) return;
  // The old shell's connections go first, or its page changes would keep driving this object after
  // the switch.
  if (pageWatch_) disconnect(pageWatch_);
  shell_ = shell;
  if (offlineWatch_) disconnect(offlineWatch_);
  if (shell_) pageWatch_ = connect(shell_, &MainWindowShell::pageChanged, this, &FolderStateValues::pageMoved);
  if (shell_) offlineWatch_ = connect(shell_, &MainWindowShell::browserOfflineChanged, this, &FolderStateValues::feed);
  emit shellChanged();
  // Run for a null shell as well, so the items and state of the old one are cleared.
  pageMoved();
}

void FolderStateValues::setWindowWidth(double width) {
  if (width == width_) return;
  width_ = width;
  emit geometryChanged();
}

void FolderStateValues::setTrailing(double trailing) {
  if (trailing == trailing_) return;
  trailing_ = trailing;
  emit geometryChanged();
}

void FolderStateValues::setLeading(double leading) {
  if (leading == leading_) return;
  leading_ = leading;
  emit geometryChanged();
}

void FolderStateValues::setTransfersListed(bool listed) {
  if (listed == transfersListed_) return;
  transfersListed_ = listed;
  emit geometryChanged();
}

const MWPage& FolderStateValues::page() const { return shell_ ? shell_->pageValue() : kNoPage; }

void FolderStateValues::pageMoved() {
  // Both the sorted items and the cached QML list are replaced before any signal goes out, since a
  // binding may read them from within the emit.
  shown_ = std::make_shared<const std::vector<MWItem>>(sortedItems(page()));
  items_.reset();
  // The hold first: a presentation of the folder left goes before it would be laid out again
  // with the new folder's items and guesses.
  emit heldChanged();
  emit pageChanged();
  emit shapesChanged();
  feed();
  gather();
}

QVariantList FolderStateValues::items() const {
  // The QML list is built on the first read after a page change and reused until the next, so a
  // page whose items nobody reads is never converted.
  if (!items_) {
    items_.emplace();
    if (shown_) {
      items_->reserve(static_cast<qsizetype>(shown_->size()));
      for (const MWItem& item : *shown_) items_->push_back(QVariant::fromValue(MWItemValue(item)));
    }
  }
  return *items_;
}

QString FolderStateValues::state() const { return QString::fromLatin1(stateName(folderState(page()))); }
QString FolderStateValues::layout() const {
  // The views:: prefix is needed: inside the class, the plain name would find the member instead
  // of the free function.
  const std::string_view raw = rawValue(views::layout(page()));
  return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}
bool FolderStateValues::unmountedBar() const { return showsUnmountedBar(page()); }
QString FolderStateValues::sentence() const { return QString::fromStdString(std::visit(SentenceOf{}, page().phase.state)); }
QString FolderStateValues::listSymbol() const { return text(views::listSymbol(page())); }
QString FolderStateValues::listingText() const { return QString::fromStdString(views::listingText(page())); }

QVariantMap FolderStateValues::empty() const {
  const EmptyFolder e = emptyFolder(page());
  return {{"driveRoot", e.driveRoot},
          {"mounted", e.mounted},
          {"title", QString::fromStdString(e.title)},
          {"sentence", QString::fromStdString(e.sentence)},
          {"wellTitle", QString::fromStdString(e.wellTitle)},
          {"wellLine", QString::fromStdString(e.wellLine)}};
}

QVariantMap FolderStateValues::stackInsets() const { return insetsValue(folderStackInsets(views::layout(page()))); }
QVariantMap FolderStateValues::stateInsets() const { return insetsValue(views::stateInsets(trailing_)); }
QVariantMap FolderStateValues::columnsInsets() const {
  return insetsValue(views::columnsInsets(trailing_, transfersListed_));
}
QVariantMap FolderStateValues::columnInsets() const { return insetsValue(views::columnInsets(leading_)); }

QVariantMap FolderStateValues::widths() const {
  const PresentationWidths w = presentationWidths(width_, trailing_, leading_);
  return {{"usable", w.usable},         {"mosaic", w.mosaic},         {"mosaicRest", w.mosaicRest},
          {"mixed", w.mixed},           {"mixedFull", w.mixedFull},   {"mixedRest", w.mixedRest},
          {"mixedRestFull", w.mixedRestFull}, {"mixedBleed", w.mixedBleed}, {"folders", w.folders}};
}

void FolderStateValues::retry() const {
  // Each link may be absent: no shell, no actions, or an empty retry function all make this do
  // nothing.
  if (shell_ && shell_->actions() && shell_->actions()->actions().retry) shell_->actions()->actions().retry();
}

void FolderStateValues::shareFolder() const {
  // No item is passed, which is how the share action is asked for the folder itself.
  if (shell_ && shell_->actions() && shell_->actions()->actions().share) shell_->actions()->actions().share(std::nullopt);
}

void FolderStateValues::feedColumns(ColumnBrowserModel* columns) {
  // Kept so that later page, preview and offline changes reach the browser; feed lets go of it at
  // once if the page is not in columns.
  columns_ = columns;
  feed();
}

void FolderStateValues::feed() {
  if (!columns_ || !shell_) return;
  // The browser of a state just left goes only with the deferred deletions: fed the page that left
  // it, it copied and sorted that page for nothing (150 ms of the GUI thread for a folder of 70,000
  // items). Entering the state again makes a new browser, which asks to be fed.
  if (folderState(page()) != FolderState::columns) {
    columns_ = nullptr;
    return;
  }
  // When the shell has no actions, the browser keeps those it was last given; the same goes for
  // the verbs below.
  if (shell_->actions()) columns_->setActions(shell_->actions()->actions());
  // The browser keeps this closure, so it holds the shell weakly and opening an item does nothing
  // once the shell is gone.
  QPointer<MainWindowShell> shell(shell_);
  columns_->setOpen([shell](const MWItem& item) {
    if (shell) shell->openItem(MWItemValue(item));
  });
  if (shell_->itemVerbs()) columns_->setVerbs(shell_->itemVerbs()->verbs());
  // The columns warn of cloud-only files, and the preview of a file that cannot open, while the
  // browser is offline.
  columns_->setOffline(shell_->browserOffline());
  // The browser's previews exist only while its folder is under a mount; they are made again with
  // every page, so they are taken before the page the preview's probe reads.
  columns_->setPreviews(previews_ ? previews_->previews() : MWPreviews::none());
  // Last, so the page arrives with the actions, verbs, offline flag and previews already in place.
  columns_->setPage(shell_->pageValue());
}

}  // namespace pelk::app::views
