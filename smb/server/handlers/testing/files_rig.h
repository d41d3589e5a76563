// FilesRig: a logged-on session of bench with tree 1 on a share over a real folder holding a.txt
// ("hello"), the folder dir and the folder full (holding inner.txt), and the file requests the
// handler tests send on it, built as clients send them. Not thread-safe: one test drives it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "smb/protocol/header.h"
#include "smb/protocol/messages/file_id.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/le_fields.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/request_frames.h"
#include "testing/temp_dir.h"

namespace pelk::smb::testing {

struct ShareShape {
  bool writable = true;
  bool streams = false;
  bool server_side_copy = false;
  bool by_identity = false;
  bool without_identity = false;
};

class FilesRig {
 public:
  explicit FilesRig(ShareShape shape = {});

  SharedTree add_tree(uint32_t tree_id, bool writable);

  // A request of `command` with this body on the session and tree.
  HandlerRig::Answer send(Command command, const Bytes& body, uint32_t tree_id = 1);
  HandlerRig::Answer create(const CreateFields& fields, uint32_t tree_id = 1);
  // The FileId of a successful CREATE.
  FileId open(const CreateFields& fields, uint32_t tree_id = 1);
  HandlerRig::Answer close(const FileId& file, uint16_t flags = 0, uint32_t tree_id = 1);

  size_t opens(uint32_t tree_id = 1) { return trees.at(tree_id)->unguarded().opens.read()->size(); }
  // The connection has seen this directory open (for the notify moves).
  bool watched(const FileId& file);
  // Whether the share's folder holds this share-relative path.
  bool exists(std::string_view name) const;

  pelk::testing::TempDir folder_{"smb-open"};
  HandlerRig rig;
  std::shared_ptr<DirectoryBackend> backend;
  uint64_t session_id = 0;
  std::map<uint32_t, SharedTree> trees;

 private:
  uint64_t next_mid_ = 100;
};

}  // namespace pelk::smb::testing
