/*
 * Turns an AdoptError into one line of text by visiting its variant with Display, which has an
 * overload for each kind. A kind added to the variant without an overload here does not compile.
 */
#include "daemon/core/publication/adopt/error.h"

#include "platform/text.h"

namespace pelk::adopt {
namespace {

std::string u(uint64_t v) { return std::to_string(v); }

struct Display {
  std::string operator()(const AdoptError::Index& e) const { return e.error.display(); }
  std::string operator()(const AdoptError::Fetch& e) const {
    return "manifest of " + e.public_id + " v" + u(e.version) + " could not be fetched: " + e.reason;
  }
  // With first_seq 12 and cursor_seq 9 this reads "the page starts at seq 12, the cursor is at 9".
  std::string operator()(const AdoptError::Gap& e) const {
    return "the page starts at seq " + u(e.first_seq) + ", the cursor is at " + u(e.cursor_seq);
  }
  std::string operator()(const AdoptError::Incarnation& e) const {
    return "the feed is at incarnation " + u(e.feed) + ", this index converged under " + u(e.index);
  }
  // One error serves two opposite refusals: running tells a tail attempted during a walk from a
  // walk step attempted without one.
  std::string operator()(const AdoptError::Walking& e) const {
    return e.running ? "a heads walk is running; tail after it finishes" : "no heads walk is running; begin one first";
  }
  std::string operator()(const AdoptError::WalkRefused&) const { return "the walk refused a head; begin it again"; }
  std::string operator()(const AdoptError::BadCursor& e) const { return platform::quoted(e.text) + " is not a feed cursor"; }
};

}  // namespace

std::string AdoptError::display() const { return std::visit(Display{}, what); }

}  // namespace pelk::adopt
