// RecordingShellActions: the window's actions for tests and pictures of the shell, each writing
// down its name and what it was given ("openFile Notes.pdf", "show drive 01HZX access",
// "openDrive d2", "openCrumb -1", "transfer /Cut.mov tryAgain", ...). `make(shareSoon)` hands out the
// WindowActions the shell is given.
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <string>

#include "app/views/main-window/window_actions.h"
#include "app/views/main-window/window_ask_fields.h"
#include "app/models/tray_row_texts.h"

namespace pelk::app::views::testing {

// A list of calls shared by the actions that make() hands out. Each recorded action becomes one
// string in call order, so a test can compare the whole list, and clear() empties it between
// steps.
class RecordingShellActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList calls READ calls NOTIFY changed)

 public:
  explicit RecordingShellActions(QObject* parent = nullptr) : QObject(parent) {}

  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clear() {
    calls_.clear();
    emit changed();
  }

  // Owned by the recorder, so the engine never deletes it.
  Q_INVOKABLE pelk::app::views::WindowActions* make(bool shareSoon) {
    // Stands in for a missing item, so reveal or share called with nullopt is recorded as "reveal
    // shown" or "share shown".
    const auto named = [](const std::optional<MWItem>& item) { return item ? item->name : std::string("shown"); };
    // The returned lambda keeps the verb as a bare pointer and runs long after make() has
    // returned, so pass string literals only.
    const auto one = [this](const char* verb) {
      // The inner parentheses build a std::string first; verb + " " alone would add two C strings,
      // which does not compile.
      return [this, verb](const MWItem& item) { record(verb + (" " + item.name)); };
    };
    const auto drive = [this](const char* verb) {
      return [this, verb](const std::string& id) { record(verb + (" " + id)); };
    };
    MWActions act;
    act.openDrive = drive("openDrive");
    act.openFolder = one("openFolder");
    act.openFile = one("openFile");
    act.keepOffline = one("keepOffline");
    act.makeOnlineOnly = one("makeOnlineOnly");
    act.versions = one("versions");
    act.reveal = [this, named](const std::optional<MWItem>& item) { record("reveal " + named(item)); };
    act.share = [this, named](const std::optional<MWItem>& item) { record("share " + named(item)); };
    // The place comes first, then id, tab and section in that fixed order whatever order the map
    // holds. A key that is absent adds nothing, while one present with an empty value still adds
    // its space.
    act.show = [this](const WindowAsk& ask) {
      const QVariantMap fields = windowAskFields(ask);
      std::string said = "show " + fields.value("place").toString().toStdString();
      for (const char* key : {"id", "tab", "section"}) {
        if (fields.contains(key)) said += " " + fields.value(key).toString().toStdString();
      }
      record(said);
    };
    act.invite = [this] { record("invite"); };
    act.newDrive = [this] { record("newDrive"); };
    act.revealDrive = drive("revealDrive");
    act.mount = drive("mount");
    act.eject = drive("eject");
    act.mountOpen = [this] { record("mountOpen"); };
    act.openCrumb = [this](int crumb) { record("openCrumb " + std::to_string(crumb)); };
    act.pickView = [this](MWView view) { record("pickView " + std::string(rawValue(view))); };
    act.search = [this] { record("search"); };
    act.retry = [this] { record("retry"); };
    act.chooseCopy = [this] { record("chooseCopy"); };
    act.chooseCopyFolder = [this] { record("chooseCopyFolder"); };
    act.copyIn = [this, named](const FilePaths& paths, const std::optional<MWItem>& into) {
      std::string said = "copyIn";
      // Keeps the part after the last slash: "/tmp/Cut.mov" gives "Cut.mov". Without a slash
      // find_last_of returns npos, and npos + 1 wraps to 0, so the whole path stays.
      for (const std::string& path : paths) said += " " + path.substr(path.find_last_of('/') + 1);
      record(said + " into " + named(into));
    };
    act.transfer = [this](const models::Transfer& row, models::Transfer::Action action) {
      record("transfer " + row.path + " " + std::string(rawValue(action)));
    };
    // The one callback here that records nothing: it answers with a path built from the item's
    // name, so asking for it leaves calls unchanged.
    act.fileURL = [](const MWItem& item) -> std::optional<std::string> { return "/Volumes/pelk/drive/" + item.name; };
    act.shareSoon = shareSoon;
    // Each call makes another object, and all of them write to this one list. The callbacks
    // capture the recorder, so they must not run after it is gone.
    return new WindowActions(std::move(act), this);
  }

 signals:
  void changed();

 private:
  // Appends before emitting, so a binding on calls that re-evaluates on the signal reads the new
  // entry.
  void record(const std::string& call) {
    calls_ << QString::fromStdString(call);
    emit changed();
  }

  QStringList calls_;
};

}  // namespace pelk::app::views::testing
