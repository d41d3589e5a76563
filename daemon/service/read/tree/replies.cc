/*
 * Builds error replies for the tree operations. The failed() overloads for index and wire errors
 * reduce them to text and end in the plain one, while refused() adds a status byte. capped() lets
 * a body of exactly the cap through.
 */
#include "daemon/service/read/tree/replies.h"

#include <utility>

namespace pelk::tree {

wire::OpResult failed(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }
wire::OpResult failed(const index::IndexError& error) { return failed(error.display()); }
wire::OpResult failed(const wire::WireError& error) { return failed(error.text); }
wire::OpResult refused(uint8_t status, std::string why) {
  return Err(wire::OpError(wire::refusal(status, std::move(why))));
}

std::string over_cap(uint64_t bytes, uint64_t cap) {
  return "reply of " + std::to_string(bytes) + " bytes is over the " + std::to_string(cap) + "-byte frame cap";
}

wire::OpResult capped(wire::Bytes body, size_t cap) {
  if (body.size() > cap) return failed(over_cap(body.size(), cap));
  return body;
}

}  // namespace pelk::tree
