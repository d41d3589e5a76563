/*
 * Carries calls from QML item views to the closures in verbs_, unwrapping each MWItemValue first.
 * The plain verbs pass through one helper that checks for an empty closure, and both URL getters
 * end in fileOf, so they agree on an item's path. The menu and copyIn do more work before a
 * closure is reached: one wires in the confirmation, the other filters the URLs.
 */
#include "app/views/main-window/item_verb_set.h"

#include <memory>

#include "app/views/values/dropped_files.h"
#include "app/services/settings/confirm_host_asking.h"

namespace pelk::app::views {
namespace {

void run(const std::function<void(const MWItem&)>& verb, const MWItemValue& item) {
  if (verb) verb(item.value());
}

}  // namespace

ItemVerbSet::ItemVerbSet(MWItemVerbs verbs, QObject* parent) : QObject(parent), verbs_(std::move(verbs)) {}

void ItemVerbSet::open(const MWItemValue& item) const { run(verbs_.open, item); }
void ItemVerbSet::details(const MWItemValue& item) const { run(verbs_.details, item); }
void ItemVerbSet::reveal(const MWItemValue& item) const { run(verbs_.reveal, item); }
void ItemVerbSet::keepOffline(const MWItemValue& item) const { run(verbs_.keepOffline, item); }
void ItemVerbSet::onlineOnly(const MWItemValue& item) const { run(verbs_.onlineOnly, item); }
void ItemVerbSet::share(const MWItemValue& item) const { run(verbs_.share, item); }
void ItemVerbSet::versions(const MWItemValue& item) const { run(verbs_.versions, item); }

namespace {

QUrl fileOf(const MWItemVerbs& verbs, const MWItem& item) {
  if (!verbs.fileURL) return {};
  const std::optional<std::string> path = verbs.fileURL(item);
  return path ? QUrl::fromLocalFile(QString::fromStdString(*path)) : QUrl();
}

}  // namespace

QUrl ItemVerbSet::fileURL(const MWItemValue& item) const { return fileOf(verbs_, item.value()); }

QUrl ItemVerbSet::dragURLFor(const MWItemVerbs& verbs, const MWItem& item) {
  // Tested before fileOf, so the fileURL closure is not even asked about such an item.
  if (item.badge == Badge::remoteUpload) return {};
  return fileOf(verbs, item);
}

QUrl ItemVerbSet::dragURL(const MWItemValue& item) const { return dragURLFor(verbs_, item.value()); }

QVariantList ItemVerbSet::menu(const MWItemValue& item, QObject* confirmHost) const {
  if (!confirmHost) return MainWindowValues::toList(itemMenuEntries(item.value(), verbs_, confirmThrough(nullptr)));
  // The entries keep the asker as long as they live; it lets go of a host that is gone.
  // The verb's outcome is the page's note, so the question closes with the answer.
  auto asking = std::make_shared<ConfirmHostAsking>(confirmHost, true);
  // The body never names asking, but the capture must stay: through was built from its bare
  // pointer, and without it the asker would die when this method returns.
  MenuConfirm confirm = [asking, through = confirmThrough(asking.get())](const SettingsConfirm& question,
                                                                         std::function<void()> then) {
    through(question, std::move(then));
  };
  return MainWindowValues::toList(itemMenuEntries(item.value(), verbs_, confirm));
}

void ItemVerbSet::copyIn(const QList<QUrl>& urls, const QVariant& folder) const {
  if (!verbs_.copyIn) return;
  // A file: URL of another host names that host's file, not one here.
  const FilePaths paths = localFilePaths(urls);
  // With no local path left, the verb is not called, so it never receives an empty list.
  if (paths.empty()) return;
  std::optional<MWItem> into;
  // An undefined folder fails this test and leaves into as nullopt.
  if (folder.canConvert<MWItemValue>()) into = folder.value<MWItemValue>().value();
  verbs_.copyIn(paths, into);
}

}  // namespace pelk::app::views
