// PaletteController: the search palette's brain. It owns what the palette shows (the query, the
// rows in sections, a sentence, the highlighted row), the panel that hosts the palette's view, the
// running search and the palette's shortcut. Empty, the query shows the places opened last inside
// the mounted drives; with text it searches every drive of the list through that drive's daemon
// socket, after a 120 ms wait that fast typing cancels, each drive at once on the mounting pool,
// and shows one section per drive in the list's order. Opening a row shows it in the file manager
// through RevealInFinder, mounting its drive first (without a question) when it is not mounted,
// records it as a recent place and hides the palette; every other way it ends is a sentence in
// the note and the palette stays open.
//
// States: hidden (not presented; no panel, or one ordered out), shown (presented) and leaving (not
// presented while the view plays its exit; `exited` from the view, or a fallback 0.5 s after hide,
// orders the panel out). Every show starts fresh: empty query, first row, the recent places, and a
// new place on the screen under the pointer.
//
// Ownership and threads: the application state keeps one for the life of the process; the panel
// is made on the first show and kept. GUI thread only; the drive searches run on the mounting pool
// and only their sections come back. A cancelled search never changes what is shown.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/mount_clock.h"
#include "app/views/palette/model/palette_content.h"
#include "app/views/palette/model/palette_hotkey.h"
#include "app/views/palette/model/palette_search.h"
#include "app/models/recent_place.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/file_manager.h"

namespace pelk::spine {
class Safeguards;
}

namespace pelk::app::views {

class PaletteController;

// The window that hosts the palette's view (palette_panel.h makes the live one).
class PalettePanel {
 public:
  virtual ~PalettePanel() = default;
  // Sizes the panel to its content and places it on the screen under the pointer.
  virtual void place() = 0;
  // Takes clicks again, comes to the front and takes the keyboard.
  virtual void present() = 0;
  // While leaving, clicks pass through it.
  virtual void passClicks() = 0;
  virtual bool visible() const = 0;
  // Hidden, and taking clicks again for the next show.
  virtual void orderOut() = 0;
};

// The one global shortcut of the desktop (global_hotkey.h makes the X one).
class PaletteKeys {
 public:
  virtual ~PaletteKeys() = default;
  // Whether this desktop has global shortcuts at all.
  virtual bool available() const = 0;
  // Replaces the shortcut held by this one; false when another app holds it or the desktop refused
  // it (nothing is held then).
  virtual bool grab(const PaletteHotkey& hotkey) = 0;
  virtual void release() = 0;
  // A press of the held shortcut, on the GUI thread.
  std::function<void()> pressed;
};

struct PaletteServices {
  // The drive list's mounts, in its order; none: no drives.
  std::function<std::vector<mounting::DriveMount*>()> mounts;
  // Mounting without a question for a result of an unmounted drive; none: such results only say so.
  spine::Safeguards* safeguards = nullptr;
  // The application-group container the drives' sockets lie in; none: no drive is searched.
  std::optional<std::string> container;
  // A client on a drive's socket path (30 s limits).
  mounting::ClientOn clientOn;
  // "recent-places.json"; none without a container.
  std::optional<std::string> recentsFile;
  std::shared_ptr<const desktop::FileManager> files;
  std::shared_ptr<mounting::MountClock> clock;
  // Now, in the recent places' seconds (since 2001-01-01 UTC).
  std::function<double()> now = [] {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kRecentPlaceEpoch;
  };
  // Makes the panel on the first show; none: the palette has no window (it still changes state).
  std::function<std::unique_ptr<PalettePanel>(PaletteController&)> makePanel;
  // The global shortcut; none: the desktop has none.
  std::shared_ptr<PaletteKeys> keys;
  // Where the shortcut is kept ("paletteHotkey"); none: the default, not kept.
  desktop::Defaults* defaults = nullptr;
  // The mount of a result's drive (SmbMount::mountThen when empty).
  std::function<void(mounting::SmbMount&, std::function<void(int32_t)>)> mount;
};

class PaletteController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application keeps its one palette")
  Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
  Q_PROPERTY(QVariantList sections READ sectionsValue NOTIFY contentChanged)
  Q_PROPERTY(QString note READ noteText NOTIFY contentChanged)
  Q_PROPERTY(bool searching READ searching NOTIFY contentChanged)
  Q_PROPERTY(bool nothing READ nothing NOTIFY contentChanged)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY contentChanged)
  Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(bool presented READ presented NOTIFY presentedChanged)
  Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY hotkeyChanged)
  Q_PROPERTY(bool hotkeyRegistered READ hotkeyRegistered NOTIFY hotkeyChanged)
  Q_PROPERTY(QString hotkeyProblem READ hotkeyProblemText NOTIFY hotkeyChanged)

 public:
  static constexpr int64_t kWaitMs = 120;
  static constexpr int64_t kExitFallbackMs = 500;
  static constexpr size_t kRecentsEach = 5;

  // A palette over no drives and no panel, for the places that only read its shortcut.
  PaletteController();
  explicit PaletteController(PaletteServices services, QObject* parent = nullptr);
  ~PaletteController() override;

  const std::string& query() const { return query_; }
  // A different text reacts as a new query; the same text does nothing.
  void setQuery(std::string query);
  const PaletteContent& content() const { return content_; }
  int selection() const { return selection_; }
  void setSelection(int selection);
  bool presented() const { return presented_; }
  const PaletteHotkey& hotkey() const { return hotkey_; }
  bool hotkeyRegistered() const { return registered_; }
  const std::optional<std::string>& hotkeyProblem() const { return hotkey_problem_; }
  // The tray's search button's help: the shortcut's, or, on a desktop without global shortcuts,
  // that search opens from the top bar only.
  std::string searchHelp() const;
  PalettePanel* panel() const { return panel_.get(); }
  // The panel maker, for a program whose engine comes after the controller; used at the next show
  // that has no panel yet.
  void makePanelsWith(std::function<std::unique_ptr<PalettePanel>(PaletteController&)> make) {
    services_.makePanel = std::move(make);
  }
  // Whether a search is waiting or running.
  bool searchRunning() const { return task_ != nullptr; }

  // At launch: holds the shortcut, or says why not in hotkeyProblem.
  void registerHotkey();
  // A newly recorded shortcut: refused without Ctrl, Alt or Super, or when taken (the old one is
  // held again); else kept and held.
  void changeHotkey(uint32_t keyCode, uint64_t modifiers, const std::string& key);
  Q_INVOKABLE void changeHotkeyTo(int keyCode, qulonglong modifiers, const QString& key) {
    changeHotkey(static_cast<uint32_t>(keyCode), modifiers, key.toStdString());
  }
  Q_INVOKABLE void resetHotkey() {
    const PaletteHotkey d;
    changeHotkey(d.keyCode, d.modifiers, d.key);
  }
  // Recording lets go of the shortcut, so pressing it reaches the recorder; stopping holds it again.
  Q_INVOKABLE void startRecording();
  Q_INVOKABLE void stopRecording();
  // A key press while recording (its X keycode, Qt key and modifiers): Escape stops, a modifier
  // alone is ignored (false: keep recording), anything else stops and tries the shortcut.
  Q_INVOKABLE bool recordKey(int keyCode, int qtKey, int qtModifiers);

  Q_INVOKABLE void show();
  Q_INVOKABLE void hide();
  Q_INVOKABLE void toggle();
  // The view's exit has ended (or the fallback ran out).
  Q_INVOKABLE void exited();
  // Opens the row at a place counted over all sections.
  Q_INVOKABLE void openRow(int index);
  void open(const PaletteItem& item);

  // The content for an empty query: the recent places inside the mounted drives.
  PaletteContent loadRecents() const;
  // "You’re offline. ..." when any drive is unreachable.
  std::optional<std::string> offlineNote() const;
  // The (name, mount path) of each mounted drive, in the list's order.
  std::vector<std::pair<std::string, std::string>> mountedDrives() const;
  // Every drive of the list as the search takes it.
  std::vector<PaletteDrive> snapshot() const;

 signals:
  void queryChanged();
  void contentChanged();
  void selectionChanged();
  void presentedChanged();
  void hotkeyChanged();

 private:
  void reactToQuery();
  void search(std::vector<PaletteDrive> drives, std::string query, std::optional<std::string> offline,
              mounting::CancelToken cancel);
  void applyResults(std::vector<PaletteSection> sections, std::optional<std::string> offline);
  void cancelSearch();
  void setContent(PaletteContent content);
  void setNote(std::string note);
  void setPresented(bool on);
  void openInside(const std::string& mountPath, PaletteItem item);
  QString queryText() const { return QString::fromStdString(query_); }
  void setQueryText(const QString& text) { setQuery(text.toStdString()); }
  QVariantList sectionsValue() const;
  QString noteText() const { return QString::fromStdString(content_.note.value_or("")); }
  bool searching() const { return content_.searching; }
  bool nothing() const { return content_.nothing; }
  int rowCount() const;
  Q_PROPERTY(bool hotkeyIsDefault READ hotkeyIsDefault NOTIFY hotkeyChanged)
  bool hotkeyIsDefault() const { return hotkey_ == PaletteHotkey{}; }
  QString hotkeyText() const { return QString::fromStdString(PaletteHotkey::text(hotkey_)); }
  QString hotkeyProblemText() const { return QString::fromStdString(hotkey_problem_.value_or("")); }

  PaletteServices services_;
  std::string query_;
  PaletteContent content_;
  int selection_ = 0;
  bool presented_ = false;
  PaletteHotkey hotkey_;
  bool registered_ = false;
  std::optional<std::string> hotkey_problem_;
  std::unique_ptr<PalettePanel> panel_;
  mounting::CancelToken task_;
  mounting::CancelToken exit_fallback_;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views
