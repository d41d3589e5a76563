// Whether the run that wrote a scratch file has ended. Scratch file names begin with the process
// id of the run that made them ("{pid}-{n}.part", "{pid}-{stem}-{slot}.part"), so a later run can
// tell: the writer has ended when a signal-0 probe of that process id fails with any error other
// than EPERM (EPERM means a process of another user holds the id, so it runs). The id is the stem
// before its first "-" (the whole stem without one), a signed 32-bit decimal number above 0; a stem
// that is not UTF-8 or not such a number never counts as ended, so nothing of an unknown writer is
// ever taken for left over.
//
// Thread-safety: no shared state.
#pragma once

#include <string_view>

namespace pelk::smb::adapter {

// Whether the writer of the file at `path` has ended.
bool writer_ended(std::string_view path);

}  // namespace pelk::smb::adapter
