// The two text readers that take whole bodies from outside: a 16 MiB ListObjectsV2 page (the
// largest the client accepts) listed from an in-memory store on loopback, and a 16 MiB ".env" file
// loaded from disk. Each prints the throughput of plain text beside that of text full of what the
// reader has to undo: keys made mostly of XML entities, and lines with "export ", quotes, white
// space around "=" and carriage returns. The page figures include the loopback request; the
// ".env" figures include reading the file and keeping its settings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "daemon/remote/env/settings.h"
#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "testing/temp_dir.h"
#include "tools/fault-store/fault_store.h"

namespace {

using pelk::faultstore::FaultStore;
using pelk::faultstore::Reply;
using pelk::faultstore::Request;

constexpr size_t kText = 16u << 20;
constexpr int kRounds = 4;

// One ListBucketResult just under 16 MiB: entries of about 400 bytes, keys of about 200 either
// plain or almost all entities.
std::string listing_page(bool escaped, size_t* entries) {
  constexpr std::string_view kHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ListBucketResult><Name>bkt</Name>"
      "<Prefix>blocks/</Prefix><KeyCount>1000</KeyCount><MaxKeys>1000</MaxKeys>"
      "<IsTruncated>false</IsTruncated>";
  constexpr std::string_view kTail = "</ListBucketResult>\n";
  const std::string filler =
      escaped ? "&amp;&lt;&gt;&quot;&apos;&#39;&amp;lt;" : "plain-name-abcdefghijklmnopqrstuvwxyz";
  std::string page(kHead);
  *entries = 0;
  for (;;) {
    std::string entry = "<Contents><Key>blocks/" + std::to_string(*entries) + "/";
    for (int i = 0; i < 5; ++i) entry += filler;
    entry += "</Key><LastModified>2026-12-15T18:00:00.000Z</LastModified>"
             "<ETag>&quot;0123456789abcdef0123456789abcdef&quot;</ETag><Size>" +
             std::to_string(4194304 + *entries) + "</Size><StorageClass>STANDARD</StorageClass></Contents>";
    if (page.size() + entry.size() + kTail.size() > kText) break;
    page += entry;
    ++*entries;
  }
  page += kTail;
  return page;
}

// Lines up to 16 MiB, every name its own.
std::string dotenv_text(bool quoted) {
  std::string text;
  text.reserve(kText);
  for (size_t n = 0;; ++n) {
    const std::string id = std::to_string(n);
    const std::string line = quoted ? "  export PELKOS_SETTING_" + id + " = \"'value-" + id + " # kept'\"  \r\n"
                                    : "PELKOS_SETTING_" + id + "=value-" + id + "-kept\n";
    if (text.size() + line.size() > kText) return text;
    text += line;
  }
}

double seconds_since(int64_t start) {
  return static_cast<double>(pelk::platform::monotonic_nanos() - start) / 1e9;
}

void BM_ListingPage16MiB(benchmark::State& state) {
  size_t plain_entries = 0, escaped_entries = 0;
  auto plain = std::make_shared<const std::string>(listing_page(false, &plain_entries));
  auto escaped = std::make_shared<const std::string>(listing_page(true, &escaped_entries));
  std::string why;
  auto store = FaultStore::start(
      [&](const Request& req) {
        Reply r;
        r.headers = {{"Content-Type", "application/xml"}};
        r.shared = req.target.starts_with("/escaped") ? escaped : plain;
        r.shared_offset = 0;
        r.shared_length = r.shared->size();
        return r;
      },
      &why);
  if (!store) {
    state.SkipWithError(why.c_str());
    return;
  }
  pelk::s3::R2 plain_client(store->endpoint(), "plain", "AKIDBENCH", "SECRETBENCH");
  pelk::s3::R2 escaped_client(store->endpoint(), "escaped", "AKIDBENCH", "SECRETBENCH");
  auto list = [&](const pelk::s3::R2& client, size_t want) -> double {
    const int64_t start = pelk::platform::monotonic_nanos();
    auto listed = client.list("blocks/");
    const double s = seconds_since(start);
    if (!listed.ok() || listed->size() != want) return -1;
    benchmark::DoNotOptimize(listed);
    return s;
  };
  for (auto _ : state) {
    // The machine is shared: the two take turns, each going first in every other round, and each
    // keeps its best round.
    double best_plain = 1e9, best_escaped = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      double p = 0, e = 0;
      if (round % 2 == 0) {
        p = list(plain_client, plain_entries);
        e = list(escaped_client, escaped_entries);
      } else {
        e = list(escaped_client, escaped_entries);
        p = list(plain_client, plain_entries);
      }
      if (p < 0 || e < 0) {
        state.SkipWithError("a listing failed or came back short");
        return;
      }
      best_plain = std::min(best_plain, p);
      best_escaped = std::min(best_escaped, e);
    }
    state.counters["plain_MBps"] = static_cast<double>(plain->size()) / 1e6 / best_plain;
    state.counters["escaped_MBps"] = static_cast<double>(escaped->size()) / 1e6 / best_escaped;
    state.counters["entries"] = static_cast<double>(plain_entries);
  }
}
BENCHMARK(BM_ListingPage16MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DotenvFile16MiB(benchmark::State& state) {
  pelk::testing::TempDir dir("dotenv-bench");
  const std::string plain_text = dotenv_text(false);
  const std::string quoted_text = dotenv_text(true);
  const std::string plain = dir.write("plain.env", plain_text);
  const std::string quoted = dir.write("quoted.env", quoted_text);
  auto load = [](const std::string& path, std::string_view first_value) -> double {
    pelk::env::Settings settings;
    const int64_t start = pelk::platform::monotonic_nanos();
    settings.load_dotenv(path);
    const double s = seconds_since(start);
    return settings.get("PELKOS_SETTING_0") == first_value ? s : -1;
  };
  for (auto _ : state) {
    double best_plain = 1e9, best_quoted = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      double p = 0, q = 0;
      if (round % 2 == 0) {
        p = load(plain, "value-0-kept");
        q = load(quoted, "value-0 # kept");
      } else {
        q = load(quoted, "value-0 # kept");
        p = load(plain, "value-0-kept");
      }
      if (p < 0 || q < 0) {
        state.SkipWithError("a file did not load");
        return;
      }
      best_plain = std::min(best_plain, p);
      best_quoted = std::min(best_quoted, q);
    }
    state.counters["plain_MBps"] = static_cast<double>(plain_text.size()) / 1e6 / best_plain;
    state.counters["quoted_MBps"] = static_cast<double>(quoted_text.size()) / 1e6 / best_quoted;
    state.counters["names"] = static_cast<double>(std::count(plain_text.begin(), plain_text.end(), '\n'));
  }
}
BENCHMARK(BM_DotenvFile16MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
