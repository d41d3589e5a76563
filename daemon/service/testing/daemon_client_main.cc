// pelk-daemon-client SOCKET OP [BODY-HEX] [--times N] [--then-exec PROGRAM ARGS...]
//
// Sends one request per connection, N times (1 by default), and prints, for each, the pid of this
// process and every frame that came back as "{kind hex} {body hex}". Exits 0 when every request
// got its reply and 1 when one did not (its connection closed first or could not be made); with
// --then-exec it then becomes PROGRAM, keeping its process id.
//
// The steps of a save, named, for scripts that drive a daemon end to end. The sockets are found
// from HOME (as the daemon finds them) and a drive's socket from the id file in its root:
//   pelk-daemon-client wait-serving ROOT SECONDS     until the drive's socket answers
//   pelk-daemon-client sign-in ORG TOKEN             hands the session down (operation 35)
//   pelk-daemon-client save ROOT NAME STAGED         creates NAME at the drive's top, stages the
//                                                    copy STAGED, its first half first, and commits it;
//                                                    prints "item ID version V size S"
//   pelk-daemon-client save-over ROOT ITEM STAGED    the same save onto an existing file
//   pelk-daemon-client create ROOT NAME              creates NAME, empty, at the drive's top (as a
//                                                    mount's create does); prints "item ID"
//   pelk-daemon-client read ROOT ITEM OUT            writes the file's bytes to OUT
//   pelk-daemon-client wait-shipped ROOT ITEM SECONDS
//                                                    until the file owes the store nothing
//   pelk-daemon-client wait-named ROOT NAME SECONDS  until the drive's top holds NAME; prints
//                                                    "item ID version V size S"
//   pelk-daemon-client wait-version ROOT ITEM VERSION SECONDS
//                                                    until the file's version is past VERSION
//   pelk-daemon-client wait-refused ROOT NAME SECONDS
//                                                    until the drive lists a refused publication of
//                                                    a file named NAME (operation 49); prints
//                                                    "refused PATH reason REASON"
// Each exits 0 when it did what it says, and 1 with a line saying why not.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/daemon_client.h"

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kOk = 0x80;
constexpr uint8_t kOwedFlag = 0x10;

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-daemon-client: %s\n", why.c_str());
  return 1;
}

platform::Places places() { return platform::Places::from_environment(); }

std::string drive_socket(const std::string& root) {
  auto id = platform::read_file(platform::join(root, "id"));
  if (!id.ok()) return {};
  return places().drive_socket(std::string(platform::trim_white_space(*id)));
}

// A drive whose empty index is being built from the drive's heads refuses every request, without
// doing any of it, until the walk is done; a Mac's drive begins that walk soon after its sign-in, so
// a script's step just after one is asked again for up to two minutes.
constexpr std::string_view kBeingBuilt = "this drive's index is being built from the drive's heads";
constexpr auto kBuildWait = std::chrono::minutes(2);

// The reply of one request when the daemon answered it with success; else why not.
Result<wire::Bytes, std::string> ask(const std::string& socket, uint8_t op, const wire::Bytes& body) {
  const auto until = Clock::now() + kBuildWait;
  for (;;) {
    auto answer = testing::daemon_request(socket, op, body);
    if (!answer) return Err("operation " + std::to_string(op) + ": " + answer.error());
    if (answer->reply.kind == kOk) return std::move(answer->reply.body);
    const std::string text = answer->text();
    if (text.find(kBeingBuilt) == std::string::npos || Clock::now() > until) {
      return Err("operation " + std::to_string(op) + ": " + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Result<wire::Metadata, std::string> metadata(const std::string& socket, uint64_t item) {
  wire::Bytes body;
  wire::put_u64(body, item);
  PELK_ASSIGN(wire::Bytes reply, ask(socket, 2, body));
  wire::Body in(reply);
  auto meta = wire::read_metadata(in);
  if (!meta) return Err("operation 2: " + meta.error().text);
  return *meta;
}

// Polls `ready` every 20 ms until it holds or `seconds` have passed.
template <typename F>
bool within(const char* seconds, F ready) {
  const auto until = Clock::now() + std::chrono::seconds(std::atoll(seconds));
  while (!ready()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int wait_serving(const std::string& root, const char* seconds) {
  std::string socket;
  bool up = within(seconds, [&] {
    socket = drive_socket(root);
    if (socket.empty()) return false;
    auto caps = testing::daemon_request(socket, 15);
    return caps.ok() && caps->reply.kind == kOk;
  });
  return up ? 0 : fail("the drive at " + root + " is not served after " + seconds + " s");
}

int sign_in(const std::string& org, const std::string& token) {
  wire::Bytes body;
  wire::put_text(body, org);
  wire::put_text(body, token);
  auto done = ask(places().daemon_socket(), 35, body);
  return done ? 0 : fail(done.error());
}

// Stages the copy's first half under a session of its own, then commits the whole of it.
int save(const std::string& root, uint64_t item, const std::string& staged) {
  const std::string socket = drive_socket(root);
  auto meta = metadata(socket, item);
  if (!meta) return fail(meta.error());
  struct stat st {};
  if (::stat(staged.c_str(), &st) != 0) return fail("cannot stat " + staged);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t session = (static_cast<uint64_t>(::getpid()) << 20) ^ item;
  wire::Bytes stage;
  wire::put_u64(stage, session);
  wire::put_u64(stage, 0);
  wire::put_u64(stage, size / 2);
  wire::put_text(stage, staged);
  auto prefix = ask(socket, 20, stage);
  if (!prefix) return fail(prefix.error());
  wire::Bytes commit;
  wire::put_u64(commit, item);
  wire::put_u64(commit, meta->content_version);
  wire::put_text(commit, staged);
  wire::put_u64(commit, session);
  wire::put_u8(commit, 1);
  wire::put_u8(commit, 0);
  wire::put_text(commit, "run");
  auto committed = ask(socket, 14, commit);
  if (!committed) return fail(committed.error());
  wire::Body in(*committed);
  auto id = in.u64();
  auto length = in.u64();
  auto version = in.u64();
  if (!id || !length || !version) return fail("operation 14: a short reply");
  std::printf("item %llu version %llu size %llu\n", static_cast<unsigned long long>(*id),
              static_cast<unsigned long long>(*version), static_cast<unsigned long long>(*length));
  return 0;
}

Result<uint64_t, std::string> create(const std::string& root, const std::string& name) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_u8(body, 0);
  wire::put_text(body, name);
  PELK_ASSIGN(wire::Bytes made, ask(drive_socket(root), 11, body));
  wire::Body in(made);
  auto item = in.u64();
  if (!item) return Err(std::string("operation 11: a short reply"));
  return *item;
}

int create_empty(const std::string& root, const std::string& name) {
  auto item = create(root, name);
  if (!item) return fail(item.error());
  std::printf("item %llu\n", static_cast<unsigned long long>(*item));
  return 0;
}

int save_new(const std::string& root, const std::string& name, const std::string& staged) {
  auto item = create(root, name);
  if (!item) return fail(item.error());
  return save(root, *item, staged);
}

int read(const std::string& root, uint64_t item, const std::string& out) {
  wire::Bytes body;
  wire::put_u64(body, item);
  auto bytes = ask(drive_socket(root), 1, body);
  if (!bytes) return fail(bytes.error());
  auto written = platform::replace_file(out, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                        0600);
  return written.ok() ? 0 : fail(written.error().text);
}

int wait_meta(const std::string& root, uint64_t item, const char* seconds, const std::string& what,
              bool (*done)(const wire::Metadata&, uint64_t), uint64_t arg) {
  const std::string socket = drive_socket(root);
  std::string last = "no answer yet";
  bool held = within(seconds, [&] {
    auto meta = metadata(socket, item);
    if (!meta) {
      last = meta.error();
      return false;
    }
    last = "version " + std::to_string(meta->content_version) + ", " + std::to_string(meta->owed_bytes) +
           " bytes owed";
    return done(*meta, arg);
  });
  return held ? 0 : fail("item " + std::to_string(item) + " is not " + what + " after " + seconds + " s: " + last);
}

int wait_named(const std::string& root, const std::string& name, const char* seconds) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_text(body, name);
  const std::string socket = drive_socket(root);
  std::optional<wire::Item> found;
  std::string last = "no answer yet";
  bool held = within(seconds, [&] {
    auto reply = ask(socket, 32, body);
    if (!reply) {
      last = reply.error();
      return false;
    }
    wire::Body in(*reply);
    auto there = in.u8();
    if (!there || *there == 0) return false;
    auto item = wire::read_item(in);
    if (item) found = *item;
    return item.ok();
  });
  if (!held) return fail(name + " is not at the top of the drive at " + root + " after " + seconds + " s: " + last);
  std::printf("item %llu version %llu size %llu\n", static_cast<unsigned long long>(found->id),
              static_cast<unsigned long long>(found->generation), static_cast<unsigned long long>(found->size));
  return 0;
}

uint64_t number(const char* text) { return std::strtoull(text, nullptr, 10); }

int wait_refused(const std::string& root, const std::string& name, const char* seconds) {
  std::string path, reason, why = "nothing refused";
  const bool found = within(seconds, [&] {
    auto listed = ask(drive_socket(root), 49, {});
    if (!listed) {
      why = listed.error();
      return false;
    }
    wire::Body in(*listed);
    auto count = in.u32();
    for (uint32_t i = 0; count && i < *count; ++i) {
      auto p = in.str(), r = in.str(), whole = in.str();
      if (!p || !r || !whole) break;
      if (std::string_view(*p).ends_with("/" + name)) {
        path = std::string(*p);
        reason = std::string(*r);
        return true;
      }
    }
    return false;
  });
  if (!found) return fail("no refused publication of " + name + " after " + seconds + " s: " + why);
  std::printf("refused %s reason %s\n", path.c_str(), reason.c_str());
  return 0;
}

int raw(int argc, char** argv) {
  const std::string socket = argv[1];
  const auto op = static_cast<uint8_t>(std::strtoul(argv[2], nullptr, 0));
  platform::Bytes body;
  int times = 1;
  int exec_at = -1;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--times" && i + 1 < argc) {
      times = std::atoi(argv[++i]);
    } else if (arg == "--then-exec" && i + 1 < argc) {
      exec_at = i + 1;
      break;
    } else if (!platform::from_hex(arg, body)) {
      std::fprintf(stderr, "pelk-daemon-client: %s is not hex\n", arg.c_str());
      return 1;
    }
  }
  int status = 0;
  for (int n = 0; n < times; ++n) {
    auto answer = testing::daemon_request(socket, op, body);
    std::printf("pid %d\n", static_cast<int>(::getpid()));
    if (!answer) {
      std::printf("%s\n", answer.error().c_str());
      status = 1;
      continue;
    }
    for (const auto& frame : answer->progress) {
      std::printf("%02x %s\n", frame.kind, platform::to_hex(frame.body).c_str());
    }
    std::printf("%02x %s\n", answer->reply.kind, platform::to_hex(answer->reply.body).c_str());
  }
  std::fflush(stdout);
  if (exec_at > 0) {
    ::execv(argv[exec_at], argv + exec_at);
    std::perror("pelk-daemon-client: exec");
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "wait-serving" && argc == 4) return wait_serving(argv[2], argv[3]);
  if (verb == "sign-in" && argc == 4) return sign_in(argv[2], argv[3]);
  if (verb == "save" && argc == 5) return save_new(argv[2], argv[3], argv[4]);
  if (verb == "save-over" && argc == 5) return save(argv[2], number(argv[3]), argv[4]);
  if (verb == "create" && argc == 4) return create_empty(argv[2], argv[3]);
  if (verb == "read" && argc == 5) return read(argv[2], number(argv[3]), argv[4]);
  if (verb == "wait-shipped" && argc == 5) {
    return wait_meta(argv[2], number(argv[3]), argv[4], "shipped",
                     [](const wire::Metadata& m, uint64_t) { return m.owed_bytes == 0 && (m.flags & kOwedFlag) == 0; }, 0);
  }
  if (verb == "wait-named" && argc == 5) return wait_named(argv[2], argv[3], argv[4]);
  if (verb == "wait-refused" && argc == 5) return wait_refused(argv[2], argv[3], argv[4]);
  if (verb == "wait-version" && argc == 6) {
    return wait_meta(argv[2], number(argv[3]), argv[5], "past version " + std::string(argv[4]),
                     [](const wire::Metadata& m, uint64_t v) { return m.content_version > v; }, number(argv[4]));
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: pelk-daemon-client SOCKET OP [BODY-HEX] [--times N] [--then-exec PROGRAM ARGS...]\n"
                 "       pelk-daemon-client wait-serving ROOT SECONDS | sign-in ORG TOKEN | save ROOT NAME STAGED |\n"
                 "       save-over ROOT ITEM STAGED | create ROOT NAME | read ROOT ITEM OUT |\n"
                 "       wait-shipped ROOT ITEM SECONDS |\n"
                 "       wait-named ROOT NAME SECONDS | wait-version ROOT ITEM VERSION SECONDS |\n"
                 "       wait-refused ROOT NAME SECONDS\n");
    return 1;
  }
  return raw(argc, argv);
}
