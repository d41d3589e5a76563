/*
 * Opens a drive or an item of it, or hands the caller's report one sentence saying why not.
 * showInFinder and openItem both build the path with joined and leave the decision to
 * RevealInFinder, speaking up when it refuses.
 */
#include "app/models/drive_opening.h"

#include <filesystem>

#include "app/models/reveal_in_finder.h"

namespace pelk::app::views {

void openOrExplain(mounting::SmbMount& mount, const std::function<void(const std::string&)>& open,
                   const Report& report, const std::string& name) {
  // Has to come before mountPath, which would otherwise answer from the state of an earlier look.
  mount.refreshState();
  if (const auto& path = mount.mountPath()) return open(*path);
  const auto& failure = mount.failure();
  // A failure's own text is used only when it is not empty and did not arise while mounted;
  // otherwise the sentence suggests pressing Mount.
  const bool said = !failure.whileMounted && failure.failure && !failure.failure->empty();
  report(name + " didn\u2019t mount, so it can\u2019t open yet. " + (said ? *failure.failure : "Press Mount to try again."));
}

namespace {
std::string joined(const std::string& root, const std::vector<std::string>& components) {
  std::filesystem::path p(root);
  for (const auto& c : components) p /= c;
  return p.string();
}
}  // namespace

void showInFinder(const std::string& root, const std::vector<std::string>& components, const Report& report,
                  const std::string& name, const desktop::FileManager& files) {
  const auto d = RevealInFinder::reveal(joined(root, components), {root}, true, files);
  if (d.kind != RevealInFinder::Decision::Kind::refused) return;
  const std::string what = components.empty() ? name : components.back();
  report(what + " isn\u2019t in " + name + " on this device any more, so Files can\u2019t show it.");
}

void openItem(const std::string& root, const std::vector<std::string>& components, const Report& report,
              const std::string& name, const desktop::FileManager& files) {
  const std::string what = components.empty() ? name : components.back();
  // The callback can run after this function has returned, so it holds copies of report and what.
  const auto o = RevealInFinder::open(joined(root, components), {root}, files, [report, what] {
    report("PELK DRIVE found no program on this computer that opens " + what +
           ", so install one that opens this kind of file, or open it from Files.");
  });
  // Anything but a refusal means the item was opened or shown instead, so there is nothing to say
  // here.
  if (o.opened || o.instead.kind != RevealInFinder::Decision::Kind::refused) return;
  report(what + " isn\u2019t in " + name + " on this device any more, so it can\u2019t open.");
}

}  // namespace pelk::app::views
