// The trust file's text (the file's ownership is checked before it is read, and is no part of
// this). What reads is a list of the suite's programs, each with a path, that written back one a
// line reads as the same list.
#include <string>

#include "daemon/service/serve/peer/trust_file.h"
#include "platform/crypto.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::peer;
  using pelk::fuzz::check;
  auto list = parse_trust_list(pelk::fuzz::text(data, size), "\"trust\"");
  if (!list.ok()) {
    check(list.error().starts_with("the trust file \"trust\" "), "a trust file was refused without its sentence");
    return 0;
  }
  std::string written;
  for (const TrustedProgram& p : *list) {
    check(!p.path.empty() && p.path.find('\n') == std::string::npos, "a program's path is empty or holds a line end");
    written += p.identifier + " " + pelk::platform::to_hex(p.sha256) + " " + p.path + "\n";
  }
  auto again = parse_trust_list(written, "\"trust\"");
  check(again.ok() && again->size() == list->size(), "a trust list does not read back as written");
  for (size_t i = 0; i < list->size(); ++i) {
    const TrustedProgram &a = (*list)[i], &b = (*again)[i];
    check(a.identifier == b.identifier && a.sha256 == b.sha256 && a.path == b.path,
          "a trusted program does not read back as written");
  }
  return 0;
}
