/*
 * Drives one pass as a loop: read the stored cursor, ask the source for the page after it, hand
 * that page to apply_page, and look at the cursor again. An index that is not ready to mount is
 * walked first. A lost cursor, a changed incarnation or an interrupted walk leads to a heads walk,
 * after which the loop resumes from the cursor now stored. Progress lives in the index, while
 * counts, walk reasons and any halt gather in one Synced.
 */
#include "daemon/core/publication/adopt/sync.h"

#include <string>

#include "daemon/core/publication/adopt/apply_page.h"
#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/state.h"
#include "daemon/core/publication/adopt/walk.h"

namespace pelk::adopt {

namespace {

constexpr const char* kEmptyIndex = "this index is empty and has never converged, so it is built from the heads";
constexpr const char* kInterrupted = "a resync walk was interrupted, so it runs again from the start";

std::string gone_reason(const std::optional<std::string>& cursor) {
  return "the feed answered 410 to cursor " + cursor.value_or("(start)") +
         ": it is from another incarnation, below the log floor, or past the drive's last seq";
}

std::string restored_reason(const AdoptError::Incarnation& e) {
  return "the feed is at incarnation " + std::to_string(e.feed) + " and this index converged under " +
         std::to_string(e.index) + ": the authority was restored";
}

// Whether the page brought nothing past the seq it was asked after.
bool stale(const Page& page, uint64_t asked) {
  // With 12 asked, changes 11 and 12 are stale, and so is an empty page at v1.1.9; an empty page
  // at v1.1.12 is simply the end of the feed.
  auto at = parse_cursor(page.cursor);
  if (!at.ok()) return false;
  if (at->seq < asked) return true;
  if (page.changes.empty()) return false;
  for (const Change& change : page.changes)
    if (change.seq > asked) return false;
  return true;
}

}  // namespace

AdoptResult<Synced> sync(sql::Conn& conn, const Identity& identity, Source& source, const Fetcher& fetcher) {
  Synced out;
  // Moves the result out, so it can only be the pass's last step.
  auto finish = [&]() -> AdoptResult<Synced> {
    PELK_ASSIGN(State now, state(conn));
    out.walking = now.walking;
    return std::move(out);
  };
  // A walk that halts ends the pass with its halt; a finished one lets the pass go on.
  auto walk_for = [&](const std::string& reason) -> AdoptResult<bool> {
    PELK_ASSIGN(std::optional<Halt> halt, walk(conn, identity, source, fetcher, out.walks, out.applied, reason));
    if (!halt) return true;
    out.halt = std::move(*halt);
    return false;
  };

  PELK_ASSIGN(bool ready, mount_ready(conn));
  if (!ready) {
    PELK_ASSIGN(bool go_on, walk_for(kEmptyIndex));
    if (!go_on) return finish();
  }

  size_t stale_asks = 0;
  for (size_t round = 0; round < kPagesPerPass; ++round) {
    PELK_ASSIGN(State now, state(conn));
    // Staleness and progress are judged against the cursor sent, which apply_page may since have
    // moved.
    const std::optional<std::string> asked = now.cursor;
    auto answer = source.changes(asked);
    if (!answer.ok()) {
      out.halt = Halt{Halt::Feed{answer.error().fault, answer.error().message}};
      break;
    }
    if (!*answer) {
      PELK_ASSIGN(bool go_on, walk_for(gone_reason(asked)));
      if (!go_on) break;
      continue;
    }
    const Page& page = **answer;
    auto applied = apply_page(conn, identity, page, fetcher);
    if (!applied.ok()) {
      const AdoptError& e = applied.error();
      if (const auto* other = e.as<AdoptError::Incarnation>()) {
        PELK_ASSIGN(bool go_on, walk_for(restored_reason(*other)));
        if (!go_on) break;
        continue;
      }
      // With running false no branch here matches, and the error is returned to the caller.
      if (const auto* w = e.as<AdoptError::Walking>(); w && w->running) {
        PELK_ASSIGN(bool go_on, walk_for(kInterrupted));
        if (!go_on) break;
        continue;
      }
      if (const auto* f = e.as<AdoptError::Fetch>()) {
        out.halt = Halt{Halt::Fetch{"the manifest of " + f->public_id + " v" + std::to_string(f->version) + ": " +
                                    f->reason}};
        break;
      }
      if (const auto* g = e.as<AdoptError::Gap>()) {
        out.halt = Halt{Halt::Gap{g->cursor_seq, g->first_seq}};
        break;
      }
      return Err(std::move(applied).error());
    }
    // Counted before the refusal check, because changes ahead of a refused one stay applied.
    add(out.applied, *applied);
    if (applied->refused) {
      out.halt = Halt{Halt::Refused{*applied->refused}};
      break;
    }
    if (asked) {
      PELK_ASSIGN(CursorAt from, parse_cursor(*asked));
      // The allowance covers the whole pass: after three repeats, a fourth stale page falls
      // through to the check below.
      if (stale(page, from.seq) && stale_asks < kStaleAsks) {
        ++stale_asks;
        continue;
      }
    }
    PELK_ASSIGN(State after, state(conn));
    // An unmoved cursor would only fetch the same page again, even when more is set.
    if (!page.more || after.cursor == asked) break;
  }
  return finish();
}

}  // namespace pelk::adopt
