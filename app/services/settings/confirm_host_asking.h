#pragma once
// ConfirmHostAsking: the window's QML confirmation host (a ConfirmHost object) as the plain
// ConfirmAsking that C++ builders of menus and actions take. Asking hands the host the question's
// fields and a handler; the host's answer ("verb", "alternate" or "cancel") comes back once as a
// ConfirmAnswer. A host that is gone asks nothing and answers nothing; a question the host drops
// for another is never answered, as the host promises.
//
// Thread-safety: GUI thread only, like the host.
#include <QObject>
#include <QPointer>

#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

class ConfirmHostAsking : public ConfirmAsking {
 public:
  // `host` must live in a QML engine; null asks nothing. The host keeps a question up after its verb
  // for the asker to dismiss once its work is done; an asker whose work reports elsewhere (an item's
  // menu, whose outcome is the page's note) has it dismissed with the verb (`closesOnVerb`).
  explicit ConfirmHostAsking(QObject* host, bool closesOnVerb = false) : host_(host), closes_on_verb_(closesOnVerb) {}
  void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) override;
  void dismiss() override;

 private:
  QPointer<QObject> host_;
  bool closes_on_verb_ = false;
};

}  // namespace pelk::app::views
