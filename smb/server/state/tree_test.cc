// How a tree ends: its destruction tells the share's backend once, and close_tree_state closes each
// open in turn, whatever one close answers, leaving the tree without opens.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "smb/server/state/close_tree_state.h"
#include "smb/server/testing/counting_backend.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/run_awaitable.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using namespace std::chrono_literals;
using smb::testing::CountingBackend;
using smb::testing::DirectoryBackend;
using smb::testing::run_awaitable;

class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("a.txt", "a");
    dir_.write("b.txt", "b");
    backend_ = DirectoryBackend::make({.root = dir_.path()}).value();
    counting_ = std::make_shared<CountingBackend>(backend_);
    share_ = ShareBindings::make("Work", counting_, ShareAccess::Restricted, {}, false);
  }

  // An open of `name` in the tree, as CREATE files it.
  void open_in(const SharedTree& tree, const std::string& name) {
    auto path = SmbPath::from_str(name).value();
    auto handle = run_awaitable(backend_->open(path, OpenOptions{.read = true, .data = true}));
    ASSERT_TRUE(handle.ok()) << handle.error().display();
    auto& t = tree->unguarded();
    FileId id = t.take_file_id();
    t.opens.write()->emplace(id, make_open(Open{.path = path, .file_id = id, .handle = std::move(*handle)}));
  }

  pelk::testing::TempDir dir_;
  std::shared_ptr<DirectoryBackend> backend_;
  std::shared_ptr<CountingBackend> counting_;
  std::shared_ptr<ShareBindings> share_;
};

TEST_F(TreeFixture, DestroyingATreeCallsTreeGoneOnceWhenItsLastHolderLetsGo) {
  auto tree = make_tree(1, share_, true);
  open_in(tree, "a.txt");
  auto second_holder = tree;
  tree.reset();
  EXPECT_EQ(counting_->trees_gone(), 0u) << "another holder keeps the tree";
  second_holder.reset();
  EXPECT_EQ(counting_->trees_gone(), 1u);
}

TEST_F(TreeFixture, CloseTreeStateClosesEachOpenInTurnEvenWhenOneFails) {
  auto tree = make_tree(1, share_, true);
  open_in(tree, "a.txt");
  open_in(tree, "b.txt");
  auto& script = backend_->script();
  auto first = script.hold(smb::testing::BackendOp::Close);
  script.fail(smb::testing::BackendOp::Close, SmbError(SmbError::Io));

  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  std::promise<void> finished;
  ByteRangeLocks byte_ranges;
  asio::co_spawn(io, close_tree_state(tree, byte_ranges), [&](std::exception_ptr) { finished.set_value(); });

  // The first close waits at its hold; the second has not begun.
  ASSERT_TRUE(first->await_waiting(1, 60s));
  EXPECT_EQ(first->waiting(), 1u);
  EXPECT_TRUE(tree->unguarded().opens.read()->empty()) << "the map is emptied before any close";
  // The first close fails; the second must still be called, after it.
  script.clear(smb::testing::BackendOp::Close);
  auto second = script.hold(smb::testing::BackendOp::Close);
  first->release();
  ASSERT_TRUE(second->await_waiting(1, 60s));
  second->release();

  auto done = finished.get_future();
  EXPECT_EQ(done.wait_for(60s), std::future_status::ready);
  work.reset();
  runner.join();
  EXPECT_TRUE(tree->unguarded().opens.read()->empty());
  EXPECT_FALSE(tree->lock().write_held()) << "the tree's lock is let go";
  tree.reset();
  EXPECT_EQ(counting_->trees_gone(), 1u);
}

}  // namespace
}  // namespace pelk::smb
