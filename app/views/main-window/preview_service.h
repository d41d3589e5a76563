#pragma once
// PreviewService: the window's previews (MWPreviews) as the QML views reach them. A poster asks
// for its item's picture by URL, image://poster/<service>/<poster key>, through the engine's
// "poster" image provider; the service remembers the item behind each key it handed out so the
// provider can ask the previews for it. A service made in QML, or before the window gives it
// previews, has only its `source` and answers every item with no picture.
//
// Thread-safety: GUI thread only. `find` is how the provider, having hopped to the GUI thread,
// reaches a service that may be gone.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/views/values/mw_previews.h"
#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

class MainBrowser;

class PreviewService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The current source of previews (the shown folder); empty for none. Setting it from QML is for
  // pictures and tests; the window's previews bring their own.
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)

 public:
  explicit PreviewService(QObject* parent = nullptr);
  ~PreviewService() override;

  // The service every view outside the window reads: no source, no picture for anything.
  static PreviewService* none();
  // The service a URL's first segment names; null when it is gone or never was.
  static PreviewService* find(uint64_t token);

  void setPreviews(MWPreviews previews);
  const MWPreviews& previews() const { return previews_; }
  // Takes the browser's previews now and whenever its page changes. The browser must outlive the
  // service.
  void follow(MainBrowser& browser);

  QString source() const;
  void setSource(const QString& source);

  // MWItem.posterKey of the item with this service's source.
  Q_INVOKABLE QString posterKey(const pelk::app::views::MWItemValue& item) const;
  // The URL a poster loads the item's picture from; the item is remembered under its key.
  Q_INVOKABLE QUrl posterUrl(const pelk::app::views::MWItemValue& item);
  // The item handed out under the key, if any.
  std::optional<MWItem> itemFor(const std::string& key) const;
  // The previews' poster of the item; a null image when they have none to give.
  QFuture<QImage> poster(const MWItem& item) const;

 signals:
  void changed();

 private:
  uint64_t token_;
  MWPreviews previews_ = MWPreviews::none();
  std::map<std::string, MWItem> handedOut_;
};

}  // namespace pelk::app::views
