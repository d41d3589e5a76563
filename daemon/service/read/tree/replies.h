// What every tree operation answers with: index failures as their own text, and a reply body that
// a frame can carry, or the frame-cap sentence in its place (a folder listed whole can outgrow any
// frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "daemon/core/index/error.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/reply.h"

namespace pelk::tree {

wire::OpResult failed(std::string text);
wire::OpResult failed(const index::IndexError& error);
wire::OpResult failed(const wire::WireError& error);
wire::OpResult refused(uint8_t status, std::string why);

// "reply of {n} bytes is over the {cap}-byte frame cap"
std::string over_cap(uint64_t bytes, uint64_t cap);

// The body, or the frame-cap sentence when it is longer than the cap.
wire::OpResult capped(wire::Bytes body, size_t cap = wire::kFrameCap);

}  // namespace pelk::tree
