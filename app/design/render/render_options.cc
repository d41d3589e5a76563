#include "app/design/render/render_options.h"

#include <charconv>

namespace pelk::design {
namespace {

bool positive(const std::string& text, int* out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return false;
  *out = v;
  return true;
}

}  // namespace

std::variant<RenderOptions, std::string> parseRenderOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--out") {
      if (!value(&o.out)) return "--out needs a file name";
    } else if (a == "--size") {
      if (!value(&v)) return "--size needs WIDTHxHEIGHT";
      const auto x = v.find('x');
      if (x == std::string::npos || !positive(v.substr(0, x), &o.width) || !positive(v.substr(x + 1), &o.height)) {
        return "--size takes WIDTHxHEIGHT in whole points, such as 320x200";
      }
    } else if (a == "--scale") {
      if (!value(&v) || (v != "1" && v != "2")) return "--scale is 1 or 2";
      o.scale = v == "2" ? 2 : 1;
    } else if (a == "--appearance") {
      if (!value(&v) || (v != "light" && v != "dark")) return "--appearance is light or dark";
      o.dark = v == "dark";
    } else if (a == "--set") {
      if (!value(&v)) return "--set needs NAME=VALUE";
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, such as reduceTransparency=true";
      o.forced.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (o.view.empty()) {
      o.view = a;
    } else {
      return "only one view is drawn at a time";
    }
  }
  if (o.view.empty()) return "name the QML view to draw";
  if (o.out.empty()) return "name the PNG to write with --out";
  return o;
}

}  // namespace pelk::design
