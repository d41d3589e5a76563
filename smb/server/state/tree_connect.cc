/*
 * Reports a tree's end, tolerating a missing share or backend.
 */
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {

TreeConnect::~TreeConnect() {
  if (share && share->backend) share->backend->tree_gone();
}

}  // namespace pelk::smb
