// SearchModel: the application's one search state, made at start and handed to the tray's
// content. The tray does not search through it (its search button opens the palette): it carries
// the query, the hits, a note, whether the last search ran clean, a summary, the names of the hits'
// folders by file id, whether the daemon has more hits, the fleet's shared client and the "host"
// logger, and no operation of its own. Each published field says when it changes.
//
// Ownership and threads: the application state owns the one instance; it lives and is used on the
// GUI thread. The client, when given, must outlive it.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

class SearchModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one search model")
  Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
  Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)
  Q_PROPERTY(bool ranClean READ ranClean NOTIFY ranCleanChanged)
  Q_PROPERTY(QString summary READ summaryText NOTIFY summaryChanged)

 public:
  // `client` is the shared client of the fleet socket; none without a group container.
  explicit SearchModel(const DaemonRequesting* client, QObject* parent = nullptr);

  const std::string& query() const { return query_; }
  void setQuery(std::string query);
  const std::vector<SearchHit>& hits() const { return hits_; }
  void setHits(std::vector<SearchHit> hits);
  const std::optional<std::string>& note() const { return note_; }
  void setNote(std::optional<std::string> note);
  bool ranClean() const { return ranClean_; }
  void setRanClean(bool clean);
  const std::string& summary() const { return summary_; }
  void setSummary(std::string summary);
  const std::map<uint64_t, std::string>& folders() const { return folders_; }
  void setFolders(std::map<uint64_t, std::string> folders);

  // Not published.
  bool more = false;

  const DaemonRequesting* client() const { return client_; }
  const desktop::AppLogger& log() const { return log_; }

  QString queryText() const { return QString::fromStdString(query_); }
  void setQueryText(const QString& query) { setQuery(query.toStdString()); }
  // "" for none.
  QString noteText() const { return QString::fromStdString(note_.value_or("")); }
  QString summaryText() const { return QString::fromStdString(summary_); }

 signals:
  void queryChanged();
  void hitsChanged();
  void noteChanged();
  void ranCleanChanged();
  void summaryChanged();
  void foldersChanged();

 private:
  std::string query_;
  std::vector<SearchHit> hits_;
  std::optional<std::string> note_;
  bool ranClean_ = true;
  std::string summary_;
  std::map<uint64_t, std::string> folders_;
  const DaemonRequesting* client_;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views
