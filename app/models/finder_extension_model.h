// FinderExtensionModel: whether the file manager's PELK DRIVE extension (badges and the right-click
// menu on the drives) is on. Only the person can turn it on, in Settings, so the model asks on
// every refresh, keeps asking every 5 seconds while the answer is off, remembers that the person
// pressed the button that opens those settings, notices when they come back with it still off, and
// gives the notice's sentences. The owner gives the question and the settings action (both
// injectable; the live question looks at what the install's file-manager step puts in place),
// whether this copy runs from an Applications folder, and the waits.
// Thread-safety: a GUI-thread object; the recheck runs on the GUI thread and ends with the model.
// The live question reads a few local files and may run on any thread.
#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/models/gui_wait.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::models {

class FinderExtensionModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged)
  Q_PROPERTY(bool cameBackStillOff READ cameBackStillOff WRITE setCameBackStillOff NOTIFY cameBackStillOffChanged)
  Q_PROPERTY(QStringList noticeLines READ noticeLineTexts NOTIFY noticeLinesChanged)

 public:
  enum class Status { unknown, enabled, disabled };
  Q_ENUM(Status)

  using Probe = std::function<bool()>;
  using OpenSettings = std::function<void()>;

  static constexpr std::chrono::milliseconds kRecheck{5000};

  FinderExtensionModel(bool inApplications, Probe probe, OpenSettings openSettings, GuiWaits waits = liveGuiWaits(),
                       std::chrono::milliseconds recheck = kRecheck, QObject* parent = nullptr);
  ~FinderExtensionModel() override;

  // What the install's file-manager step puts in place, which the file manager needs all of to
  // show badges and the menu: its module, the emblems, and the root-owned file naming this copy's
  // pelk-finder (the one program the module starts).
  struct InstalledPlaces {
    std::string module;
    std::string emblem;       // one of the emblems: they are installed together
    std::string programFile;  // holds the pelk-finder's path on its first line
    std::string program;      // this copy's pelk-finder
    // The places this build installs to, for the copy in `copyFolder`.
    static InstalledPlaces ofThisBuild(const std::string& copyFolder);
  };
  // On when the module and the emblem are files and the program file names `program` (compared
  // after resolving links, as the install names the copy by its real path); off when any is
  // missing, which is how a copy installed without the step, or with only part of it, reads.
  static Probe installedProbe(InstalledPlaces places);
  // The live question and action: installedProbe of this build's places for the copy; the
  // action has no settings to open, the install's file-manager step being what turns the
  // extension on, and says so in the log.
  static Probe liveProbe(const std::string& copyFolder);
  static OpenSettings liveOpenSettings();
  // Whether a copy folder is one of the Applications folders ("/opt/pelkDrive",
  // "~/.local/opt/pelkDrive").
  static bool runsFromApplications(const std::string& copyFolder, const std::string& home);

  // Asks the question: on ends the recheck and forgets the button and the return; off starts the
  // recheck unless it runs.
  void refresh();
  // The application became active: a refresh, then came-back-still-off when the answer is off and
  // the button was pressed.
  void applicationBecameActive();
  // The notice's button: remembers the press and opens the settings.
  Q_INVOKABLE void pressSettings();

  // When off: "Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files.";
  // and, when this copy is not in an Applications folder or the person came back with it still
  // off, "Don't see PELK DRIVE there? Quit PELK DRIVE and open it from your Applications folder."
  std::vector<std::string> noticeLines() const;

  Status status() const { return status_; }
  void setStatus(Status status);
  bool cameBackStillOff() const { return cameBackStillOff_; }
  void setCameBackStillOff(bool value);
  bool pressed() const { return pressed_; }
  bool inApplications() const { return inApplications_; }
  bool rechecking() const { return rechecking_; }
  QStringList noticeLineTexts() const;

 signals:
  void statusChanged();
  void cameBackStillOffChanged();
  void noticeLinesChanged();

 private:
  void recheckLater();

  bool inApplications_;
  Probe probe_;
  OpenSettings openSettings_;
  GuiWaits waits_;
  std::chrono::milliseconds recheck_;
  Status status_ = Status::unknown;
  bool cameBackStillOff_ = false;
  bool pressed_ = false;
  bool rechecking_ = false;  // the recheck runs only while the extension is off
  std::unique_ptr<GuiWait> watching_;
};

}  // namespace pelk::app::models
