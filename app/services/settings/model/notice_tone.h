// NoticeTone: the tone of a notice line under a setting, and the name its QML view takes.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <string_view>

namespace pelk::app::views {

enum class NoticeTone { quiet, success, warning, danger };

// "quiet", "success", "warning", "danger": the tone property of NoticeLine.
inline std::string_view toneName(NoticeTone tone) {
  switch (tone) {
    case NoticeTone::quiet: return "quiet";
    case NoticeTone::success: return "success";
    case NoticeTone::warning: return "warning";
    case NoticeTone::danger: return "danger";
  }
  return "quiet";
}

}  // namespace pelk::app::views
