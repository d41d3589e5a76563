// The host that plays the framework for the provider: one extension per domain, calls read as JSON
// lines and every answer written as one: completions, observer calls, progress at the end of a
// call, and the manager's signals. Bytes (anchors, pages, versions) travel as lower-case hex.
//
//   in:  {"id":1,"call":"item","identifier":"42"}
//        {"id":2,"call":"enumerate","container":".working-set","page":""}
//        {"id":3,"call":"changes","container":".root","anchor":"00"}   {"id":4,"call":"anchor","container":".root"}
//        {"id":5,"call":"fetch","identifier":"42","version":"<hex>","executable":"/usr/bin/cat"}
//        {"id":6,"call":"fetchPartial","identifier":"42","version":"<hex>","offset":0,"length":4096,
//         "alignment":4096,"options":0}
//        {"id":7,"call":"action","action":"com.omberlux.pelkos.pin","identifiers":["42"]}
//        {"id":8,"call":"create","template":{...},"fields":7,"contents":"/path","options":0}
//        {"id":9,"call":"modify","template":{...},"base":"<hex>","fields":2}
//        {"id":10,"call":"delete","identifier":"42","base":"<hex>","options":1}
//        {"id":11,"call":"cancel","target":5}
//   a template: {"identifier":"new-1","filename":"a.txt","parent":".root","mime":"text/plain","package":false,
//                "symlinkTarget":null}; without "mime" it has no content type.
//   "domain" picks the extension (the first one otherwise).
//
// Thread-safety: handle() from one thread; answers are written whole, one line each, from the
// pool's threads under one lock.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "extensions/provider/core/extension.h"
#include "extensions/provider/framework/work_pool.h"

namespace pelk::provider {

struct HostDomain {
  std::string identifier;
  std::string displayName;
};

// A manager whose temporary folder is made 0700 on first use, each download given a folder of its
// own inside it (a download asks for it on the thread that then completes it), so the folder of a
// download that failed, with whatever part of a file it wrote, can be removed. Its signals go out as
// lines.
class HostManager final : public DomainManager {
 public:
  HostManager(std::string folder, std::string domain, std::function<void(const std::string&)> write)
      : folder_(std::move(folder)), domain_(std::move(domain)), write_(std::move(write)) {}
  Result<std::string, Failure> temporaryDirectory() override;
  void signalEnumerator(const std::string& container) override;
  // Removes the folder last handed out on this thread, if any.
  void discardThisThreadsFolder();

 private:
  std::string folder_;
  std::string domain_;
  std::function<void(const std::string&)> write_;
  std::atomic<uint64_t> serial_{0};
};

class ProviderHost {
 public:
  // `temporaryFolder` gives each domain's download folder; `write` takes one line without its end.
  ProviderHost(const std::vector<HostDomain>& domains, std::optional<std::string> container,
               const std::function<std::string(const std::string& domain)>& temporaryFolder,
               std::function<void(const std::string&)> write, ProviderSetup base = {});
  ~ProviderHost();

  // One line of input; a line that is not a call is answered with {"error":"..."}.
  void handle(const std::string& line);

 private:
  void write(const std::string& line);

  std::function<void(const std::string&)> out_;
  std::mutex writeLock_;
  std::map<std::string, std::unique_ptr<FileProviderExtension>> extensions_;
  std::map<std::string, std::shared_ptr<HostManager>> managers_;
  std::string first_;
  std::recursive_mutex startLock_;
  std::mutex progressLock_;
  std::map<int64_t, std::shared_ptr<Progress>> progress_;
  std::set<int64_t> finished_;
  // Last, so it is the first to go: its threads finish the queued work while the extensions live.
  WorkPool pool_;
};

}  // namespace pelk::provider
