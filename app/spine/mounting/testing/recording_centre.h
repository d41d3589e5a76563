// A notice centre that keeps every notice posted, and answers permission as the test sets it (with
// or without an error text), so a test reads exactly what the person would have been shown.
// Thread-safety: GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "app/spine/mounting/notice_centre.h"

namespace pelk::mounting::testing {

class RecordingCentre final : public NoticeCentre {
 public:
  Permission askPermission() override {
    ++asked;
    return permission;
  }
  void add(const Notice& notice) override { posted.push_back(notice); }
  void removeDelivered(const std::string& identifier) override { removed.push_back(identifier); }

  Permission permission{true, ""};
  int asked = 0;
  std::vector<Notice> posted;
  std::vector<std::string> removed;
};

}  // namespace pelk::mounting::testing
