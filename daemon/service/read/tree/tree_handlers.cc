/*
 * Pairs each tree operation's number with a callable of one signature. Functions that already
 * match Op go in directly, and the rest go through lambdas that supply the argument a request does
 * not carry.
 */
#include "daemon/service/read/tree/tree_ops.h"

namespace pelk::tree {

std::vector<std::pair<uint8_t, Op>> tree_handlers(std::shared_ptr<OpenFiles> opens) {
  using service::Daemon;
  using wire::Request;
  // Op 3 needs its lambda because std::function cannot apply list's default cap. Each capture of
  // opens shares ownership, so OpenFiles lives as long as the table does.
  return {
      {2, [opens](Daemon& d, const Request& r) { return metadata(d, *opens, r); }},
      {3, [](Daemon& d, const Request& r) { return list(d, r); }},
      {25, list_page},
      {41, tree_page},
      {24, search},
      {32, child},
      {40, [](Daemon& d, const Request& r) { return changes(d, r, PollClock::real()); }},
      {59, files_here},
      {11, create},
      {12, remove},
      {13, [opens](Daemon& d, const Request& r) { return rename(d, *opens, r); }},
      {37, set_mtime},
      {43, [opens](Daemon& d, const Request& r) { return clone_node(d, *opens, r); }},
      {44, [opens](Daemon& d, const Request& r) { return clone_onto(d, *opens, r); }},
      {57, names_to_fix},
      {16, streams},
      {17, stream_get},
      {18, stream_set},
  };
}

}  // namespace pelk::tree
