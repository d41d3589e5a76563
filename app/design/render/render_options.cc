/*
 * Turns the argument list into one RenderOptions in a single left-to-right pass, or returns the
 * sentence for the first problem met. Picture options go to the defaults until an --out has been
 * seen, then to the latest picture, so their order matters. Checks that need the whole line, such
 * as equal sizes, wait until the pass is over.
 */
#include "app/design/render/render_options.h"

#include <charconv>

namespace pelk::design {
namespace {

// Accepts only a whole string of digits above zero: empty text, "12a", "+5" and a number too big
// for int all fail. `out` is written only on success.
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
  // What the options before the first --out set, which every picture starts from.
  RenderPicture every;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop doesn't read it again as an option. A value may itself
    // begin with a dash.
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    RenderPicture& target = o.pictures.empty() ? every : o.pictures.back();
    std::string v;
    if (a == "--out") {
      // Starts from the shared defaults, not from the previous picture, whose own options must not
      // carry over.
      RenderPicture next = every;
      if (!value(&next.out)) return "--out needs a file name";
      o.pictures.push_back(next);
    } else if (a == "--size") {
      if (!value(&v)) return "--size needs WIDTHxHEIGHT";
      const auto x = v.find('x');
      if (x == std::string::npos || !positive(v.substr(0, x), &target.width) ||
          !positive(v.substr(x + 1), &target.height)) {
        return "--size takes WIDTHxHEIGHT in whole points, such as 320x200";
      }
    } else if (a == "--scale") {
      if (!value(&v) || (v != "1" && v != "2")) return "--scale is 1 or 2";
      target.scale = v == "2" ? 2 : 1;
    } else if (a == "--appearance") {
      if (!value(&v) || (v != "light" && v != "dark")) return "--appearance is light or dark";
      target.dark = v == "dark";
    } else if (a == "--set") {
      if (!value(&v)) return "--set needs NAME=VALUE";
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, such as reduceTransparency=true";
      // Splits at the first '=', so A=B=C gives A the value B=C, and an empty value is accepted.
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
  if (o.pictures.empty()) return "name the PNG to write with --out";
  const RenderPicture& first = o.pictures.front();
  // Compared only now, because a --size or --scale after an --out can still change that picture.
  for (const RenderPicture& picture : o.pictures) {
    if (picture.width != first.width || picture.height != first.height || picture.scale != first.scale) {
      return "the pictures of one run share their size and scale";
    }
  }
  return o;
}

}  // namespace pelk::design
