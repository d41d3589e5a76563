/*
 * Routes each setter through one helper that compares, stores and then signals, so listeners hear
 * of a field only when its value really changes.
 */
#include "app/views/tray/search_model.h"

namespace pelk::app::views {

namespace {

// Stores `next` and says so through `changed` only when it differs from what was there.
template <class T, class Signal>
void publish(SearchModel* model, T& field, T next, Signal changed) {
  // An equal value stops here, so a query written back by a binding that just received it raises
  // no second signal.
  if (field == next) return;
  // Stored before the signal goes out, because a slot connected directly reads the new value
  // through the getter while the signal runs.
  field = std::move(next);
  emit(model->*changed)();
}

}  // namespace

SearchModel::SearchModel(const DaemonRequesting* client, QObject* parent)
    : QObject(parent), client_(client), log_(desktop::appLogger("host")) {}

void SearchModel::setQuery(std::string query) { publish(this, query_, std::move(query), &SearchModel::queryChanged); }
void SearchModel::setHits(std::vector<SearchHit> hits) { publish(this, hits_, std::move(hits), &SearchModel::hitsChanged); }
void SearchModel::setNote(std::optional<std::string> note) { publish(this, note_, std::move(note), &SearchModel::noteChanged); }
void SearchModel::setRanClean(bool clean) { publish(this, ranClean_, clean, &SearchModel::ranCleanChanged); }
void SearchModel::setSummary(std::string summary) {
  publish(this, summary_, std::move(summary), &SearchModel::summaryChanged);
}
void SearchModel::setFolders(std::map<uint64_t, std::string> folders) {
  publish(this, folders_, std::move(folders), &SearchModel::foldersChanged);
}

}  // namespace pelk::app::views
