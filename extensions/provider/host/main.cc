// pelk-provider-host: plays the framework for the provider, one extension per domain given, calls
// read from standard input and answers written to standard output, one JSON object a line.
//
//   pelk-provider-host --domain com.omberlux.pelkos.drive.<id> --name <display name> [--domain ... --name ...]
//
// The container is the suite's application-group folder; when it cannot be claimed the extensions
// are inert. Downloads go to support()/stage/provider/<the id's last 8>/tmp, under the daemon's
// stage root, so the same folder can hold the contents of files being saved.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "extensions/provider/core/drive_domain.h"
#include "extensions/provider/host/provider_host.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  using namespace pelk;
  std::vector<provider::HostDomain> domains;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--domain" && i + 1 < argc) {
      domains.push_back({argv[++i], ""});
    } else if (arg == "--name" && i + 1 < argc && !domains.empty()) {
      domains.back().displayName = argv[++i];
    } else {
      std::fprintf(stderr, "usage: pelk-provider-host --domain IDENTIFIER --name NAME [--domain ... --name ...]\n");
      return 2;
    }
  }
  if (domains.empty()) {
    std::fprintf(stderr, "usage: pelk-provider-host --domain IDENTIFIER --name NAME [--domain ... --name ...]\n");
    return 2;
  }
  const platform::Places places = platform::Places::from_environment();
  std::optional<std::string> container;
  if (auto claimed = places.claim_group(); claimed.ok()) container = *claimed;
  const std::string stage = places.support() + "/stage/provider/";
  auto folder = [&](const std::string& domain) {
    const auto id = provider::driveIDFromDomain(domain);
    return stage + (id ? id->substr(id->size() - 8) : std::string("inert")) + "/tmp";
  };
  {
    provider::ProviderHost host(domains, container, folder, [](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty()) host.handle(line);
    }
  }
  return 0;
}
