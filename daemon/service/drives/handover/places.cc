/*
 * Keeps one process-wide Places that set_places replaces whole and places hands out by reference.
 */
#include "daemon/service/drives/handover/places.h"

namespace pelk::service::handover {
namespace {

Places& held() {
  static Places places;
  return places;
}

}  // namespace

void set_places(Places places) { held() = std::move(places); }
const Places& places() { return held(); }

}  // namespace pelk::service::handover
