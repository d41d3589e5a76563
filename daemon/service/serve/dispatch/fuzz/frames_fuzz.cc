// What a local peer sends on a drive's socket: its frames, read from a connection as the daemon
// reads them and handed to the dispatcher of a real drive (its own index and cache in a temporary
// folder, opened once per process), which decodes each operation's body. Operations only the
// application may ask are refused before the dispatcher, as for every peer but the application;
// the open-file reports of the input end with it, as a connection's do. Every request answers a
// reply that fits a frame or a failure with its sentence and a failure's status byte; the input
// ends at the first frame that does not read.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "daemon/service/serve/listener/reserved_ops.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/testing/served_drive.h"
#include "testing/fuzz.h"

namespace {

using pelk::fuzz::check;
using namespace pelk;

constexpr uint8_t kOpenReport = 21;
// A socket's buffer holds the whole input, written before it is read.
constexpr size_t kLargestInput = 64 * 1024;

testing::ServedDrive& served() {
  static testing::ServedDrive* drive = [] {
    // The drive keeps its stage roots and scratch files in its own folders; nothing of the home
    // folder is staged or written.
    ::setenv("HOME", fuzz::scratch_folder().c_str(), 1);
    ::unsetenv("PELKOS_STAGE_DIRS");
    // The test drive keeps standard error for its own lines; a fault found here must reach the
    // fuzzer's log instead, and the drive's lines are only noise there.
    const int real_stderr = ::dup(2);
    // Its folders go in the scratch folder, removed when the process ends.
    const char* tmp = std::getenv("TMPDIR");
    const std::string kept_tmp = tmp ? tmp : "";
    ::setenv("TMPDIR", fuzz::scratch_folder().c_str(), 1);
    auto* d = new testing::ServedDrive();
    if (tmp) ::setenv("TMPDIR", kept_tmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ::dup2(real_stderr, 2);
    ::close(real_stderr);
    const service::LogSetup setup = service::log_setup();
    service::configure_log({setup.support_dir, "", false, setup.wall_seconds});
    // Something to read, list, rename, version and delete: a folder, a file in it, and a file
    // with content in the root.
    const int64_t docs = d->folder("Docs");
    d->file(docs, "plan.txt");
    const int64_t notes = d->commit("notes.txt", "the first version of the notes\n");
    d->replace(notes, "the second version of the notes, a little longer\n");
    return d;
  }();
  return *drive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  testing::ServedDrive& drive = served();
  static uint64_t connection = 1;
  ++connection;

  int pair[2];
  check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0, "no socket pair");
  int room = static_cast<int>(kLargestInput) * 2;
  ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(pair[1], data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    check(n > 0, "the input did not fit the socket's buffer");
    sent += static_cast<size_t>(n);
  }
  ::shutdown(pair[1], SHUT_WR);

  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  std::vector<uint64_t> handles;
  for (;;) {
    auto frame = wire::read_frame(pair[0]);
    if (!frame) {
      check(!frame.error().text.empty(), "a frame was refused without a sentence");
      break;
    }
    check(frame->body.size() <= wire::kFrameCap, "a frame longer than the cap was read");
    if (listener::reserved_refusal(frame->kind)) continue;
    if (frame->kind == kOpenReport && frame->body.size() >= 8) {
      uint64_t handle = 0;
      for (int i = 0; i < 8; ++i) handle = (handle << 8) | frame->body[i];
      handles.push_back(handle);
    }
    wire::Request request;
    request.op = frame->kind;
    request.body = frame->body;
    request.position = 0;
    request.connection = connection;
    request.peer = wire::PeerFacts{static_cast<int32_t>(::getpid()), false};
    request.progress = &progress;
    const wire::OpResult answer = drive.dispatcher().handle(request);
    if (answer.ok()) {
      check(answer->size() <= wire::kFrameCap, "a reply longer than a frame may carry");
    } else {
      check(!wire::text_of(answer.error()).empty(), "a request failed without a sentence");
      const uint8_t kind = wire::kind_of(answer.error());
      check(kind != wire::kSuccess && kind != wire::kProgress, "a failure answered with a reply's kind");
    }
  }
  drive.dispatcher().connection_ended(0, connection, handles);
  ::close(pair[0]);
  ::close(pair[1]);
  return 0;
}
