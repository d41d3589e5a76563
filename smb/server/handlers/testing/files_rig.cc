#include "smb/server/handlers/testing/files_rig.h"

#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/logon_client.h"

namespace pelk::smb::testing {

FilesRig::FilesRig(ShareShape shape) {
  folder_.write("share/a.txt", "hello");
  folder_.write("share/full/inner.txt", "x");
  std::filesystem::create_directories(folder_.join("share/dir"));
  DirectoryShare share;
  share.root = folder_.join("share");
  if (shape.streams) {
    std::filesystem::create_directories(folder_.join("streams"));
    share.streams_folder = folder_.join("streams");
  }
  share.server_side_copy = shape.server_side_copy;
  share.by_identity = shape.by_identity;
  share.without_identity = shape.without_identity;
  backend = DirectoryBackend::make(std::move(share)).value();
  session_id = rig.log_on(0x0311);
  add_tree(1, shape.writable);
}

SharedTree FilesRig::add_tree(uint32_t tree_id, bool writable) {
  return trees[tree_id] = rig.connect_tree(rig.first(), session_id, tree_id, backend, writable);
}

HandlerRig::Answer FilesRig::send(Command command, const Bytes& body, uint32_t tree_id) {
  return rig.run(request({.command = command, .message_id = next_mid_++, .session_id = session_id, .tree_id = tree_id},
                         body));
}

HandlerRig::Answer FilesRig::create(const CreateFields& fields, uint32_t tree_id) {
  return send(Command::Create, create_body(fields), tree_id);
}

FileId FilesRig::open(const CreateFields& fields, uint32_t tree_id) {
  auto a = create(fields, tree_id);
  EXPECT_EQ(a.response.status, STATUS_SUCCESS) << fields.name;
  if (a.response.body.size() < 80) return FileId{};
  return FileId{u64_at(a.response.body, 64), u64_at(a.response.body, 72)};
}

HandlerRig::Answer FilesRig::close(const FileId& file, uint16_t flags, uint32_t tree_id) {
  return send(Command::Close, close_body(file, flags), tree_id);
}

bool FilesRig::watched(const FileId& file) {
  return rig.await([&]() -> asio::awaitable<bool> {
    auto moves = co_await rig.first().conn->notify_moves.lock();
    co_return moves->seen.contains(file);
  }());
}

bool FilesRig::exists(std::string_view name) const {
  return std::filesystem::exists(folder_.join("share/" + std::string(name)));
}

}  // namespace pelk::smb::testing
