// The object store's listing pages (ListObjectsV2 XML), read by the client from a store of our own
// on loopback that answers every listing request with the input. A page that asks for another one
// gets itself again, so a listing always ends. Every entry listed comes from a <Contents> element
// of the page.
#include <mutex>
#include <string>

#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/text.h"
#include "testing/fuzz.h"
#include "tools/fault-store/fault_store.h"

namespace pelk::s3 {
namespace {

struct Served {
  std::mutex mu;
  std::string page;  // guarded by mu
  std::unique_ptr<faultstore::FaultStore> store;
  std::unique_ptr<R2> client;
  size_t served = 0;
};

// The store keeps every request it receives; starting it afresh now and then keeps a long run's
// memory bounded.
constexpr size_t kRequestsPerStore = 4096;

void start(Served& s) {
  s.client.reset();
  s.store.reset();
  std::string why;
  s.store = faultstore::FaultStore::start(
      [&s](const faultstore::Request&) {
        faultstore::Reply r;
        r.headers = {{"Content-Type", "application/xml"}};
        std::lock_guard<std::mutex> hold(s.mu);
        r.body = s.page;
        return r;
      },
      &why);
  fuzz::check(s.store != nullptr, "the loopback store did not start: " + why);
  s.client = std::make_unique<R2>(s.store->endpoint(), "bkt", "AKIDFUZZ", "fuzz-secret");
}

Served& served() {
  static Served* s = new Served;
  if (s->served++ % kRequestsPerStore == 0) start(*s);
  return *s;
}

}  // namespace
}  // namespace pelk::s3

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::s3;
  const std::string_view page = pelk::fuzz::text(data, size);
  // The client refuses a page that is not UTF-8 before reading it, and retries that refusal with
  // pauses of seconds: such inputs reach no parser and would only slow the search.
  if (!valid_utf8(page)) return 0;
  Served& s = served();
  {
    std::lock_guard<std::mutex> hold(s.mu);
    s.page = std::string(page);
  }
  auto listed = s.client->list("p/");
  if (!listed.ok()) {
    pelk::fuzz::check(!listed.error().text().empty(), "a listing was refused without a sentence");
    return 0;
  }
  size_t contents = 0;
  for (size_t at = page.find("<Contents>"); at != std::string_view::npos; at = page.find("<Contents>", at + 1)) {
    ++contents;
  }
  pelk::fuzz::check(listed->size() <= contents, "a listing has more entries than the page has <Contents>");
  return 0;
}
