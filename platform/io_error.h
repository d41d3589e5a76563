// IoError: a failed operating-system call, with the errno it carried and one sentence for a person.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace pelk {

struct IoError {
  int code = 0;       // errno, or 0 when the failure did not come from the system
  std::string text;   // whole sentence, e.g. "open /x/y: No such file or directory"

  // "{what}: {strerror(code)}".
  static IoError from_errno(std::string_view what, int code);
  // The same with the current errno.
  static IoError last(std::string_view what);
  static IoError other(std::string text) { return IoError{0, std::move(text)}; }

  bool is_not_found() const;
  bool is_out_of_space() const;
};

template <class T>
using IoResult = Result<T, IoError>;

}  // namespace pelk
