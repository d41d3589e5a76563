// The label a scratch copy carries in an extended attribute of its own: the file id, base version,
// parent id and name of the save it holds, and whether its open created the file. A run that ends before the save is made safe or parked leaves the copy with
// nothing else saying whose bytes they are; recovery reads the label so the person is told which
// file's save was cut off. A disk that keeps no extended attributes keeps no label; the copy is
// then known by its own file name.
//
// Thread-safety: no shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::smb::adapter {

struct CopyLabel {
  uint64_t file_id = 0;
  uint64_t base_version = 0;
  uint64_t parent = 0;
  std::string name;
  // The copy's open created the file: a save of it that never finishes leaves an empty file that
  // stands for nothing.
  bool created = false;
  bool operator==(const CopyLabel&) const = default;
};

// Labels the open copy `fd`; a failure is not said (the label only names the save).
void label_copy(int fd, const CopyLabel& label);
// The label of the copy at `path`, none when it has none or it does not read.
std::optional<CopyLabel> read_copy_label(const std::string& path);

}  // namespace pelk::smb::adapter
