// Item verbs for QML tests that write down what they are asked: `make(withFiles)` hands out an
// ItemVerbSet whose every verb records "<verb> <item name>", whose files are under /drive (none
// when withFiles is false) and whose copyIn records "copyIn <paths> -> <folder name>".
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QStringList>

#include <string>

#include "app/views/main-window/item_verb_set.h"

namespace pelk::app::views::testing {

class RecordingItemVerbs : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY changed)

 public:
  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clear() {
    calls_.clear();
    emit changed();
  }

  // Owned by the recorder, so the engine never deletes it.
  Q_INVOKABLE pelk::app::views::ItemVerbSet* make(bool withFiles) {
    const auto note = [this](const char* verb) {
      return [this, verb](const MWItem& item) { record(QString("%1 %2").arg(verb, QString::fromStdString(item.name))); };
    };
    MWItemVerbs verbs;
    verbs.open = note("open");
    verbs.details = note("details");
    verbs.reveal = note("reveal");
    verbs.keepOffline = note("keepOffline");
    verbs.onlineOnly = note("onlineOnly");
    verbs.share = note("share");
    verbs.versions = note("versions");
    verbs.fileURL = [withFiles](const MWItem& item) -> std::optional<std::string> {
      if (!withFiles) return std::nullopt;
      return "/drive/" + item.name;
    };
    verbs.copyIn = [this](const FilePaths& paths, const std::optional<MWItem>& into) {
      QStringList names;
      for (const std::string& p : paths) names << QString::fromStdString(p);
      record(QString("copyIn %1 -> %2").arg(names.join(","), into ? QString::fromStdString(into->name) : "shown"));
    };
    return new ItemVerbSet(std::move(verbs), this);
  }

 signals:
  void changed();

 private:
  void record(const QString& call) {
    calls_ << call;
    emit changed();
  }

  QStringList calls_;
};

}  // namespace pelk::app::views::testing
