/*
 * Checks what a backend and a handle do when they override only the pure virtual operations.
 * PathOnly opens PipeLike handles, and PipeLike records the arguments of its last read and write,
 * so a test can tell which required operation a default called and with what. Each coroutine is
 * driven to its end by run_awaitable before the next expectation reads that record.
 */
#include <gtest/gtest.h>

#include "smb/server/backend/share_backend.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb {
namespace {

// A handle that implements only what a handle must: reads answer what was last written (so a
// transceive shows whether it wrote before it read), everything else refuses.
class PipeLike final : public Handle {
 public:
  Bytes written;
  // All ones marks a call that has not happened, since 0 is an offset the tests expect.
  uint64_t written_at = ~0ULL;
  uint64_t read_at = ~0ULL;
  uint32_t read_length = 0;
  // Points to a flag owned by the test, so the close can still be observed once the handle is
  // gone; null means nobody is watching.
  bool* closed = nullptr;

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override {
    read_at = offset;
    read_length = length;
    // Offset and length are recorded but do not limit the answer, which is a copy of everything
    // last written.
    co_return written;
  }
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override {
    // The borrowed bytes are copied, so the record does not depend on the caller's buffer after
    // the write.
    written.assign(bytes.begin(), bytes.end());
    written_at = offset;
    co_return static_cast<uint32_t>(bytes.size());
  }
  SmbTask<void> flush() override { co_return Err(SmbError(SmbError::NotSupported)); }
  SmbTask<DirEntry> stat() override { co_return Err(SmbError(SmbError::NotSupported)); }
  SmbTask<void> set_times(FileTimes) override { co_return Err(SmbError(SmbError::NotSupported)); }
  SmbTask<void> truncate(uint64_t) override { co_return Err(SmbError(SmbError::NotSupported)); }
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string>) override {
    co_return Err(SmbError(SmbError::NotADirectory));
  }

 protected:
  SmbTask<void> on_close() override {
    if (closed) *closed = true;
    co_return SmbResult<void>{};
  }
};

class PathOnly final : public ShareBackend {
 public:
  SmbTask<std::unique_ptr<Handle>> open(SmbPath, OpenOptions) override {
    co_return std::unique_ptr<Handle>(std::make_unique<PipeLike>());
  }
  SmbTask<void> unlink(SmbPath) override { co_return SmbResult<void>{}; }
  SmbTask<void> rename(SmbPath, SmbPath, bool) override { co_return SmbResult<void>{}; }
  uint32_t capabilities() const override { return 0; }
};

using testing::run_awaitable;

TEST(BackendDefaultsTest, ABackendKeepingEveryDefaultWorksByPathOnly) {
  PathOnly backend;
  EXPECT_EQ(backend.capabilities() & (kCapNamedStreams | kCapServerSideCopy), 0u);
  // For optional operations has_value() is false when the operation does not apply; an error would
  // be a present value, and would fail these checks.
  EXPECT_FALSE(run_awaitable(backend.free_space()).has_value());
  EXPECT_FALSE(run_awaitable(backend.unlink_id(7, 0)).has_value());
  EXPECT_FALSE(run_awaitable(backend.can_unlink_id(7)).has_value());
  EXPECT_FALSE(run_awaitable(backend.rename_id(7, SmbPath{{"b"}}, true)).has_value());

  auto opened = run_awaitable(backend.open(SmbPath{{"a"}}, OpenOptions{}));
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<Handle> h = std::move(opened).value();
  auto streams = run_awaitable(h->list_streams());
  ASSERT_TRUE(streams.ok());
  // Unlike the optional operations, list_streams succeeds with an empty list.
  EXPECT_TRUE(streams->empty());
  EXPECT_FALSE(h->identity().has_value());
  EXPECT_EQ(h->opened_at(), 0u);
  EXPECT_TRUE(h->may_delete().ok());
  EXPECT_TRUE(h->may_rename(SmbPath{{"b"}}).ok());
  EXPECT_FALSE(run_awaitable(h->copy_from(1)).has_value());
}

TEST(BackendDefaultsTest, TransceiveWritesTheRequestThenReadsTheAnswerAtOffsetZero) {
  PipeLike pipe;
  // The request doubles as the answer: had the read come before the write, the output would be
  // empty instead of 1, 2, 3.
  auto answer = run_awaitable(pipe.transceive(0, Bytes{1, 2, 3}, 4280));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->output, (Bytes{1, 2, 3}));
  EXPECT_FALSE(answer->more);
  EXPECT_EQ(pipe.written_at, 0u);
  EXPECT_EQ(pipe.read_at, 0u);
  EXPECT_EQ(pipe.read_length, 4280u);
}

TEST(BackendDefaultsTest, WriteOwnedAndTeardownCloseFallBackOnTheRequiredOperations) {
  auto pipe = std::make_unique<PipeLike>();
  // Ownership stays with pipe until the teardown close, so this pointer may be used only before
  // that call.
  PipeLike* seen = pipe.get();
  auto wrote = run_awaitable(pipe->write_owned(9, Bytes{4, 5}));
  ASSERT_TRUE(wrote.ok());
  EXPECT_EQ(*wrote, 2u);
  EXPECT_EQ(seen->written_at, 9u);
  bool closed = false;
  // Set after the write, so only the close that follows can raise the flag.
  pipe->closed = &closed;
  run_awaitable(Handle::close_on_teardown(std::move(pipe)));
  EXPECT_TRUE(closed) << "the teardown close runs the handle's close";
}

}  // namespace
}  // namespace pelk::smb
