#pragma once
// The command line of pelk-render:
//   pelk-render VIEW.qml --out FILE.png [--size WxH] [--scale 1|2] [--appearance light|dark]
//               [--set NAME=VALUE]...
// --size is in device-independent pixels (default 320x200); --scale 2 draws at twice the pixels;
// --set forces an environment value (reduceTransparency=true, interactionShown=Pressed, ...).
//
// Thread-safety: pure function.

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pelk::design {

struct RenderOptions {
  std::string view;
  std::string out;
  int width = 320;
  int height = 200;
  int scale = 1;
  bool dark = false;
  std::vector<std::pair<std::string, std::string>> forced;
};

// The options, or the sentence saying what is wrong with the command line.
std::variant<RenderOptions, std::string> parseRenderOptions(const std::vector<std::string>& args);

}  // namespace pelk::design
