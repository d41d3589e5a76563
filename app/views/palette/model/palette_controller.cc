/*
 * Drives the search palette: it keeps the query, the selected row, the content shown and the
 * shortcut, and signals their changes. Typing goes from setQuery to reactToQuery, which waits a
 * moment, then search asks the drives in the background and applyResults replaces the content; an
 * empty query shows recent places instead. Opening a row checks the path, or mounts the drive
 * first, and then hides the palette or leaves a note. Work that finishes later holds a QPointer
 * and, for searches and the exit fallback, a cancel token, so a late result for an old state is
 * dropped.
 */
#include "app/views/palette/model/palette_controller.h"

#include <QPointer>
#include <QVariantMap>
#include <filesystem>

#include "app/spine/mounting/background.h"
#include "app/spine/tokens/safeguards.h"
#include "app/models/recent_place.h"
#include "app/models/reveal_in_finder.h"

namespace pelk::app::views {

namespace {

// A blank text gives an empty one; for "  ab " the first and last kept positions are 2 and 3, so
// the length is 3 - 2 + 1 = 2.
std::string trimmed(const std::string& text) {
  const char* space = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string lastComponent(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

const char* kInvite = "Type a name to search every drive on this device. Folders you open land here.";
const char* kOffline = "You\u2019re offline. Files on this device open. Files in the cloud need internet.";

}  // namespace

PaletteController::PaletteController() : PaletteController(PaletteServices{}) {}

PaletteController::PaletteController(PaletteServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), log_(desktop::appLogger("palette")) {
  if (!services_.clock) services_.clock = mounting::MountClock::live();
  if (services_.defaults) hotkey_ = PaletteHotkey::load(*services_.defaults);
  if (services_.keys) {
    // The keys object is shared and may outlive this controller, so the callback checks the
    // pointer before using it.
    QPointer<PaletteController> self(this);
    services_.keys->pressed = [self] {
      if (self) self->toggle();
    };
  }
}

namespace {
const char* kNoShortcuts = "Global shortcuts aren\u2019t available on this desktop, so search opens from the top bar only.";
}

std::string PaletteController::searchHelp() const {
  if (!services_.keys || !services_.keys->available()) return kNoShortcuts;
  return PaletteHotkey::searchHelp(registered_, hotkey_);
}

// A failure leaves hotkey_ as it was, so the message and a later attempt still name the same
// combination.
void PaletteController::registerHotkey() {
  if (!services_.keys || !services_.keys->available()) {
    registered_ = false;
    hotkey_problem_ = kNoShortcuts;
    log_.log("palette shortcut %{public}s not registered: no global shortcuts", PaletteHotkey::text(hotkey_));
    return emit hotkeyChanged();
  }
  registered_ = services_.keys->grab(hotkey_);
  if (registered_) log_.log("palette shortcut %{public}s held", PaletteHotkey::text(hotkey_));
  if (!registered_) {
    const std::string text = PaletteHotkey::text(hotkey_);
    hotkey_problem_ = text + " is taken by another app, so search opens from the top bar only. Choose another shortcut.";
    log_.error("palette shortcut %{public}s not registered: taken", text);
  }
  emit hotkeyChanged();
}

// The modifier check comes before the grab because a grab gives up the held shortcut: Shift alone
// is turned down with the old one untouched. The new choice is saved and stored in hotkey_ only
// once it is held, which is why hotkey_ can still bring the old one back after a failure.
void PaletteController::changeHotkey(uint32_t keyCode, uint64_t modifiers, const std::string& key) {
  modifiers &= PaletteHotkey::kKept;
  if (!(modifiers & PaletteHotkey::kNeeded)) {
    hotkey_problem_ = "Add Ctrl, Alt or Super so the shortcut doesn\u2019t swallow typing.";
    return emit hotkeyChanged();
  }
  if (!services_.keys || !services_.keys->available()) {
    hotkey_problem_ = kNoShortcuts;
    return emit hotkeyChanged();
  }
  const PaletteHotkey chosen{keyCode, modifiers, key};
  if (services_.keys->grab(chosen)) {
    if (services_.defaults) PaletteHotkey::save(*services_.defaults, chosen);
    hotkey_ = chosen;
    registered_ = true;
    hotkey_problem_.reset();
    return emit hotkeyChanged();
  }
  const std::string text = PaletteHotkey::text(chosen);
  hotkey_problem_ = text + " is taken by another app. Try another.";
  log_.error("palette shortcut %{public}s not registered: taken", text);
  // The failed grab let go of the old shortcut: it is held again.
  registered_ = services_.keys->grab(hotkey_);
  emit hotkeyChanged();
}

// While recording, the held shortcut has to be free, or pressing it would toggle the palette
// instead of reaching the recorder. registered_ is left alone so stopRecording can tell whether
// anything changed.
void PaletteController::startRecording() {
  if (services_.keys) services_.keys->release();
}

void PaletteController::stopRecording() {
  const bool was = registered_;
  registered_ = services_.keys && services_.keys->available() && services_.keys->grab(hotkey_);
  if (was != registered_) emit hotkeyChanged();
}

// True ends the recording; false means the key makes no shortcut yet and recording goes on with
// the grab released.
bool PaletteController::recordKey(int keyCode, int qtKey, int qtModifiers) {
  if (qtKey == Qt::Key_Escape) {
    stopRecording();
    return true;
  }
  const auto pressed = PaletteHotkey::recorded(static_cast<uint32_t>(keyCode), qtKey, qtModifiers);
  if (!pressed) return false;
  // The old shortcut is taken back before the new one is tried, since changeHotkey can return
  // without grabbing anything.
  stopRecording();
  changeHotkey(pressed->keyCode, pressed->modifiers, pressed->key);
  return true;
}

PaletteController::~PaletteController() {
  cancelSearch();
  if (exit_fallback_) exit_fallback_->cancel();
}

void PaletteController::setQuery(std::string query) {
  if (query == query_) return;
  query_ = std::move(query);
  emit queryChanged();
  reactToQuery();
}

void PaletteController::setSelection(int selection) {
  if (selection == selection_) return;
  selection_ = selection;
  emit selectionChanged();
}

void PaletteController::setContent(PaletteContent content) {
  if (content == content_) return;
  content_ = std::move(content);
  emit contentChanged();
}

void PaletteController::setNote(std::string note) {
  PaletteContent c = content_;
  c.note = std::move(note);
  setContent(std::move(c));
}

void PaletteController::setPresented(bool on) {
  if (on == presented_) return;
  presented_ = on;
  emit presentedChanged();
}

void PaletteController::cancelSearch() {
  if (!task_) return;
  task_->cancel();
  task_.reset();
}

// Sets the selection and content outright as well, because setQuery does nothing when the query
// was already empty and the recents would then be stale.
void PaletteController::show() {
  if (exit_fallback_) exit_fallback_->cancel();
  setQuery("");
  setSelection(0);
  setContent(loadRecents());
  if (!panel_ && services_.makePanel) panel_ = services_.makePanel(*this);
  if (panel_) {
    panel_->place();
    panel_->present();
  }
  log_.debug("palette shown%{public}s", std::string(panel_ ? "" : " without a window"));
  setPresented(true);
}

// Marks the palette as gone at once, but leaves ordering the panel out to exited, so the exit
// animation has something to play on.
void PaletteController::hide() {
  if (!presented_ || (services_.makePanel && (!panel_ || !panel_->visible()))) return;
  cancelSearch();
  if (panel_) panel_->passClicks();
  setPresented(false);
  // The view's exit animation calls `exited`; should it not, the fallback does.
  exit_fallback_ = mounting::newCancelToken();
  QPointer<PaletteController> self(this);
  // The token is captured by value: show cancels it, and a palette reopened within the wait is not
  // closed by the earlier hide.
  services_.clock->sleep(this, kExitFallbackMs, exit_fallback_, [self, token = exit_fallback_] {
    if (self && !token->cancelled()) self->exited();
  });
}

void PaletteController::toggle() {
  // With a panel, one presented but no longer visible is shown again rather than hidden; without
  // one, presented_ alone decides.
  const bool visible = services_.makePanel ? panel_ && panel_->visible() : true;
  if (presented_ && visible) return hide();
  show();
}

void PaletteController::exited() {
  // The animation can end after the palette was reopened, and the panel must then stay.
  if (presented_) return;
  if (exit_fallback_) exit_fallback_->cancel();
  if (panel_) panel_->orderOut();
}

// A change cancels the search before it, so typing "abc" with less than kWaitMs between letters
// asks the drives once, for "abc". The old rows stay, marked as searching, until results replace
// them.
void PaletteController::reactToQuery() {
  cancelSearch();
  setSelection(0);
  const std::string text = trimmed(query_);
  if (text.empty()) return setContent(loadRecents());
  PaletteContent c = content_;
  c.searching = true;
  setContent(std::move(c));
  // Drives and note are read now and carried by value, so the search works on the drives as they
  // stood when the text changed.
  auto drives = snapshot();
  auto offline = offlineNote();
  task_ = mounting::newCancelToken();
  QPointer<PaletteController> self(this);
  services_.clock->sleep(this, kWaitMs, task_,
                         [self, cancel = task_, drives = std::move(drives), text, offline]() mutable {
                           if (!self || cancel->cancelled()) return;
                           self->search(std::move(drives), std::move(text), std::move(offline), cancel);
                         });
}

void PaletteController::search(std::vector<PaletteDrive> drives, std::string query, std::optional<std::string> offline,
                               mounting::CancelToken cancel) {
  // One slot for each drive keeps the sections in drive order however the answers arrive: if the
  // second of three comes last, left goes 3, 2, 1, 0 and only then are slots 0, 1 and 2 read.
  struct Gathered {
    std::vector<std::optional<PaletteSection>> sections;
    size_t left = 0;
  };
  auto gathered = std::make_shared<Gathered>();
  gathered->sections.resize(drives.size());
  gathered->left = drives.size();
  QPointer<PaletteController> self(this);
  auto finish = [self, gathered, cancel, offline] {
    // Cancelling does not stop background requests already running; their answers are dropped
    // here.
    if (!self || cancel->cancelled()) return;
    std::vector<PaletteSection> sections;
    for (auto& s : gathered->sections)
      if (s) sections.push_back(std::move(*s));
    self->applyResults(std::move(sections), offline);
  };
  // With no drives no answer would ever bring left to 0, so the empty result is applied directly.
  if (drives.empty()) return finish();
  for (size_t i = 0; i < drives.size(); ++i) {
    std::shared_ptr<const DaemonRequesting> client;
    // Without a container there is no socket to ask: that drive has no section, silently.
    if (services_.container && services_.clientOn)
      client = services_.clientOn(*services_.container + "/" + drives[i].socketName);
    mounting::inBackground<std::optional<PaletteSection>>(
        this,
        [client, drive = drives[i], query, offline = offline.has_value(), log = log_]() -> std::optional<PaletteSection> {
          if (!client) return std::nullopt;
          return paletteSearch(query, drive, *client, offline, log);
        },
        [gathered, i, finish](std::optional<PaletteSection> section) {
          gathered->sections[i] = std::move(section);
          if (--gathered->left == 0) finish();
        });
  }
}

void PaletteController::applyResults(std::vector<PaletteSection> sections, std::optional<std::string> offline) {
  task_.reset();
  // Done before `nothing` is worked out: drives that answered with no items count as having found
  // nothing.
  std::erase_if(sections, [](const PaletteSection& s) { return s.items.empty(); });
  PaletteContent c;
  c.nothing = sections.empty();
  c.sections = std::move(sections);
  c.note = std::move(offline);
  setContent(std::move(c));
}

std::vector<std::pair<std::string, std::string>> PaletteController::mountedDrives() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!services_.mounts) return out;
  for (mounting::DriveMount* m : services_.mounts())
    if (const auto& path = m->smb().mountPath()) out.emplace_back(m->name(), *path);
  return out;
}

// Unlike mountedDrives this keeps drives without a mount path, which can still be searched and are
// mounted when a hit is opened.
std::vector<PaletteDrive> PaletteController::snapshot() const {
  std::vector<PaletteDrive> out;
  if (!services_.mounts) return out;
  for (mounting::DriveMount* m : services_.mounts()) out.push_back({m->name(), m->socketName(), m->smb().mountPath()});
  return out;
}

std::optional<std::string> PaletteController::offlineNote() const {
  // One unreachable drive is enough for the note.
  if (!services_.mounts) return std::nullopt;
  for (mounting::DriveMount* m : services_.mounts())
    if (m->reach() && m->reach()->state == Reach::State::unreachable) return kOffline;
  return std::nullopt;
}

PaletteContent PaletteController::loadRecents() const {
  const auto roots = mountedDrives();
  std::vector<std::string> paths;
  for (const auto& [name, path] : roots) paths.push_back(path);
  const auto places = RecentPlace::insideMounts(RecentPlace::load(services_.recentsFile), paths);
  PaletteSection folders{"Recent folders", {}};
  PaletteSection files{"Recent files", {}};
  for (const RecentPlace& place : places) {
    PaletteSection& into = place.isFolder ? folders : files;
    // Skips rather than stops, as the other list may still have room.
    if (into.items.size() >= kRecentsEach) continue;
    PaletteItem item;
    item.id = place.path;
    item.path = place.path;
    item.name = lastComponent(place.path);
    const std::string parent = std::filesystem::path(place.path).parent_path().string();
    // A drive's top folder is the mount root's folder named by the drive's id, which means nothing
    // to the person: the place there is described as lying in the drive, by its name.
    std::string folder = lastComponent(parent);
    // The slash in the comparison matters: with the root "/mnt/a", a place under "/mnt/ab" must
    // not be taken for that drive's.
    for (const auto& [name, root] : roots)
      if (place.path.starts_with(root + "/")) {
        item.drive = name;
        if (parent == root) folder = name;
        break;
      }
    item.detail = item.drive + ", " + folder;
    item.isFolder = place.isFolder;
    into.items.push_back(std::move(item));
  }
  PaletteContent c;
  if (!folders.items.empty()) c.sections.push_back(std::move(folders));
  if (!files.items.empty()) c.sections.push_back(std::move(files));
  if (c.sections.empty()) c.note = kInvite;
  if (auto offline = offlineNote()) c.note = *offline;
  return c;
}

int PaletteController::rowCount() const {
  int n = 0;
  for (const auto& s : content_.sections) n += static_cast<int>(s.items.size());
  return n;
}

// Rows are numbered straight through the sections, the same count openRow takes apart.
QVariantList PaletteController::sectionsValue() const {
  QVariantList out;
  int row = 0;
  for (const auto& s : content_.sections) {
    QVariantList items;
    for (const auto& item : s.items) {
      QVariantMap m;
      m[QStringLiteral("row")] = row++;
      m[QStringLiteral("id")] = QString::fromStdString(item.id);
      m[QStringLiteral("name")] = QString::fromStdString(item.name);
      m[QStringLiteral("detail")] = QString::fromStdString(item.detail);
      m[QStringLiteral("isFolder")] = item.isFolder;
      m[QStringLiteral("badge")] = item.badge ? QString::fromUtf8(rawValue(*item.badge).data(), rawValue(*item.badge).size()) : QString();
      m[QStringLiteral("drive")] = QString::fromStdString(item.drive);
      items.push_back(m);
    }
    QVariantMap section;
    section[QStringLiteral("title")] = QString::fromStdString(s.title);
    section[QStringLiteral("items")] = items;
    out.push_back(section);
  }
  return out;
}

// With sections of 3 and 2 items, index 4 becomes 1 in the second section; index 5 runs past the
// end and opens nothing, as does a negative one.
void PaletteController::openRow(int index) {
  for (const auto& s : content_.sections) {
    if (index < static_cast<int>(s.items.size())) {
      if (index >= 0) open(s.items[index]);
      return;
    }
    index -= static_cast<int>(s.items.size());
  }
}

// Two ways in: an item with a path is checked and revealed; a hit without one is first placed on
// its drive's mount, and openInside then calls back here with the path filled in.
void PaletteController::open(const PaletteItem& item) {
  if (const auto& path = item.path) {
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec)) {
      setNote("Can\u2019t find " + item.name + " in " + item.drive + " right now. It may have moved.");
      log_.log("palette: %{public}s not on the mount; nothing opened", *path);
      return;
    }
    std::vector<std::string> roots;
    for (const auto& [name, root] : mountedDrives()) roots.push_back(root);
    const desktop::FileManager files = services_.files ? *services_.files : desktop::FileManager::live();
    const auto decision = RevealInFinder::reveal(*path, roots, false, files);
    if (decision.kind == RevealInFinder::Decision::Kind::refused) {
      setNote("PELK DRIVE won\u2019t open " + item.name + ": it isn\u2019t inside " + item.drive + ".");
      return;
    }
    const bool folder = decision.kind == RevealInFinder::Decision::Kind::revealFolder;
    if (auto why = RecentPlace::remember(*path, folder, services_.recentsFile, services_.now()))
      log_.log("palette: recent not kept: %{public}s", *why);
    return hide();
  }
  // A hit names its drive by the drive's socket, so two drives of one name are never mistaken.
  mounting::DriveMount* drive = nullptr;
  if (item.inside && services_.safeguards && services_.mounts) {
    // An id such as "drive-1.sock/42" is cut at its last slash to "drive-1.sock".
    const std::string socket = item.id.substr(0, item.id.rfind('/'));
    for (mounting::DriveMount* m : services_.mounts())
      if (m->socketName() == socket) {
        drive = m;
        break;
      }
  }
  if (!drive) {
    return setNote(item.name + " is on " + item.drive + ", which isn\u2019t mounted. Mount it from the top bar to open this.");
  }
  if (const auto& mountPath = drive->smb().mountPath()) return openInside(*mountPath, item);
  services_.safeguards->unprompted(spine::Safeguard::Action::mount);
  // The mount may end after the controller or the drive is gone, so both are held weakly.
  QPointer<PaletteController> self(this);
  QPointer<mounting::SmbMount> smb(&drive->smb());
  const std::string name = drive->name();
  auto after = [self, smb, item, name](int32_t) {
    if (!self || !smb) return;
    // What is mounted now decides, whatever the attempt's code said.
    smb->refreshState();
    if (const auto& mountPath = smb->mountPath()) return self->openInside(*mountPath, item);
    // Only a non-empty reason not flagged whileMounted is quoted; otherwise the note says to press
    // Mount again.
    const auto& failure = smb->failure();
    const bool said = !failure.whileMounted && failure.failure && !failure.failure->empty();
    self->setNote(name + " didn\u2019t mount, so it can\u2019t open yet. " + (said ? *failure.failure : "Press Mount to try again."));
  };
  if (services_.mount) return services_.mount(*smb, std::move(after));
  smb->mountThen(std::move(after));
}

// item.inside must be set, which open has checked. Mount "/mnt/a" and parts "Docs", "a.txt" give
// "/mnt/a/Docs/a.txt"; with the path set, open takes its first branch and does not come back here.
void PaletteController::openInside(const std::string& mountPath, PaletteItem item) {
  std::string path = mountPath;
  for (const std::string& part : *item.inside) path += "/" + part;
  item.path = path;
  open(item);
}

}  // namespace pelk::app::views
