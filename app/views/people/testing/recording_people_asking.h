// RecordingPeopleAsking: a confirmation host for tests. It keeps the question asked and its
// handler until the test answers, and records every question, busy line, dismissal and role guide
// shown, in order.
//
// Thread-safety: the test's thread (the GUI thread).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/views/people/people_asking.h"

namespace pelk::app::views::testing {

class RecordingPeopleAsking : public PeopleAsking {
 public:
  std::vector<SettingsConfirm> asked;
  std::vector<std::string> busy;
  int dismissed = 0;
  int guides = 0;
  // Shown now: a question asked and not yet dismissed or answered away.
  bool up = false;

  void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) override {
    asked.push_back(confirm);
    handler_ = std::move(handler);
    up = true;
  }
  void dismiss() override {
    ++dismissed;
    up = false;
  }
  void setBusy(const std::string& text) override { busy.push_back(text); }
  bool showRoleGuide() override {
    ++guides;
    return true;
  }

  // Answers the question up now, as the host does: any answer but the verb takes it down first.
  void answer(ConfirmAnswer answer) {
    auto handler = std::move(handler_);
    handler_ = nullptr;
    if (answer != ConfirmAnswer::verb) up = false;
    if (handler) handler(answer);
  }
  bool waiting() const { return static_cast<bool>(handler_); }

 private:
  std::function<void(ConfirmAnswer)> handler_;
};

}  // namespace pelk::app::views::testing
