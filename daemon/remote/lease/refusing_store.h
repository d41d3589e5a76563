// A loopback object store for tests that refuses some access keys: a request signed with a key in
// the refused set answers 403 ExpiredToken; any other is answered 200 ("data" for reads). It counts
// requests per access key.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace pelk::lease {

class RefusingStore {
 public:
  explicit RefusingStore(std::set<std::string> refused) : refused_(std::move(refused)) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::string auth = req.get_header_value("Authorization");
      size_t at = auth.find("Credential=");
      std::string key = at == std::string::npos ? "" : auth.substr(at + 11, auth.find('/', at) - at - 11);
      bool refuse;
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_[key]++;
        refuse = refused_.count(key) > 0;
      }
      if (refuse) {
        res.status = 403;
        res.set_content("<Error><Code>ExpiredToken</Code><Message>The provided token has expired.</Message></Error>",
                        "application/xml");
        return;
      }
      res.status = 200;
      if (req.method == "GET") res.set_content("data", "application/octet-stream");
    };
    server_.Get(".*", handler);
    server_.Put(".*", handler);
    // A kept-alive connection holds a server thread while idle: enough threads for every
    // connection the client pools. Tests wait up to 5 s between attempts; a server closing idle
    // connections at exactly that age races the client's reuse of them and turns a refusal into
    // a transport failure, so idle connections are kept a little longer than that.
    server_.new_task_queue = [] { return new httplib::ThreadPool(80); };
    server_.set_keep_alive_timeout(10);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the server runs would be lost and leave the thread listening forever.
    for (int i = 0; i < 5000 && !server_.is_running(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RefusingStore() {
    server_.stop();
    thread_.join();
  }
  std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
  int seen(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = seen_.find(key);
    return it == seen_.end() ? 0 : it->second;
  }

 private:
  std::set<std::string> refused_;
  mutable std::mutex mu_;
  std::map<std::string, int> seen_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace pelk::lease
