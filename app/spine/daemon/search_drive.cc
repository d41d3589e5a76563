/*
 * Runs its checks in order and returns at the first that fails, so a search goes out only once the
 * capability word has been read and carries the search bit. A refused capability request or a
 * missing bit gives unsupported; a short capability reply, a refused search or an undecodable page
 * gives failed.
 */
#include "app/spine/daemon/search_drive.h"

namespace pelk::app {

SearchOutcome searchDrive(const Result<Bytes, DaemonError>& capabilities, const DaemonRequesting& client,
                          std::string_view query, uint64_t scope, uint64_t after, uint64_t limit) {
  if (!capabilities) {
    return {SearchOutcome::unsupported, 0, {}, "capabilities refused: " + capabilities.error().description()};
  }
  // The word fills the first eight bytes; a longer reply is accepted.
  if (capabilities->size() < 8) {
    return {SearchOutcome::failed, 0, {},
            "capabilities reply did not decode (" + std::to_string(capabilities->size()) + " bytes)"};
  }
  const uint64_t word = readWireU64(*capabilities, 0);
  if ((word & CAP_SEARCH) == 0) {
    return {SearchOutcome::unsupported, 0, {},
            "capability bitmap " + std::to_string(word) + " does not carry CAP_SEARCH"};
  }
  auto reply = client.request(DaemonOp::search, searchRequest(query, scope, after, limit));
  if (!reply) return {SearchOutcome::failed, 0, {}, "search refused: " + reply.error().description()};
  auto page = decodeSearchReply(*reply);
  if (!page) {
    return {SearchOutcome::failed, 0, {}, "search reply did not decode (" + std::to_string(reply->size()) + " bytes)"};
  }
  return {SearchOutcome::found, page->next, std::move(page->hits), {}};
}

}  // namespace pelk::app
