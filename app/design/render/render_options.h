#pragma once
// The command line of pelk-render:
//   pelk-render VIEW.qml [--size WxH] [--scale 1|2] [--appearance light|dark] [--set NAME=VALUE]...
//               --out FILE.png [--appearance light|dark] [--out FILE.png [--appearance light|dark]]...
// --size is in device-independent pixels (default 320x200); --scale 2 draws at twice the pixels;
// --set forces an environment value for every picture (reduceTransparency=true,
// interactionShown=Pressed, ...). Each --out is one picture: --size, --scale and --appearance given
// before the first --out hold for every picture, and after an --out for that picture alone. One run
// draws its pictures at one size and scale (the scale is the process's own), so pictures of a run
// differ only in appearance; a picture of another size or scale is another run.
//
// Thread-safety: pure function.

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pelk::design {

struct RenderPicture {
  std::string out;
  int width = 320;
  int height = 200;
  int scale = 1;
  bool dark = false;
};

struct RenderOptions {
  std::string view;
  // In the order they are drawn; never empty.
  std::vector<RenderPicture> pictures;
  std::vector<std::pair<std::string, std::string>> forced;
};

// The options, or the sentence saying what is wrong with the command line.
std::variant<RenderOptions, std::string> parseRenderOptions(const std::vector<std::string>& args);

}  // namespace pelk::design
