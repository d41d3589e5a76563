// The store marker, the file `store` of a store folder on a disk that anyone may have written to.
// Reading it answers the ids, or an error sentence; a marker that is there never reads as missing.
#include "daemon/core/stores/volume/volume.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::stores::volume;
  pelk::fuzz::put_scratch_file("store", std::span<const uint8_t>(data, size));
  auto ids = read_marker(pelk::fuzz::scratch_folder());
  pelk::fuzz::check(ids.ok() || !ids.error().text.empty(), "a marker was refused without a sentence");
  pelk::fuzz::check(!ids.ok() || ids->has_value(), "a marker that is there read as missing");
  return 0;
}
