// NameRefusalNotifier: turns the saves the SMB server refused for names Windows cannot open into
// one notice per burst (NameNotice::due). The stamp of the newest refusal taken is kept in the
// defaults under "com.omberlux.pelkos.nameRefusalSeen" and written on every poll, so a refusal is
// told once across restarts.
//
// Thread-safety: GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/spine/mounting/notice_centre.h"
#include "app/spine/names/name_notice.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/defaults.h"

namespace pelk::mounting {

class NameRefusalNotifier {
 public:
  // `seen` starts from the defaults (absent or negative reads as 0).
  NameRefusalNotifier(NoticeCentre& centre, desktop::Defaults& defaults, std::function<int64_t()> wall_millis);

  static constexpr const char* kSeenKey = "com.omberlux.pelkos.nameRefusalSeen";

  // The refusals the drive list read from `name-refusals` this poll, in file order.
  void consider(const std::vector<app::NameRefusal>& refusals);
  const app::NameNotice::State& state() const { return state_; }

 private:
  NoticeCentre& centre_;
  desktop::Defaults& defaults_;
  std::function<int64_t()> wall_millis_;
  desktop::AppLogger log_;
  app::NameNotice::State state_;
};

}  // namespace pelk::mounting
