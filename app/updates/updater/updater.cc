/*
 * Fetches a signed feed and the build it offers through libcurl, then turns the archive into a
 * checked folder through libarchive. check() parses a FeedItem only from bytes whose signature
 * verified, and stage() takes the address, length and digest on trust from the item it is handed,
 * so that item should come from check(). Both move bytes through fetch() into a Sink, which caps
 * and counts them. stage() has the archive read twice, by unsafeArchiveEntry() to judge it and by
 * unpackArchive() to write it, so both passes must read names alike, which entryName() sees to.
 */
#include "app/updates/updater/updater.h"

#include <arpa/inet.h>
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/installed_copies.h"
#include "platform/crypto.h"
#include "platform/curl/curl_global.h"
#include "platform/curve25519.h"
#include "platform/files.h"

namespace pelk::app::updates {
namespace {

UpdateError failure(int code, std::string description) {
  UpdateError e;
  e.code = code;
  e.description = std::move(description);
  return e;
}

// The host of an address "scheme://host[:port]/...", without brackets for IPv6.
std::string hostOf(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  // The host part ends at the first slash, question mark or hash. It is cut there before an @ is
  // sought, so that an @ in a path is not taken for the end of a user name.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // An IPv6 host holds colons itself, so it ends at its bracket: in [::1]:8080 the closing bracket
  // is at index 4, and substr(1, 3) leaves ::1.
  if (rest.starts_with("[")) return std::string(rest.substr(1, rest.find(']') - 1));
  return std::string(rest.substr(0, rest.find(':')));
}

// Where one transfer's bytes go: into text when it is set, otherwise to fd, which the Sink does
// not own. Callers fill the first three fields by position, so their order matters.
struct Sink {
  std::string* text = nullptr;
  int fd = -1;
  uint64_t cap = 0;
  uint64_t got = 0;
  bool over = false;
  bool failedWrite = false;
  const std::function<void(uint64_t)>* received = nullptr;
  uint64_t told = 0;
};

constexpr uint64_t kTellEvery = 256 * 1024;

// libcurl's write callback. Returning fewer bytes than were handed over makes libcurl end the
// transfer with a write error, which is how the cap is enforced while data is still arriving. The
// block that would pass the cap is neither stored nor counted.
size_t sinkWrite(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->got + n > sink->cap) {
    sink->over = true;
    return 0;
  }
  sink->got += n;
  if (sink->text) {
    sink->text->append(data, n);
  } else if (!platform::write_all(sink->fd, std::string_view(data, n), "download").ok()) {
    sink->failedWrite = true;
    return 0;
  }
  // Both the pointer and the function behind it are tested, because stage() sets the pointer even
  // when its caller gave no function. With blocks of 16 KiB, the sixteenth brings the difference
  // to 262144 and the first report goes out.
  if (sink->received && *sink->received && sink->got - sink->told >= kTellEvery) {
    (*sink->received)(sink->got - sink->told);
    sink->told = sink->got;
  }
  return n;
}

// One GET with no redirect, to a text or a file; the sentence of the failure otherwise.
Result<void, std::string> fetch(const std::string& url, bool loopbackHttp, Sink& sink) {
  if (!fetchAllowed(url, loopbackHttp)) return Err("refused to fetch " + url + ": only https is used");
  platform::curl_global_ready();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Err(std::string("could not start a transfer"));
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, loopbackHttp ? "http,https" : "https");
  // A redirect is not followed, so its 3xx status ends in the check for 200 below. The address
  // fetchAllowed() judged is thus the one that answers.
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which matters because these calls run off
  // the GUI thread.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  // A stalled transfer ends after 30 s below 1 byte a second rather than at a fixed length, so a
  // large build on a slow line still arrives.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, sinkWrite);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  const CURLcode done = curl_easy_perform(curl.get());
  // Asked before the transfer's own result, since passing the cap also shows up there, as a write
  // error that would hide the real reason.
  if (sink.over) return Err(url + " is longer than " + std::to_string(sink.cap) + " bytes");
  if (done != CURLE_OK) return Err("could not fetch " + url + ": " + curl_easy_strerror(done));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // The body of another answer has already reached the sink by now, so a caller must not use the
  // sink's content after an error.
  if (status != 200) return Err(url + " answered " + std::to_string(status));
  return {};
}

Result<std::string, std::string> fetchText(const std::string& url, const UpdaterSettings& s) {
  std::string text;
  Sink sink{&text, -1, s.feedCap};
  auto got = fetch(url, s.loopbackHttp, sink);
  if (!got.ok()) return Err(got.error());
  return text;
}

// Whether a path inside the folder stays inside it: relative, no "..", no empty name.
bool staysInside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  size_t at = 0;
  // The bound includes path.size() so that the last name is looked at too. Names are compared
  // whole: a/.. is refused, while ..a is an ordinary name.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(at, end - at);
    if (name == "..") return false;
    at = end + 1;
  }
  return true;
}

// Where a link's target leads from the entry's folder, or none when it leaves the folder.
bool linkStaysInside(std::string_view entry, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  std::vector<std::string_view> at;
  std::string_view folder = entry.substr(0, entry.rfind('/') == std::string_view::npos ? 0 : entry.rfind('/'));
  // Walks the entry's folder and then the target on one stack of names, and refuses as soon as a
  // .. finds it empty. For the entry app/lib/x, the target ../../y empties the stack and ends at
  // y, inside; ../../../y needs a third pop and is refused.
  for (std::string_view part : {folder, target}) {
    size_t i = 0;
    while (i < part.size()) {
      size_t end = part.find('/', i);
      if (end == std::string_view::npos) end = part.size();
      const std::string_view name = part.substr(i, end - i);
      i = end + 1;
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        if (at.empty()) return false;
        at.pop_back();
      } else {
        at.push_back(name);
      }
    }
  }
  return true;
}

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

ArchivePtr openArchive(const std::string& path) {
  ArchivePtr a(archive_read_new(), archive_read_free);
  archive_read_support_filter_all(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_gnutar(a.get());
  // Failure is told by a null pointer, which still needs its deleter named. The reader opened so
  // far is freed as it goes out of scope.
  if (archive_read_open_filename(a.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) return ArchivePtr(nullptr, archive_read_free);
  return a;
}

std::string entryName(struct archive_entry* e) {
  const char* p = archive_entry_pathname(e);
  std::string name = p ? p : "";
  while (name.starts_with("./")) name.erase(0, 2);
  return name;
}

}  // namespace

std::optional<FeedItem> feedItemOf(std::string_view json) {
  QJsonParseError error{};
  const auto doc = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  for (const char* key : {"version", "build", "notes", "url", "sha256"}) {
    if (!o.value(QLatin1String(key)).isString()) return std::nullopt;
  }
  const QJsonValue length = o.value(QLatin1String("length"));
  if (!length.isDouble()) return std::nullopt;
  const double bytes = length.toDouble();
  // The range is tested before the cast, as converting a negative or too large double to uint64_t
  // is undefined. Up to 9.0e15, below 2^53, a double holds each whole number exactly; 1.5 becomes
  // 1 in the cast, differs and is refused.
  if (bytes < 0 || bytes > 9.0e15 || bytes != static_cast<double>(static_cast<uint64_t>(bytes))) return std::nullopt;
  FeedItem item;
  item.version = o.value(QLatin1String("version")).toString().toStdString();
  item.build = o.value(QLatin1String("build")).toString().toStdString();
  item.notes = o.value(QLatin1String("notes")).toString().toStdString();
  item.url = o.value(QLatin1String("url")).toString().toStdString();
  item.sha256 = o.value(QLatin1String("sha256")).toString().toStdString();
  item.length = static_cast<uint64_t>(bytes);
  Bytes raw;
  if (item.sha256.size() != 64 || !platform::from_hex(item.sha256, raw)) return std::nullopt;
  // Lower case, because stage() compares the digest as plain text.
  for (char& c : item.sha256) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return item;
}

bool fetchAllowed(std::string_view url, bool loopbackHttp) {
  if (url.starts_with("https://")) return !hostOf(url).empty();
  if (!loopbackHttp || !url.starts_with("http://")) return false;
  const std::string host = hostOf(url);
  in_addr v4{};
  const bool loopbackV4 = ::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
  return host == "localhost" || host == "::1" || loopbackV4;
}

Result<FeedItem, UpdateError> Updater::check(int64_t installedBuild) const {
  auto feed = fetchText(settings_.feedUrl, settings_);
  if (!feed.ok()) return Err(failure(kUpdaterFailed, "the update feed could not be read: " + feed.error()));
  auto signature = fetchText(settings_.feedUrl + ".sig", settings_);
  if (!signature.ok()) return Err(failure(kBadSignature, "the update feed's signature could not be read: " + signature.error()));
  const auto key = spine::signingKeyOf(settings_.keyBase64);
  // The signature is checked over the bytes exactly as received and before they are parsed, so the
  // JSON reader meets signed data only.
  if (!key || signature->size() != 64 ||
      !platform::ed25519Verify(*key, *feed, platform::as_bytes(*signature))) {
    return Err(failure(kBadSignature, "the update feed's signature does not check out"));
  }
  auto item = feedItemOf(*feed);
  if (!item) return Err(failure(kUpdaterFailed, "the update feed does not read as an update"));
  // An equal build is not an update: with 120 installed, an offered 120 is refused and 121 passes.
  if (spine::AppMove::buildNumberOf(item->build) <= installedBuild) {
    return Err(failure(kNothingNewer, "no build newer than " + std::to_string(installedBuild) + " is offered"));
  }
  return *item;
}

Result<std::string, UpdateError> Updater::stage(const FeedItem& item, int64_t installedBuild, const std::string& staging,
                                                const std::function<void(uint64_t)>& received) const {
  const std::string download = staging + ".download";
  struct stat st {};
  // lstat rather than stat, so that even a link leading nowhere counts as being in the way.
  if (::lstat(staging.c_str(), &st) == 0) return Err(failure(kUpdaterFailed, staging + " is in the way"));
  ::unlink(download.c_str());
  // A leftover of an earlier run was just unlinked; O_EXCL then makes sure the file is newly
  // created here and no existing file or link is opened.
  auto fd = platform::open_file(download, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (!fd.ok()) return Err(failure(kUpdaterFailed, fd.error().text));
  struct Removal {
    std::string path;
    ~Removal() { ::unlink(path.c_str()); }
  } removal{download};

  // One byte of room beyond the signed length lets a longer body show itself. For a length of 1000
  // the cap is 1001: a body of 1001 bytes fails the comparison with item.length, and a longer one
  // sets over.
  Sink sink{nullptr, fd->get(), item.length + 1};
  sink.received = &received;
  auto got = fetch(item.url, settings_.loopbackHttp, sink);
  // Reports the rest below 256 KiB, also after a failed transfer, so the reports add up to
  // sink.got.
  if (received && sink.got > sink.told) received(sink.got - sink.told);
  if (sink.over || (got.ok() && sink.got != item.length)) {
    return Err(failure(kBadSignature, "the download is not the " + std::to_string(item.length) +
                                          " bytes the feed signed"));
  }
  if (!got.ok()) return Err(failure(kUpdaterFailed, got.error()));
  // The digest is settled before libarchive opens the file, so only bytes the feed vouched for are
  // parsed as an archive.
  const auto digest = spine::fileDigest(download);
  if (!digest || *digest != item.sha256) {
    return Err(failure(kBadSignature, "the download's SHA-256 is not the one the feed signed"));
  }
  if (auto unsafe = unsafeArchiveEntry(download)) return Err(failure(kFailedValidation, *unsafe));

  // For refusals from unpacking onwards, when the staging folder may exist, perhaps half filled. A
  // failed removal is ignored, so the caller still gets the reason for the refusal.
  const auto refuse = [&](int code, std::string why) {
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    return Err(failure(code, std::move(why)));
  };
  auto unpacked = unpackArchive(download, staging);
  if (!unpacked.ok()) return refuse(kFailedValidation, unpacked.error());
  if (auto problem = spine::signatureProblem(staging, settings_.keyBase64, settings_.identifier)) {
    return refuse(kFailedValidation, "the downloaded build does not check out: " + *problem);
  }
  // The feed's build number was only a claim about the archive; the unpacked copy's own number
  // decides. If the feed says 130 but the copy holds 118 with 120 installed, it is refused.
  const int64_t build = spine::AppMove::bundleBuild(staging);
  if (build <= installedBuild) {
    return refuse(kNotNewer, "the downloaded build " + std::to_string(build) + " is not newer than " +
                                 std::to_string(installedBuild));
  }
  return staging;
}

std::optional<std::string> unsafeArchiveEntry(const std::string& archive) {
  auto a = openArchive(archive);
  if (!a) return "the download is not an archive";
  struct archive_entry* e = nullptr;
  size_t entries = 0;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::string("the archive does not read: ") + archive_error_string(a.get());
    ++entries;
    const std::string name = entryName(e);
    const char* raw = archive_entry_pathname(e);
    if (!raw || raw[0] == '/' || !staysInside(name)) return "the archive entry " + name + " leaves the folder";
    const mode_t type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
      return "the archive entry " + name + " is a device, FIFO or socket";
    }
    if (archive_entry_mode(e) & (S_ISUID | S_ISGID)) return "the archive entry " + name + " is set-id";
    // A hard link's target is named from the archive's root, so it is judged like an entry's own
    // name. A symbolic link's target below starts from the link's folder and needs
    // linkStaysInside().
    if (const char* hard = archive_entry_hardlink(e)) {
      std::string target = hard;
      while (target.starts_with("./")) target.erase(0, 2);
      if (hard[0] == '/' || !staysInside(target)) return "the archive entry " + name + " links out of the folder";
    }
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(e);
      if (!target || !linkStaysInside(name, target)) return "the archive entry " + name + " links out of the folder";
    }
    if (archive_read_data_skip(a.get()) != ARCHIVE_OK) {
      return std::string("the archive does not read: ") + archive_error_string(a.get());
    }
  }
  // Without an entry the loop refuses nothing, so an empty archive would otherwise pass as fit to
  // unpack.
  if (entries == 0) return "the archive is empty";
  return std::nullopt;
}

Result<void, std::string> unpackArchive(const std::string& archive, const std::string& folder) {
  // mkdir fails when the folder exists, so nothing is unpacked among older files. Mode 0700 keeps
  // other accounts out meanwhile. On a later error the partial folder stays, and the caller has to
  // remove it, as stage() does.
  if (::mkdir(folder.c_str(), 0700) != 0) return Err("could not make " + folder + ": " + std::strerror(errno));
  auto a = openArchive(archive);
  if (!a) return Err(std::string("the download is not an archive"));
  std::unique_ptr<struct archive, decltype(&archive_write_free)> out(archive_write_disk_new(), archive_write_free);
  // The entries were judged already; the disk writer refuses the same again, and never follows a
  // link that an earlier entry made.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_NO_OVERWRITE);
  struct archive_entry* e = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Err(std::string("the archive does not read: ") + archive_error_string(a.get()));
    const std::string name = entryName(e);
    if (name.empty()) continue;
    // Names are put under the folder here, and hard link targets likewise, since the writer would
    // otherwise take them from the working directory. Symbolic link targets stay as they are,
    // being relative to the link.
    archive_entry_set_pathname(e, platform::join(folder, name).c_str());
    if (const char* hard = archive_entry_hardlink(e)) {
      std::string target = hard;
      while (target.starts_with("./")) target.erase(0, 2);
      archive_entry_set_hardlink(e, platform::join(folder, target).c_str());
    }
    // Takes away write permission for group and others and any special bits: 0775 becomes 0755 and
    // 0664 becomes 0644, while 0600 stays.
    archive_entry_set_perm(e, archive_entry_perm(e) & 0755);
    if (archive_write_header(out.get(), e) != ARCHIVE_OK) {
      return Err("could not unpack " + name + ": " + archive_error_string(out.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int d = archive_read_data_block(a.get(), &block, &size, &offset);
      if (d == ARCHIVE_EOF) break;
      if (d != ARCHIVE_OK) return Err("could not unpack " + name + ": " + archive_error_string(a.get()));
      // Each block goes to the offset it was read with, because a sparse file's blocks need not be
      // adjacent.
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
        return Err("could not unpack " + name + ": " + archive_error_string(out.get()));
      }
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
      return Err("could not unpack " + name + ": " + archive_error_string(out.get()));
    }
  }
  // Closing applies what the writer put off, such as the final modes of folders, so it has to
  // succeed before stage() checks the copy.
  if (archive_write_close(out.get()) != ARCHIVE_OK) return Err(std::string("could not finish unpacking"));
  return {};
}

}  // namespace pelk::app::updates
