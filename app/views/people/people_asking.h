// PeopleAsking: the confirmation host as the Access tab and the add-people composer use it: a
// question, the busy line its confirming button shows while the confirmed change runs, taking the
// question down, and a sheet of the role guide. HostPeopleAsking is the window's QML ConfirmHost.
//
// Thread-safety: GUI thread only, like the host.
#pragma once

#include <QObject>
#include <QPointer>

#include <string>

#include "app/services/settings/confirm_host_asking.h"

namespace pelk::app::views {

class PeopleAsking : public ConfirmAsking {
 public:
  virtual void setBusy(const std::string& text) = 0;
  // Shows the role guide over the window, opened on its drive tab; false without a host.
  virtual bool showRoleGuide() = 0;
};

class HostPeopleAsking : public PeopleAsking {
 public:
  // `guide` is the QML component of the role guide sheet, handed over by the tab; null shows none.
  HostPeopleAsking(QObject* host, QObject* guide) : host_(host), guide_(guide), asking_(host) {}
  void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) override {
    asking_.ask(confirm, std::move(handler));
  }
  void dismiss() override { asking_.dismiss(); }
  void setBusy(const std::string& text) override {
    if (host_) host_->setProperty("busy", QString::fromStdString(text));
  }
  bool showRoleGuide() override {
    if (!host_ || !guide_) return false;
    host_->setProperty("sheet", QVariant::fromValue(guide_.data()));
    return true;
  }

 private:
  QPointer<QObject> host_;
  QPointer<QObject> guide_;
  ConfirmHostAsking asking_;
};

}  // namespace pelk::app::views
