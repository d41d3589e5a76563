// Window actions for QML tests that write down what they are asked: `make(shareSoon)` hands out a
// WindowActions whose reveal records "reveal <item name>" ("reveal shown" without one), whose
// copyIn records "copyIn <paths> -> <folder name>" ("-> shown" without one), and whose
// chooseCopy, chooseCopyFolder, share and show record their names.
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QStringList>

#include <string>

#include "app/views/main-window/window_actions.h"

namespace pelk::app::views::testing {

class RecordingWindowActions : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY changed)

 public:
  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clear() {
    calls_.clear();
    emit changed();
  }

  // Owned by the recorder, so the engine never deletes it.
  Q_INVOKABLE pelk::app::views::WindowActions* make(bool shareSoon) {
    const auto named = [](const std::optional<MWItem>& item) {
      return item ? QString::fromStdString(item->name) : QStringLiteral("shown");
    };
    MWActions act;
    act.reveal = [this, named](const std::optional<MWItem>& item) { record("reveal " + named(item)); };
    act.copyIn = [this, named](const FilePaths& paths, const std::optional<MWItem>& into) {
      QStringList names;
      for (const std::string& p : paths) names << QString::fromStdString(p);
      record(QString("copyIn %1 -> %2").arg(names.join(","), named(into)));
    };
    act.chooseCopy = [this] { record("chooseCopy"); };
    act.chooseCopyFolder = [this] { record("chooseCopyFolder"); };
    act.share = [this, named](const std::optional<MWItem>& item) { record("share " + named(item)); };
    act.show = [this](const WindowAsk&) { record("show"); };
    act.shareSoon = shareSoon;
    return new WindowActions(std::move(act), this);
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
