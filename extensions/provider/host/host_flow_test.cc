// A person's flow through pelk-provider-host over the built daemon, as the framework would drive
// it: enumerate the drive, read a file in ranges, make a folder and a file with contents, rename
// the file, delete it; the drive's Trash then holds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "app/spine/evict/domain_manager.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"

namespace pelk::provider {
namespace {

using smb::adapter::testing::ServedDaemon;

// The host as a child, its standard input and output ours through pipes.
class Host {
 public:
  // Both pipes are close-on-exec, but the copies dup2 makes on 0 and 1 are not, so the host
  // inherits only those. The parent closes the child's ends: with the write end of `out` still
  // open here, next() would not see end of file when the host exits.
  Host(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      std::vector<char*> a, e;
      for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      e.push_back(nullptr);
      ::execve(a[0], a.data(), e.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  // A test that stopped early comes here with a running child; after end() both to_ and pid_ are
  // -1, and neither is touched again.
  ~Host() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(from_);
  }

  void send(const QJsonObject& call) {
    const std::string line = QJsonDocument(call).toJson(QJsonDocument::Compact).toStdString() + "\n";
    ASSERT_EQ(::write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  // The next line the host writes; an empty object when none comes within a minute.
  QJsonObject next() {
    // One read may bring half a line or several, so what follows the first newline stays in
    // buffer_ for the next call. The minute starts anew with every chunk that arrives.
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        const std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return {};
      char chunk[65536];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The line that answers call `id` with `key` (a completion, or the observer call named).
  QJsonObject answer(int id, const QString& observer = {}) {
    // Lines with another id are dropped, the host's signals among them, which have no id and read
    // as 0. Lines of this call from another observer go to seen_. A timeout or end of file comes
    // as an empty object and ends the wait at once.
    for (int guard = 0; guard < 100; ++guard) {
      QJsonObject o = next();
      if (o.isEmpty()) return o;
      if (o["id"].toInt() != id) continue;
      if (observer.isEmpty() || o["observer"].toString() == observer) return o;
      seen_.push_back(o);
    }
    return {};
  }
  const std::vector<QJsonObject>& seen() const { return seen_; }

  // Closes its input and answers how it ended.
  int end() {
    ::close(to_);
    // The host's read loop ends with its input, so the wait below can return. The -1 keeps the
    // destructor from closing the descriptor twice.
    to_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A host killed by a signal gives -1, so the test's check for 0 fails on a crash too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
  std::vector<QJsonObject> seen_;
};

TEST(ProviderHostFlow, EnumerateReadMakeRenameAndDeleteThroughTheHost) {
  ServedDaemon served(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(served.start().ok());
  auto drive = [&] { return app::DaemonClient(served.drive_socket(), 30); };
  // A started daemon may not be listening yet, so one request is repeated until it succeeds.
  ASSERT_TRUE(pelk::testing::eventually([&] { return drive().request(app::DaemonOp::capabilities, {}).ok(); }));
  // A 3 MiB file, each 4 KiB block starting with its offset.
  std::string movie(3 << 20, '.');
  // snprintf writes 18 digits and a zero byte, and dots fill the rest of the block. The block at
  // 4096 starts with 000000000000004096, so blocks served from the wrong offset do not compare
  // equal.
  for (size_t i = 0; i < movie.size(); i += 4096) std::snprintf(&movie[i], 24, "%018zu", i % 1000000000000000000u);
  ASSERT_TRUE(platform::replace_file(served.stage_dir() + "/movie.in", movie).ok());
  app::Bytes body;
  wire::put_u64(body, 0);
  wire::put_text(body, "movie.bin");
  wire::put_text(body, served.stage_dir() + "/movie.in");
  ASSERT_TRUE(drive().request(app::DaemonOp::commit, body).ok()) << served.log();

  Host host({PELK_PROVIDER_HOST_PATH, "--domain", std::string(spine::kDriveDomainPrefix) + served.drive_id(), "--name",
             "Work"},
            {"HOME=" + served.home(), "PATH=/usr/bin:/bin"});

  host.send({{"id", 1}, {"call", "enumerate"}, {"container", ".working-set"}, {"page", ""}});
  const QJsonObject listed = host.answer(1, "didEnumerateItems");
  ASSERT_FALSE(listed.isEmpty()) << served.log();
  QJsonObject movieItem;
  for (const auto& v : listed["items"].toArray()) {
    if (v.toObject()["name"] == "movie.bin") movieItem = v.toObject();
  }
  ASSERT_FALSE(movieItem.isEmpty());
  EXPECT_EQ(movieItem["size"].toDouble(), 3 << 20);
  // A null page says that no further page follows this one.
  EXPECT_TRUE(host.answer(1, "finishEnumeratingUpToPage")["page"].isNull());

  // Two ranges read front to back: the second starts where the first ended and doubles.
  struct Range {
    int offset, length;
    double servedOffset, servedLength;
  };
  int id = 2;
  // Both calls ask for 64 KiB. The first is served 1 MiB from 0; the second starts at 1 MiB and is
  // served 2 MiB, which ends at 3 MiB, exactly the end of the movie.
  for (const Range& r : std::vector<Range>{{0, 65536, 0, 1 << 20}, {1 << 20, 65536, 1 << 20, 2 << 20}}) {
    host.send({{"id", id}, {"call", "fetchPartial"}, {"identifier", movieItem["identifier"]},
               {"version", movieItem["contentVersion"]}, {"offset", r.offset}, {"length", r.length},
               {"alignment", 4096}, {"options", 0}});
    const QJsonObject read = host.answer(id++);
    ASSERT_FALSE(read.contains("error")) << QJsonDocument(read).toJson().toStdString();
    EXPECT_EQ(read["range"].toArray()[0].toDouble(), r.servedOffset);
    EXPECT_EQ(read["range"].toArray()[1].toDouble(), r.servedLength);
    EXPECT_EQ(read["progress"].toObject()["completed"].toDouble(), 100);
    auto bytes = platform::read_file(read["file"].toString().toStdString());
    ASSERT_TRUE(bytes.ok());
    // The file keeps the range at its own offset: for the second read the served bytes begin at
    // 1048576 in the file. As substr runs to the file's end, the check also fails if anything
    // follows the range.
    EXPECT_EQ(bytes->substr(static_cast<size_t>(r.servedOffset)),
              movie.substr(static_cast<size_t>(r.servedOffset), static_cast<size_t>(r.servedLength)));
    ::unlink(read["file"].toString().toStdString().c_str());
  }

  // A whole read of a version the file does not hold fails, and its download's folder goes with it.
  const std::string downloads = served.home() + "/.local/share/pelkDrive/stage/provider/" +
                                served.drive_id().substr(served.drive_id().size() - 8) + "/tmp";
  auto folders = [&] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(downloads)) ++n;
    return n;
  };
  // One folder for each ranged read: the loop unlinked the files but left their folders.
  ASSERT_EQ(folders(), 2u);
  host.send({{"id", 4}, {"call", "fetch"}, {"identifier", movieItem["identifier"]}, {"version", "00000000000000ff"},
             {"executable", "/usr/bin/cat"}});
  const QJsonObject refused = host.answer(4);
  // This is kVersionNoLongerAvailable. The host discards the failed download's folder before it
  // writes the answer, so the count below needs no waiting.
  EXPECT_EQ(refused["error"].toObject()["code"].toInt(), -2009);
  EXPECT_FALSE(refused.contains("file"));
  EXPECT_EQ(folders(), 2u);

  // Fields 7 is contents 1, filename 2 and parent 4 together. The identifier in the answer becomes
  // the parent of the file made next.
  host.send({{"id", 10}, {"call", "create"}, {"fields", 7},
             {"template", QJsonObject{{"identifier", "new-folder"}, {"filename", "Clips"}, {"parent", ".root"},
                                      {"mime", "inode/directory"}}}});
  const QJsonObject folder = host.answer(10)["item"].toObject();
  ASSERT_EQ(folder["name"], "Clips");
  EXPECT_EQ(folder["mime"], "inode/directory");

  const std::string contents = served.home() + "/.local/share/pelkDrive/stage/notes.in";
  ASSERT_TRUE(platform::replace_file(contents, "first notes").ok());
  host.send({{"id", 11}, {"call", "create"}, {"fields", 7}, {"contents", QString::fromStdString(contents)},
             {"template", QJsonObject{{"identifier", "new-notes"}, {"filename", "notes.txt"},
                                      {"parent", folder["identifier"]}, {"mime", "text/plain"}}}});
  const QJsonObject made = host.answer(11);
  ASSERT_FALSE(made.contains("error")) << QJsonDocument(made).toJson().toStdString() << served.log();
  const QJsonObject notes = made["item"].toObject();
  EXPECT_EQ(notes["size"].toDouble(), 11);
  EXPECT_EQ(notes["mime"], "text/plain");

  // Fields 2 marks the filename alone as changed, though the template also carries parent and
  // type.
  host.send({{"id", 12}, {"call", "modify"}, {"fields", 2}, {"base", notes["contentVersion"]},
             {"template", QJsonObject{{"identifier", notes["identifier"]}, {"filename", "notes renamed.txt"},
                                      {"parent", folder["identifier"]}, {"mime", "text/plain"}}}});
  const QJsonObject renamed = host.answer(12);
  ASSERT_FALSE(renamed.contains("error")) << QJsonDocument(renamed).toJson().toStdString();
  EXPECT_EQ(renamed["item"].toObject()["name"], "notes renamed.txt");

  // The base is still the content version from before the rename, so this also checks that a
  // rename does not make a delete stale.
  host.send({{"id", 13}, {"call", "delete"}, {"identifier", notes["identifier"]}, {"base", notes["contentVersion"]},
             {"options", 0}});
  const QJsonObject deleted = host.answer(13);
  EXPECT_FALSE(deleted.contains("error")) << QJsonDocument(deleted).toJson().toStdString();
  EXPECT_EQ(host.end(), 0);

  app::Bytes ask;
  wire::put_u64(ask, 1000);
  wire::put_text(ask, "/");
  auto trash = app::decodeTrashList(*drive().request(app::DaemonOp::trashList, ask));
  ASSERT_TRUE(trash);
  bool held = false;
  // The daemon itself is asked, past the host. The path shows that the rename took hold before the
  // delete, and the size matches the 11 bytes of "first notes".
  for (const auto& r : trash->items) held = held || (r.path == "/Clips/notes renamed.txt" && r.size == 11);
  EXPECT_TRUE(held);
}

}  // namespace
}  // namespace pelk::provider
