// The drive's label file. Reading never fails; a name it hands back without a warning is one that
// setting the label would accept, so the name shown can always be written back.
#include "daemon/core/sealing/drive/label.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::drive;
  const std::string& root = pelk::fuzz::scratch_folder();
  pelk::fuzz::put_scratch_file(kLabelFile, std::span<const uint8_t>(data, size));
  const Label got = label(root, "Current");
  if (got.warning) {
    pelk::fuzz::check(got.name == "Current", "an unusable label replaced the current name");
    return 0;
  }
  pelk::fuzz::check(name_ok(got.name), "a label read without a warning is not a usable drive name");
  pelk::fuzz::check(set_label(root, got.name).ok(), "a label read without a warning cannot be set");
  const Label back = label(root, "Current");
  pelk::fuzz::check(!back.warning && back.name == got.name, "a label does not read back as it was set");
  return 0;
}
