// The errors the daemon link makes besides the server's plain kinds: the two typed details that
// handles test for (Stale, NoItem), the short and malformed reply errors every decoder shares, and
// the error of a commit whose outcome is not known.
//
// Thread-safety: plain values.
#pragma once

#include <string>
#include <string_view>

#include "daemon/service/serve/wire/wire_error.h"
#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

// The daemon refused a save because its base version was stale; kept says whether it kept the
// save as a conflict copy. Displays as its reason alone.
struct Stale final : IoDetail {
  Stale(std::string reason, bool kept) : reason(std::move(reason)), kept(kept) {}
  std::string reason;
  bool kept;
  std::string text() const override { return reason; }
  bool same_as(const IoDetail& other) const override;
};

// The daemon no longer knows the item. Displays as its text.
struct NoItem final : IoDetail {
  explicit NoItem(std::string text) : message(std::move(text)) {}
  std::string message;
  std::string text() const override { return message; }
  bool same_as(const IoDetail& other) const override;
};

// Io (unexpected end of file) "failed to fill whole buffer": a reply shorter than a field it must hold.
SmbError short_read();
// Io (invalid data) "invalid daemon reply": a reply long enough but malformed.
SmbError invalid_reply();
// A reply cursor's failure as the decoders answer it: running out is the short read, a text that
// is not UTF-8 the invalid reply.
SmbError cursor_error(const wire::WireError& e);
// Io (other) "{name}: the outcome of a commit is unknown; this handle accepts no more writes": for
// a caller whose request reached the daemon and then failed.
SmbError unresolved_io(std::string_view file_name);

}  // namespace pelk::smb::adapter
