// Settings text, as a ".env" or `config` file holds it: parsed as text, then loaded from a file
// into settings. No name comes out twice, and each name the settings hold has the value of the
// first line that named it.
#include <set>

#include "daemon/remote/env/settings.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::env;
  const auto pairs = parse_dotenv(pelk::fuzz::text(data, size));
  std::set<std::string> names;
  for (const auto& [name, value] : pairs) {
    pelk::fuzz::check(names.insert(name).second, "a settings name came out twice");
  }
  const std::string path = pelk::fuzz::put_scratch_file(".env", std::span<const uint8_t>(data, size));
  Settings settings;
  settings.load_dotenv(path);
  for (const auto& [name, value] : pairs) {
    const auto held = settings.get(name);
    pelk::fuzz::check(!held || *held == value, "a setting holds another value than its first line's");
  }
  return 0;
}
