// NamespaceOps: Index member functions on namespace entries and paths, creating, copying and timing
// entries, alternate data streams, the change journal and name search. Free functions on a
// connection for the same subjects go in their own files beside paths.h.
#pragma once

#include "daemon/core/index/index_core.h"

namespace pelk::index {

class NamespaceOps : public virtual IndexCore {
 protected:
  NamespaceOps() = default;
  NamespaceOps(NamespaceOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  NamespaceOps& operator=(NamespaceOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
