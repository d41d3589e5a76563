/*
 * Chooses the Updates page's row from the update state, the connection and the present moment. The
 * connection is tested first, so offline no state is looked at; online, one handler per kind of
 * state builds the row. The present moment matters only to the up-to-date handler, which words the
 * last check against it.
 */
#include "app/views/settings/device/model/updates_row.h"

#include "app/design/labels/relative_day.h"

namespace pelk::app::views {
namespace {

int64_t msOf(std::chrono::system_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// Joins several lambdas into one callable. The using line brings each base's call operator into a
// single overload set; without it the call would be ambiguous between the bases.
template <class... Fs>
struct Cases : Fs... {
  using Fs::operator()...;
};

}  // namespace

UpdatesRow UpdatesRow::of(const UpdatesState& state, bool online, std::chrono::system_clock::time_point now) {
  using C = Control;
  if (!online) return {"Can\u2019t check while you\u2019re offline. PELK DRIVE will look again when you\u2019re back.", "", C::none};
  // There is no catch-all handler, so a new kind of state that none of these accepts stops the
  // build until it is given a row.
  return std::visit(
      Cases{
          [&](const UpdatesState::UpToDate& s) {
            // The last check is optional and is read only when present; without one the caption
            // stays empty.
            const std::string caption =
                s.checked ? "Last checked " + design::relativeDayText(msOf(*s.checked), msOf(now)) : "";
            return UpdatesRow{"PELK DRIVE " + s.version + " is up to date", caption, C::checkNow};
          },
          [](const UpdatesState::Ready& s) {
            return UpdatesRow{"PELK DRIVE " + s.version + " is ready", "Your files aren\u2019t touched.", C::update};
          },
          [](const UpdatesState::WaitingForSave&) {
            return UpdatesRow{
                "Update can wait. A file on your drive is still saving. We\u2019ll install the update once it lands.", "",
                C::none};
          },
          [](const UpdatesState::Failed& s) { return UpdatesRow{s.sentence, "", C::tryAgain}; },
          // A copy with no feed says its updates are off and offers no check, which could only fail.
          [](const UpdatesState::Says& s) { return UpdatesRow{s.line, "", s.checkable ? C::checkNow : C::none}; },
          [](const UpdatesState::Checking&) { return UpdatesRow{"Checking\u2026", "", C::spinner}; },
      },
      state.value);
}

}  // namespace pelk::app::views
