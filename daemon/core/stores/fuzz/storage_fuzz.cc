// The storage record as it lies in a drive root. Whatever the reader accepts, the text the writer
// makes of it must read back to the same record, or the next update would lose the drive's storage.
#include "daemon/core/stores/storage.h"
#include "platform/crypto.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pelk::stores::Storage;
  const std::string& root = pelk::fuzz::scratch_folder();
  pelk::fuzz::put_scratch_file(pelk::stores::kStorageName, std::span<const uint8_t>(data, size));
  auto record = Storage::read(root);
  if (!record.ok()) return 0;
  const std::string composed = record->compose();
  pelk::fuzz::put_scratch_file(pelk::stores::kStorageName, pelk::platform::as_bytes(composed));
  auto again = Storage::read(root);
  pelk::fuzz::check(again.ok(), "the storage record written from an accepted one is refused");
  pelk::fuzz::check(again->compose() == composed, "the storage record changes on its way through the file");
  return 0;
}
