// A signed update feed on loopback for tests: a copy folder signed with the test key, packed into
// a tar.gz of chosen entries (crafted entries too: devices, FIFOs, set-id files, links), and an
// HTTP server on 127.0.0.1 answering the feed, its signature and the archive from memory.
// Thread-safety: the server answers on its own thread; set what it serves before a request.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/spine/relocation/copy_manifest.h"
#include "platform/crypto.h"
#include "platform/curve25519.h"
#include "platform/files.h"

namespace pelk::app::updates::testing {

struct PackedEntry {
  std::string path;
  mode_t type = AE_IFREG;
  mode_t perm = 0644;
  std::string data;  // a file's bytes
  std::string link;  // a symbolic link's target, or a hard link's path (hard = true)
  bool hard = false;
};

// The entries of every file and folder under `folder`, paths relative to it.
inline std::vector<PackedEntry> entriesOf(const std::string& folder) {
  std::vector<PackedEntry> out;
  for (auto it = std::filesystem::recursive_directory_iterator(folder);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    PackedEntry e;
    e.path = it->path().lexically_relative(folder).string();
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    e.perm = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) {
      e.type = AE_IFDIR;
    } else if (S_ISLNK(st.st_mode)) {
      e.type = AE_IFLNK;
      e.link = std::filesystem::read_symlink(it->path()).string();
    } else {
      e.data = platform::read_file(it->path().string()).value_or("");
    }
    out.push_back(std::move(e));
  }
  return out;
}

// A gzip-compressed tar of the entries, in memory.
inline std::string packed(const std::vector<PackedEntry>& entries) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* user, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.perm);
    if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    if (e.hard) archive_entry_set_hardlink(entry, e.link.c_str());
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    archive_entry_set_size(entry, e.type == AE_IFREG && !e.hard ? static_cast<la_int64_t>(e.data.size()) : 0);
    archive_write_header(a, entry);
    if (e.type == AE_IFREG && !e.hard) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A copy at `folder` with a program and a library file, signed with `key` as build/version.
inline bool signedCopy(const std::string& folder, const spine::SigningKey& key, const std::string& build,
                       const std::string& version) {
  std::error_code ec;
  std::filesystem::create_directories(folder + "/bin", ec);
  std::filesystem::create_directories(folder + "/share/pelkDrive", ec);
  if (ec) return false;
  if (!platform::replace_file(folder + "/bin/pelkDrive", "#!/bin/sh\necho build " + build + "\n", 0755).ok()) return false;
  if (!platform::replace_file(folder + "/share/pelkDrive/notes.txt", "version " + version + "\n", 0644).ok()) return false;
  return spine::signCopy(folder, key, build, version).ok();
}

inline std::string sha256Hex(const std::string& bytes) { return platform::to_hex(platform::sha256(platform::as_bytes(bytes))); }

// The feed's JSON for an archive at `url`.
inline std::string feedJson(const std::string& version, const std::string& build, const std::string& notes,
                            const std::string& url, const std::string& archive) {
  return "{\"version\": \"" + version + "\", \"build\": \"" + build + "\", \"notes\": \"" + notes +
         "\", \"url\": \"" + url + "\", \"length\": " + std::to_string(archive.size()) + ", \"sha256\": \"" +
         sha256Hex(archive) + "\"}";
}

class LoopbackFeed {
 public:
  // On `port` of 127.0.0.1, or on any free one for 0.
  explicit LoopbackFeed(int port = 0) {
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      ++asked_[req.path];
      auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : server_.bind_to_port("127.0.0.1", port) ? port : -1;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bound and listening already; waiting for the loop keeps a stop from racing its start.
    for (int i = 0; i < 5000 && !server_.is_running(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackFeed() {
    server_.stop();
    thread_.join();
  }

  // False when the port asked for could not be bound.
  bool bound() const { return port_ > 0; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void serve(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(bytes);
  }
  // The feed at /feed.json signed with `key`, and its archive at /build.tar.gz.
  void offer(const std::string& version, const std::string& build, const std::string& archive,
             const spine::SigningKey& key, const std::string& notes = "<p>Saves land faster.</p>") {
    const std::string feed = feedJson(version, build, notes, url("/build.tar.gz"), archive);
    serveFeed(feed, key);
    serve("/build.tar.gz", archive);
  }
  void serveFeed(const std::string& feed, const spine::SigningKey& key) {
    auto signature = platform::ed25519Sign(key, feed);
    serve("/feed.json", feed);
    serve("/feed.json.sig", std::string(signature->begin(), signature->end()));
  }
  int asked(const std::string& path) {
    std::lock_guard lock(mutex_);
    return asked_[path];
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, int> asked_;
};

}  // namespace pelk::app::updates::testing
