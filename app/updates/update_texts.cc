/*
 * Turns update values into the ids, names and sentences that the surfaces show, without keeping
 * any state. Blockers are handled by visiting their variant, so a new kind of blocker does not
 * compile until each visitor has a branch for it. The banner's title and detail switch on the same
 * surface kind and have to agree: a wait that is not armed reads exactly like an available update
 * in both. Times left in a blocker's detail go through the duration wording here, while the banner
 * receives its time left already in words.
 */
#include "app/updates/update_texts.h"

#include <cmath>

#include "app/design/labels/time_span.h"
#include "platform/overloaded.h"

namespace pelk::app::updates {

// The fraction and the seconds left stay out, so the id holds still while a save progresses. Two
// saves with neither file nor drive known share the id "saving||".
std::string blockerId(const UpdateBlocker& blocker) {
  return std::visit(platform::Overloaded{
                        [](const SavingBlocker& s) {
                          return "saving|" + s.drive.value_or("") + "|" + s.file.value_or("");
                        },
                        [](const HoldingBlocker& h) {
                          return "holding|" + h.drive.value_or("") + "|" + h.app + "|" + h.file;
                        },
                    },
                    blocker);
}

const char* surfaceKindName(UpdateSurface::Kind kind) {
  switch (kind) {
    case UpdateSurface::Kind::none: return "none";
    case UpdateSurface::Kind::available: return "available";
    case UpdateSurface::Kind::downloading: return "downloading";
    case UpdateSurface::Kind::waiting: return "waiting";
    case UpdateSurface::Kind::installing: return "installing";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from a number.
  return "none";
}

const char* menuName(UpdateMenu menu) {
  switch (menu) {
    case UpdateMenu::none: return "none";
    case UpdateMenu::presets: return "presets";
    case UpdateMenu::pick: return "pick";
  }
  return "none";
}

// Reverses menuName. The match is exact, and any other text closes the menu rather than failing.
UpdateMenu menuNamed(const std::string& name) {
  if (name == "presets") return UpdateMenu::presets;
  if (name == "pick") return UpdateMenu::pick;
  return UpdateMenu::none;
}

std::string durationText(double seconds) {
  // The finite test is needed for NaN, which compares false with 60 and would otherwise reach the
  // integer cast. Negative spans end here too.
  if (!std::isfinite(seconds) || seconds < 60) return "under a minute";
  const double minutes = std::ceil(seconds / 60.0);
  // Keeps the cast and the multiplication by 60 well within 64 bits; converting a double that does
  // not fit is undefined.
  if (minutes > 1e12) return "a while";
  const std::string text = design::shortSpanText(static_cast<int64_t>(minutes) * 60);
  return text.empty() ? "a while" : text;
}

std::string blockerTitle(const UpdateBlocker& blocker) {
  return std::visit(platform::Overloaded{
                        [](const SavingBlocker& s) -> std::string {
                          return s.file ? "Saving " + *s.file : "A file is still saving";
                        },
                        [](const HoldingBlocker& h) -> std::string { return h.app + " has " + h.file + " open"; },
                    },
                    blocker);
}

std::string blockerDetail(const UpdateBlocker& blocker) {
  return std::visit(platform::Overloaded{
                        [](const SavingBlocker& s) -> std::string {
                          std::string out;
                          const auto add = [&out](const std::string& part) {
                            if (!out.empty()) out += ", ";
                            out += part;
                          };
                          if (s.drive) add(*s.drive);
                          // Rounded with halves away from zero, so 0.125 reads 13% and 0.999 reads
                          // 100%, unlike the banner, which cuts.
                          if (s.fraction)
                            add(std::to_string(static_cast<long long>(std::round(*s.fraction * 100))) + "%");
                          if (s.secondsLeft) add("about " + durationText(*s.secondsLeft) + " left");
                          // Empty only when drive, fraction and time left are all unknown; a known
                          // file alone does not count, as the title already names it.
                          return out.empty() ? "It lands on its own" : out;
                        },
                        [](const HoldingBlocker& h) -> std::string {
                          return h.drive ? *h.drive + ", Save and close it to go on" : "Save and close it to go on";
                        },
                    },
                    blocker);
}

int truncatedPercent(double fraction) {
  // Casting NaN or infinity to int is undefined, so such a fraction reads as 0.
  if (!std::isfinite(fraction)) return 0;
  // Nudged before the cut: a fraction such as 0.29 times 100 is a hair under 29 in binary.
  return static_cast<int>(std::trunc(fraction * 100 + 1e-9));
}

std::string firstSentence(const std::string& summary) {
  // The space is part of the search so that a version number does not end the sentence: "v1.5 is
  // out. Yes" gives "v1.5 is out".
  const size_t at = summary.find(". ");
  if (at != std::string::npos) return summary.substr(0, at);
  // The empty test has to come first, since back() on an empty string is undefined.
  if (!summary.empty() && summary.back() == '.') return summary.substr(0, summary.size() - 1);
  return summary;
}

std::string bannerTitle(const UpdateSurface& s) {
  switch (s.kind) {
    case UpdateSurface::Kind::none: return {};
    case UpdateSurface::Kind::available: return "PELK DRIVE " + s.offer.version + " is here";
    case UpdateSurface::Kind::downloading: return "Downloading " + s.offer.version;
    case UpdateSurface::Kind::waiting:
      return s.armed ? "Waiting for a safe moment" : "PELK DRIVE " + s.offer.version + " is here";
    case UpdateSurface::Kind::installing: return "Installing " + s.offer.version;
  }
  return {};
}

std::string bannerDetail(const UpdateSurface& s) {
  switch (s.kind) {
    case UpdateSurface::Kind::none: return {};
    case UpdateSurface::Kind::available: return firstSentence(s.offer.summary);
    case UpdateSurface::Kind::downloading: {
      // Without a fraction the time left is not shown either, even if it is known.
      if (!s.fraction) return "Getting it ready";
      std::string out = std::to_string(truncatedPercent(*s.fraction)) + "%";
      if (s.left) out += ", about " + *s.left + " left";
      return out;
    }
    case UpdateSurface::Kind::waiting:
      return s.armed ? "Installs as soon as your files are safe" : firstSentence(s.offer.summary);
    case UpdateSurface::Kind::installing: return "Your files aren't touched";
  }
  return {};
}

std::string blockersNote(size_t count) {
  return count == 1 ? "We install the moment it's done. Your files aren't touched."
                    : "We install the moment both are done. Your files aren't touched.";
}

}  // namespace pelk::app::updates
