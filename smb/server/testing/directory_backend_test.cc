/*
 * Runs a DirectoryBackend over real folders on a mounted tmpfs and checks both the SMB answers and
 * what the disk holds afterwards. The fixture prepares the folders, builds shares over them and
 * records the namespace changes they report, while a parameterised table pairs each disposition
 * with an absent name, a file and a folder. Calls mostly run to completion one at a time through
 * run_awaitable; the tests of delays and holds drive their own io_context so that operations can
 * be in flight. The last three tests use the backend's script to delay, hold or fail chosen
 * operations.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "platform/clock.h"
#include "smb/protocol/filetime.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/run_awaitable.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::smb::testing {
namespace {

using pelk::testing::MountedDisk;
using pelk::testing::TempDir;

// Takes value() without a check, so the text must be a valid path. Folders are separated by
// backslashes, and the empty string is what the link test opens to list the share's root.
SmbPath path_of(std::string_view text) { return SmbPath::from_str(text).value(); }

// A share on a fresh tmpfs: the share's root and, beside it (outside the root), the streams'
// sidecar folder and a file no open may reach.
class DirectoryBackendTest : public ::testing::Test {
 protected:
  DirectoryBackendTest()
      : disk_(MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "share-disk", 64 << 20)),
        root_(disk_.path() + "/root"),
        streams_(disk_.path() + "/streams") {
    ::mkdir(root_.c_str(), 0700);
    ::mkdir(streams_.c_str(), 0700);
    put(disk_.path() + "/outside", "secret");
  }

  // Replaces any root the caller set, but installs the recorder only when no callback was given.
  // That callback captures this, so the backend must not report a change once the fixture is gone.
  std::shared_ptr<DirectoryBackend> share(DirectoryShare s = {}) {
    s.root = root_;
    if (!s.on_change) {
      s.on_change = [this](const NamespaceChange& c) {
        std::lock_guard lock(mu_);
        changes_.push_back(c);
      };
    }
    return DirectoryBackend::make(std::move(s)).value();
  }
  // Turns on the sidecar, server-side copy and the operations by identity together. Tests compare
  // it with a plain share(), where streams are refused and the other two give an empty optional.
  std::shared_ptr<DirectoryBackend> share_with_everything() {
    DirectoryShare s;
    s.streams_folder = streams_;
    s.server_side_copy = true;
    s.by_identity = true;
    return share(std::move(s));
  }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so the next backend call sees all the bytes. Existing content is replaced, not appended
  // to.
  static void put(const std::string& path, std::string_view bytes) { std::ofstream(path) << bytes; }
  std::string in_root(std::string_view rel) const { return root_ + "/" + std::string(rel); }
  // A file that cannot be opened also reads as an empty string, so comparing with "" says nothing
  // about existence. The EmptyFile rows of the table get that from the open and stat that succeed
  // first.
  static std::string contents(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Uses lstat, so a symbolic link to a folder does not count as a folder.
  static bool is_dir(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // With lstat a link counts as existing even when its target does not.
  static bool exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
  }
  // Copies the list under the lock, so the caller can go through it while the backend may still be
  // reporting.
  std::vector<NamespaceChange> changes() {
    std::lock_guard lock(mu_);
    return changes_;
  }

  // Runs the open to its end before returning. A test that needs an open still in flight has to
  // spawn it on an io_context of its own.
  static SmbResult<std::unique_ptr<Handle>> open(DirectoryBackend& b, std::string_view path, OpenOptions o) {
    return run_awaitable(b.open(path_of(path), o));
  }
  // Closing consumes the handle, so callers move it out of the result that held it and must not
  // use it again.
  static SmbResult<void> close(std::unique_ptr<Handle> h) { return run_awaitable(Handle::close(std::move(h))); }

  // Declaration order matters here: parent_ must exist before disk_ is made inside it, and disk_
  // before the two paths derived from it. Destruction runs the other way, so the disk goes before
  // the folder that holds it.
  TempDir parent_;
  MountedDisk disk_;
  std::string root_;
  std::string streams_;
  // Guards changes_, which the backend's callback appends to and changes() reads.
  std::mutex mu_;
  std::vector<NamespaceChange> changes_;
};

enum class Before { Absent, File, Folder };
enum class Demand { Directory, NonDirectory };
// File means the old bytes survived. EmptyFile covers both a newly created file and an existing
// one whose content was discarded.
enum class After { File, EmptyFile, Folder, Nothing };

// One row of the table. In a row with an error, the name holds afterwards what it held before: a
// refused open must leave no trace.
struct DispositionCase {
  Disposition disposition;
  Before before;
  Demand demand;
  std::optional<SmbError> error;  // none: opens
  After after;                    // what the name holds afterwards
};

// The enum values index the arrays, so the strings must stay in the order of the enumerators. A
// row of Create, File and NonDirectory becomes "Create_File_NonDirectory"; gtest needs such names
// to be unique and made of letters, digits and underscores.
std::string name_of(const DispositionCase& c) {
  static const char* d[] = {"Open", "Create", "OpenIf", "OverwriteIf", "Overwrite"};
  static const char* b[] = {"Absent", "File", "Folder"};
  return std::string(d[int(c.disposition)]) + "_" + b[int(c.before)] +
         (c.demand == Demand::Directory ? "_Directory" : "_NonDirectory");
}

class DispositionTest : public DirectoryBackendTest, public ::testing::WithParamInterface<DispositionCase> {};

// Sets up the name directly on disk, opens it through the backend, then checks the answer, the
// disk and the reported changes in that order. The handle is closed before the disk is looked at.
TEST_P(DispositionTest, AnswersAndLeavesTheNameAsTheDispositionSays) {
  const DispositionCase& c = GetParam();
  if (c.before == Before::File) put(in_root("item"), "old bytes");
  if (c.before == Before::Folder) ::mkdir(in_root("item").c_str(), 0700);
  auto backend = share();
  OpenOptions o;
  o.read = true;
  o.write = true;
  o.data = true;
  o.disposition = c.disposition;
  // Exactly one of the two flags is set in each row, so an open that accepts either kind is not
  // covered by this table.
  o.directory = c.demand == Demand::Directory;
  o.non_directory = c.demand == Demand::NonDirectory;
  auto got = open(*backend, "item", o);
  if (c.error) {
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), *c.error) << got.error().debug();
  } else {
    ASSERT_TRUE(got.ok()) << got.error().debug();
    auto st = run_awaitable((*got)->stat());
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(st->is_dir, c.after == After::Folder);
    EXPECT_EQ(st->name, "item");
    // identity() is optional, and an empty one never equals a number, so this also requires the
    // handle to have an identity.
    EXPECT_EQ((*got)->identity(), st->file_id);
    EXPECT_TRUE(close(std::move(got).value()).ok());
  }
  switch (c.after) {
    case After::Nothing: EXPECT_FALSE(exists(in_root("item"))); break;
    case After::Folder: EXPECT_TRUE(is_dir(in_root("item"))); break;
    case After::File: EXPECT_EQ(contents(in_root("item")), "old bytes"); break;
    case After::EmptyFile: EXPECT_EQ(contents(in_root("item")), ""); break;
  }
  // Only a name that came into being is a namespace change. OverwriteIf on an existing file
  // empties it but leaves the name alone, so that row expects no report, while OverwriteIf on an
  // absent name expects one.
  const bool created = c.before == Before::Absent && !c.error;
  EXPECT_EQ(changes().size(), created ? 1u : 0u);
}

using D = Disposition;
using B = Before;
using M = Demand;
using A = After;
const SmbError kNotFound = SmbError::NotFound, kExists = SmbError::Exists, kNotDir = SmbError::NotADirectory,
               kIsDir = SmbError::IsDirectory;

// Five dispositions, three starting states and two demands give 30 rows. Two patterns are easy to
// miss: Create on a taken name answers Exists whichever kind was demanded, and the overwriting
// dispositions answer IsDirectory for a folder even when a directory was demanded.
INSTANTIATE_TEST_SUITE_P(
    EveryCase, DispositionTest,
    ::testing::Values(
        DispositionCase{D::Open, B::Absent, M::Directory, kNotFound, A::Nothing},
        DispositionCase{D::Open, B::Absent, M::NonDirectory, kNotFound, A::Nothing},
        DispositionCase{D::Open, B::File, M::Directory, kNotDir, A::File},
        DispositionCase{D::Open, B::File, M::NonDirectory, {}, A::File},
        DispositionCase{D::Open, B::Folder, M::Directory, {}, A::Folder},
        DispositionCase{D::Open, B::Folder, M::NonDirectory, kIsDir, A::Folder},
        DispositionCase{D::Create, B::Absent, M::Directory, {}, A::Folder},
        DispositionCase{D::Create, B::Absent, M::NonDirectory, {}, A::EmptyFile},
        DispositionCase{D::Create, B::File, M::Directory, kExists, A::File},
        DispositionCase{D::Create, B::File, M::NonDirectory, kExists, A::File},
        DispositionCase{D::Create, B::Folder, M::Directory, kExists, A::Folder},
        DispositionCase{D::Create, B::Folder, M::NonDirectory, kExists, A::Folder},
        DispositionCase{D::OpenIf, B::Absent, M::Directory, {}, A::Folder},
        DispositionCase{D::OpenIf, B::Absent, M::NonDirectory, {}, A::EmptyFile},
        DispositionCase{D::OpenIf, B::File, M::Directory, kNotDir, A::File},
        DispositionCase{D::OpenIf, B::File, M::NonDirectory, {}, A::File},
        DispositionCase{D::OpenIf, B::Folder, M::Directory, {}, A::Folder},
        DispositionCase{D::OpenIf, B::Folder, M::NonDirectory, kIsDir, A::Folder},
        DispositionCase{D::OverwriteIf, B::Absent, M::Directory, {}, A::Folder},
        DispositionCase{D::OverwriteIf, B::Absent, M::NonDirectory, {}, A::EmptyFile},
        DispositionCase{D::OverwriteIf, B::File, M::Directory, kNotDir, A::File},
        DispositionCase{D::OverwriteIf, B::File, M::NonDirectory, {}, A::EmptyFile},
        DispositionCase{D::OverwriteIf, B::Folder, M::Directory, kIsDir, A::Folder},
        DispositionCase{D::OverwriteIf, B::Folder, M::NonDirectory, kIsDir, A::Folder},
        DispositionCase{D::Overwrite, B::Absent, M::Directory, kNotFound, A::Nothing},
        DispositionCase{D::Overwrite, B::Absent, M::NonDirectory, kNotFound, A::Nothing},
        DispositionCase{D::Overwrite, B::File, M::Directory, kNotDir, A::File},
        DispositionCase{D::Overwrite, B::File, M::NonDirectory, {}, A::EmptyFile},
        DispositionCase{D::Overwrite, B::Folder, M::Directory, kIsDir, A::Folder},
        DispositionCase{D::Overwrite, B::Folder, M::NonDirectory, kIsDir, A::Folder}),
    [](const ::testing::TestParamInfo<DispositionCase>& i) { return name_of(i.param); });

TEST_F(DirectoryBackendTest, AMissingParentIsPathNotFoundWhateverTheDisposition) {
  put(in_root("file"), "x");
  auto backend = share();
  // The parent fails in two ways: "nowhere" does not exist, and "file" exists but is not a folder.
  // Both must give the same answer, even for the dispositions that would create the last name.
  for (const char* path : {"nowhere\\item", "file\\item"}) {
    for (D d : {D::Open, D::Create, D::OpenIf, D::OverwriteIf, D::Overwrite}) {
      auto got = open(*backend, path, OpenOptions{.write = true, .disposition = d});
      ASSERT_FALSE(got.ok()) << path;
      EXPECT_EQ(got.error(), SmbError(SmbError::PathNotFound)) << path << " " << got.error().debug();
    }
  }
}

TEST_F(DirectoryBackendTest, NothingOutsideTheRootIsReachedThroughALink) {
  ASSERT_EQ(::symlink("../outside", in_root("to-outside").c_str()), 0);
  // An absolute link to the disk's top folder, so "to-disk\outside" meets the link in the middle
  // of the path, whereas "to-outside" meets one at its end.
  ASSERT_EQ(::symlink(disk_.path().c_str(), in_root("to-disk").c_str()), 0);
  ::mkdir(in_root("dir").c_str(), 0700);
  put(in_root("dir/inner"), "inner");
  ASSERT_EQ(::symlink("dir", in_root("to-dir").c_str()), 0);
  auto backend = share();
  // The last two paths lead to a folder inside the root and are refused all the same: the rule is
  // that links are not followed, not merely that the target must lie within the share.
  for (const char* path : {"to-outside", "to-disk\\outside", "to-dir\\inner", "to-dir"}) {
    for (D d : {D::Open, D::OpenIf, D::Overwrite}) {
      auto got = open(*backend, path, OpenOptions{.read = true, .write = true, .disposition = d});
      ASSERT_FALSE(got.ok()) << path;
      // Either refusal will do, since what matters is that the link is not followed, not which of
      // the two errors says so.
      EXPECT_TRUE(got.error() == SmbError(SmbError::AccessDenied) || got.error() == SmbError(SmbError::PathNotFound))
          << path << ": " << got.error().debug();
    }
  }
  // Overwrite was among the dispositions tried, so a link that was followed would have emptied
  // this file.
  EXPECT_EQ(contents(disk_.path() + "/outside"), "secret");
  auto listing_handle = open(*backend, "", OpenOptions{.read = true, .directory = true});
  ASSERT_TRUE(listing_handle.ok());
  auto listing = run_awaitable((*listing_handle)->list_dir(std::nullopt));
  ASSERT_TRUE(listing.ok());
  // rfind with position 0 can match only at the start, so it returns 0 exactly for names beginning
  // with "to-".
  for (const DirEntry& e : *listing) EXPECT_NE(e.name.rfind("to-", 0), 0u) << "a link is listed: " << e.name;
}

TEST_F(DirectoryBackendTest, RenameKeepsOrReplacesTheTargetAsAsked) {
  put(in_root("a"), "A");
  put(in_root("b"), "B");
  auto backend = share();
  // With replacement off and the target taken, both files must keep their content and no change
  // may be reported.
  auto refused = run_awaitable(backend->rename(path_of("a"), path_of("b"), false));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), SmbError(SmbError::Exists));
  EXPECT_EQ(contents(in_root("a")), "A");
  EXPECT_EQ(contents(in_root("b")), "B");
  EXPECT_TRUE(changes().empty());

  ASSERT_TRUE(run_awaitable(backend->rename(path_of("a"), path_of("b"), true)).ok());
  EXPECT_FALSE(exists(in_root("a")));
  EXPECT_EQ(contents(in_root("b")), "A");

  ::mkdir(in_root("sub").c_str(), 0700);
  ASSERT_TRUE(run_awaitable(backend->rename(path_of("b"), path_of("sub\\c"), false)).ok());
  EXPECT_EQ(contents(in_root("sub/c")), "A");
  auto missing = run_awaitable(backend->rename(path_of("gone"), path_of("d"), false));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), SmbError(SmbError::NotFound));

  // Only the two renames that succeeded are reported. The refused one, the one with a missing
  // source and the folder made directly on the disk add nothing, so seen[1] is the move from b
  // into sub.
  const auto seen = changes();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].kind, NamespaceChange::Kind::Renamed);
  EXPECT_EQ(seen[1].path, path_of("b"));
  EXPECT_EQ(seen[1].to, path_of("sub\\c"));
}

TEST_F(DirectoryBackendTest, ListingsGiveDotsFirstThenTheEntriesMatchingWithoutCase) {
  ::mkdir(in_root("Docs").c_str(), 0700);
  put(in_root("Docs/Report.TXT"), "12345");
  put(in_root("Docs/notes.md"), "1");
  ::mkdir(in_root("Docs/sub").c_str(), 0700);
  auto backend = share();
  auto docs = open(*backend, "Docs", OpenOptions{.read = true, .directory = true});
  ASSERT_TRUE(docs.ok());
  auto all = run_awaitable((*docs)->list_dir(std::nullopt));
  ASSERT_TRUE(all.ok());
  std::vector<std::string> names;
  for (const DirEntry& e : *all) names.push_back(e.name);
  // After the dots the names are in byte order, where the capital R comes before the small n. The
  // checks by index below depend on this order.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Report.TXT", "notes.md", "sub"}));
  const auto self = run_awaitable((*docs)->stat());
  ASSERT_TRUE(self.ok());
  // The "." entry must carry the folder's own id, the same one that stat gives through the open
  // handle.
  EXPECT_EQ((*all)[0].file_id, self->file_id);
  EXPECT_TRUE((*all)[0].is_dir);
  EXPECT_EQ((*all)[2].size, 5u);
  EXPECT_FALSE((*all)[2].is_dir);
  EXPECT_TRUE((*all)[4].is_dir);
  EXPECT_NE((*all)[2].written, 0u);
  EXPECT_NE((*all)[2].created, 0u);

  // The pattern is in lower case and the file's extension in capitals. A size of exactly 1 also
  // shows that the two dot entries are filtered by the pattern like the rest.
  auto txt = run_awaitable((*docs)->list_dir(std::string("*.txt")));
  ASSERT_TRUE(txt.ok());
  ASSERT_EQ(txt->size(), 1u);
  EXPECT_EQ((*txt)[0].name, "Report.TXT");

  auto file = open(*backend, "Docs\\notes.md", OpenOptions{.read = true});
  ASSERT_TRUE(file.ok());
  auto not_a_folder = run_awaitable((*file)->list_dir(std::nullopt));
  ASSERT_FALSE(not_a_folder.ok());
  EXPECT_EQ(not_a_folder.error(), SmbError(SmbError::NotADirectory));
}

TEST_F(DirectoryBackendTest, ReadsWritesAndTruncationReachTheFile) {
  auto backend = share();
  auto h = open(*backend, "f", OpenOptions{.read = true, .write = true, .disposition = D::Create});
  ASSERT_TRUE(h.ok());
  const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
  // Writing 5 bytes at offset 3 of an empty file leaves a gap of 3 zero bytes and a length of 8.
  // The read that follows asks for 100 bytes and gets just those 8.
  EXPECT_EQ(*run_awaitable((*h)->write(3, hello)), 5u);
  EXPECT_EQ(*run_awaitable((*h)->read(0, 100)), (Bytes{0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));
  // Cutting to 4 bytes leaves three zeros and 'h', so a read from offset 2 gives a zero and 'h'.
  ASSERT_TRUE(run_awaitable((*h)->truncate(4)).ok());
  EXPECT_EQ(*run_awaitable((*h)->read(2, 100)), (Bytes{0, 'h'}));
  ASSERT_TRUE(run_awaitable((*h)->flush()).ok());
  const uint64_t written = filetime_from_unix(1'600'000'000, 500);
  ASSERT_TRUE(run_awaitable((*h)->set_times(FileTimes{.written = written})).ok());
  EXPECT_EQ(run_awaitable((*h)->stat())->written, written);

  // A second handle on the same file while the first is still open for writing: the right to write
  // belongs to each handle, not to the file.
  auto reader = open(*backend, "f", OpenOptions{.read = true});
  ASSERT_TRUE(reader.ok());
  auto refused = run_awaitable((*reader)->write(0, hello));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), SmbError(SmbError::AccessDenied)) << "an open without write access";
}

TEST_F(DirectoryBackendTest, AReadOnlyShareRefusesEveryChange) {
  put(in_root("f"), "kept");
  auto backend = share(DirectoryShare{.read_only = true});
  EXPECT_EQ(backend->capabilities(), kCapReadOnly);
  for (D d : {D::Create, D::OpenIf, D::OverwriteIf, D::Overwrite}) {
    // Create gets an unused name because "f" exists and could be refused for that alone. The
    // others open "f", where OpenIf would change no name but still asks for write access.
    auto got = open(*backend, d == D::Create ? "new" : "f", OpenOptions{.write = true, .disposition = d});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), SmbError(SmbError::AccessDenied));
  }
  EXPECT_EQ(run_awaitable(backend->unlink(path_of("f"))).error(), SmbError(SmbError::AccessDenied));
  EXPECT_EQ(run_awaitable(backend->rename(path_of("f"), path_of("g"), true)).error(),
            SmbError(SmbError::AccessDenied));
  EXPECT_EQ(contents(in_root("f")), "kept");
  // Reading must still work, otherwise a share that refused everything would pass the checks
  // above.
  EXPECT_TRUE(open(*backend, "f", OpenOptions{.read = true}).ok());
}

TEST_F(DirectoryBackendTest, NamedStreamsLiveBesideTheRootAndGoWithTheirFile) {
  put(in_root("f"), "data");
  auto backend = share_with_everything();
  EXPECT_EQ(backend->capabilities(), kCapNamedStreams | kCapServerSideCopy);
  auto s = open(*backend, "f:tag", OpenOptions{.write = true, .disposition = D::OpenIf});
  ASSERT_TRUE(s.ok()) << s.error().debug();
  EXPECT_EQ(*run_awaitable((*s)->write(0, Bytes{1, 2, 3})), 3u);
  ASSERT_TRUE(close(std::move(s).value()).ok());
  EXPECT_EQ(contents(in_root("f")), "data") << "the stream is not the file's data";

  auto f = open(*backend, "f", OpenOptions{.read = true});
  ASSERT_TRUE(f.ok());
  auto streams = run_awaitable((*f)->list_streams());
  ASSERT_TRUE(streams.ok());
  // The stream is listed without the file's name and with its own size, the 3 bytes written above,
  // not the 4 bytes of "data".
  EXPECT_EQ(*streams, (std::vector<StreamInfo>{{"tag", 3}}));
  auto missing = open(*backend, "f:other", OpenOptions{.read = true});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), SmbError(SmbError::NotFound));

  ASSERT_TRUE(run_awaitable(backend->unlink(path_of("f"))).ok());
  put(in_root("g"), "");
  struct stat st{};
  ASSERT_EQ(::stat(streams_.c_str(), &st), 0);
  // On tmpfs a folder has two links of its own and one more for each subfolder, so a count of 2
  // means that no folder is left in the sidecar.
  EXPECT_EQ(st.st_nlink, 2u) << "the sidecar still holds a folder of a deleted file";

  auto plain = share();
  // The file g exists, so the refusal is about the stream in the name and not about a missing
  // file.
  auto refused = open(*plain, "g:tag", OpenOptions{.write = true, .disposition = D::OpenIf});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), SmbError(SmbError::NameInvalid)) << "a share without streams";
}

TEST_F(DirectoryBackendTest, ServerSideCopyAndTheOperationsByIdentity) {
  put(in_root("src"), std::string(3 << 20, 'z'));
  ::mkdir(in_root("full").c_str(), 0700);
  put(in_root("full/x"), "x");
  auto backend = share_with_everything();
  auto src = open(*backend, "src", OpenOptions{.read = true});
  ASSERT_TRUE(src.ok());
  const uint64_t src_id = *(*src)->identity();
  auto dst = open(*backend, "dst", OpenOptions{.write = true, .disposition = D::Create});
  ASSERT_TRUE(dst.ok());
  // The result has two layers: an empty optional means the operation is not supported, while a
  // value holds its success or error. Hence the double dereference below to reach the byte count,
  // 3 << 20 or 3,145,728.
  auto copied = run_awaitable((*dst)->copy_from(src_id));
  ASSERT_TRUE(copied.has_value() && copied->ok());
  EXPECT_EQ(**copied, uint64_t(3 << 20));
  EXPECT_EQ(contents(in_root("dst")), contents(in_root("src")));

  auto full = open(*backend, "full", OpenOptions{.read = true, .directory = true});
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(run_awaitable(backend->can_unlink_id(*(*full)->identity()))->error(), SmbError(SmbError::NotEmpty));
  EXPECT_TRUE(run_awaitable(backend->can_unlink_id(src_id))->ok());
  // The file is moved by its identity while src is still open, and the same id must go on finding
  // it at its new place in the calls that follow.
  ASSERT_TRUE(run_awaitable(backend->rename_id(src_id, path_of("full\\moved"), false))->ok());
  EXPECT_EQ(contents(in_root("full/moved")).size(), size_t(3 << 20));
  EXPECT_EQ(run_awaitable(backend->rename_id(src_id, path_of("dst"), false))->error(), SmbError(SmbError::Exists));
  ASSERT_TRUE(run_awaitable(backend->unlink_id(src_id, (*src)->opened_at()))->ok());
  EXPECT_FALSE(exists(in_root("full/moved")));
  // The file is gone, so its id now gives an error inside the optional, unlike the share below,
  // where the optional itself is empty.
  EXPECT_EQ(run_awaitable(backend->unlink_id(src_id, 0))->error(), SmbError(SmbError::NotFound));

  // This share covers the same root, but without by_identity or server_side_copy. Each call must
  // answer with an empty optional rather than an error.
  auto by_path = share();
  EXPECT_FALSE(run_awaitable(by_path->unlink_id(src_id, 0)).has_value());
  EXPECT_FALSE(run_awaitable(by_path->can_unlink_id(src_id)).has_value());
  EXPECT_FALSE(run_awaitable(by_path->rename_id(src_id, path_of("y"), true)).has_value());
  auto plain_dst = open(*by_path, "dst", OpenOptions{.write = true});
  ASSERT_TRUE(plain_dst.ok());
  EXPECT_FALSE(run_awaitable((*plain_dst)->copy_from(src_id)).has_value());
}

TEST_F(DirectoryBackendTest, TwoDelayedClosesOnOneThreadWaitTogether) {
  put(in_root("f"), "x");
  auto backend = share();
  // Only Close is delayed, so the opens that follow take no extra time and stay outside the
  // measurement.
  backend->script().delay(BackendOp::Close, std::chrono::seconds(1));
  std::vector<std::unique_ptr<Handle>> handles;
  for (int i = 0; i < 2; ++i) handles.push_back(std::move(open(*backend, "f", OpenOptions{.read = true})).value());

  // Only this thread runs the context, so closed needs no lock. It also means that a delay which
  // blocked the thread would hold up the other close.
  asio::io_context io(1);
  int closed = 0;
  for (auto& h : handles) {
    // co_spawn keeps the lambda alive while its coroutine runs, so the captured handle stays
    // valid; mutable is needed to move it out again.
    asio::co_spawn(
        io,
        [&closed, h = std::move(h)]() mutable -> asio::awaitable<void> {
          if ((co_await Handle::close(std::move(h))).ok()) ++closed;
        },
        asio::detached);
  }
  // The spawned coroutines do not start until io.run(), so the watch covers both closes from the
  // beginning.
  const platform::Stopwatch watch;
  io.run();
  EXPECT_EQ(closed, 2);
  EXPECT_GE(watch.seconds(), 1.0);
  // One after the other they take 2 s at least; together, one delay's time and however late the timers fire.
  EXPECT_LT(watch.seconds(), 2.0) << "the delays ran one after the other: a delay held the runtime's thread";
}

TEST_F(DirectoryBackendTest, AHeldOpenGoesOnWhenReleased) {
  put(in_root("f"), "x");
  auto backend = share();
  // The hold must be in place before the open is spawned, or the open could pass without stopping.
  auto hold = backend->script().hold(BackendOp::Open);
  asio::io_context io(1);
  std::optional<SmbResult<std::unique_ptr<Handle>>> got;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        got.emplace(co_await backend->open(path_of("f"), OpenOptions{.read = true}));
      },
      asio::detached);
  // The context runs on its own thread because this one has to wait for the open to arrive at its
  // hold.
  std::thread runtime([&] { io.run(); });
  // EXPECT rather than ASSERT: an early return here would skip the release and the join, and
  // destroying a thread that is still joinable ends the process.
  EXPECT_TRUE(hold->await_waiting(1, std::chrono::seconds(60))) << "the open never reached its hold";
  EXPECT_EQ(hold->waiting(), 1u);
  EXPECT_FALSE(got.has_value()) << "the open went on before its release";
  hold->release();
  // Joining also makes the value written by the other thread visible here, so got can be read
  // without a lock.
  runtime.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->ok());
  EXPECT_EQ(hold->waiting(), 0u);
}

TEST_F(DirectoryBackendTest, EachFaultComesBackAsTheGivenError) {
  put(in_root("f"), "x");
  auto backend = share_with_everything();
  // Opened before any fault is set, as the handle's own operations in the table need a working
  // handle.
  auto h = std::move(open(*backend, "f", OpenOptions{.read = true, .write = true})).value();
  const uint64_t id = *h->identity();
  const SmbError faults[] = {SmbError::Offline, SmbError::DiskFull, SmbError::Sharing,
                             SmbError::io(SmbError::IoKind::TimedOut, "daemon timed out")};
  using Call = std::function<SmbResult<void>()>;
  // Gives results of different types the one type the table stores, discarding the value and
  // keeping the error.
  auto drop = [](auto r) -> SmbResult<void> {
    if (!r.ok()) return std::move(r).failure();
    return {};
  };
  // The calls by identity and copy_from return optionals, which are dereferenced without a check;
  // that works only because this share supports them. ListDir is called on a file, so the given
  // fault must also win over NotADirectory.
  const std::pair<BackendOp, Call> calls[] = {
      {BackendOp::Open, [&] { return drop(open(*backend, "f", OpenOptions{.read = true})); }},
      {BackendOp::Unlink, [&] { return run_awaitable(backend->unlink(path_of("f"))); }},
      {BackendOp::Rename, [&] { return run_awaitable(backend->rename(path_of("f"), path_of("g"), false)); }},
      {BackendOp::UnlinkId, [&] { return *run_awaitable(backend->unlink_id(id, 0)); }},
      {BackendOp::CanUnlinkId, [&] { return *run_awaitable(backend->can_unlink_id(id)); }},
      {BackendOp::RenameId, [&] { return *run_awaitable(backend->rename_id(id, path_of("g"), false)); }},
      {BackendOp::Read, [&] { return drop(run_awaitable(h->read(0, 1))); }},
      {BackendOp::Write, [&] { return drop(run_awaitable(h->write(0, Bytes{1}))); }},
      {BackendOp::Flush, [&] { return run_awaitable(h->flush()); }},
      {BackendOp::Stat, [&] { return drop(run_awaitable(h->stat())); }},
      {BackendOp::SetTimes, [&] { return run_awaitable(h->set_times(FileTimes{})); }},
      {BackendOp::Truncate, [&] { return run_awaitable(h->truncate(0)); }},
      {BackendOp::ListDir, [&] { return drop(run_awaitable(h->list_dir(std::nullopt))); }},
      {BackendOp::ListStreams, [&] { return drop(run_awaitable(h->list_streams())); }},
      {BackendOp::CopyFrom, [&] { return drop(*run_awaitable(h->copy_from(id))); }},
  };
  for (const SmbError& fault : faults) {
    for (const auto& [op, call] : calls) {
      // One fault is set at a time and cleared before the checks, so it cannot reach the next
      // call. With 4 faults and 15 operations this makes 60 rounds.
      backend->script().fail(op, fault);
      auto got = call();
      backend->script().clear(op);
      ASSERT_FALSE(got.ok()) << int(op);
      EXPECT_EQ(got.error(), fault) << int(op) << " gave " << got.error().debug();
    }
  }
  // Unlink, Rename, Write and Truncate would each have altered the file, so its old content shows
  // that the fault came instead of the operation, not after it.
  EXPECT_EQ(contents(in_root("f")), "x") << "a failed operation changed the file";
  // Close comes last and outside the table because it consumes the handle that the other calls
  // share.
  backend->script().fail(BackendOp::Close, SmbError::Offline);
  EXPECT_EQ(close(std::move(h)).error(), SmbError(SmbError::Offline));
}

}  // namespace
}  // namespace pelk::smb::testing
