// pelk-sign-copy COPY PRIVATE-KEY.pem BUILD VERSION: writes the manifest of an installed copy of the
// application and its signature under the private key, so the copy checks out under that key's
// public half. The install runs it on the tree it made.
#include <cstdio>
#include <string>

#include "app/spine/relocation/copy_manifest.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pelk-sign-copy COPY PRIVATE-KEY.pem BUILD VERSION\n");
    return 2;
  }
  const std::string copy = argv[1];
  auto pem = pelk::platform::read_file(argv[2]);
  if (!pem.ok()) {
    std::fprintf(stderr, "pelk-sign-copy: %s\n", pem.error().text.c_str());
    return 1;
  }
  auto key = pelk::spine::privateKeyOfPem(*pem);
  if (!key.ok()) {
    std::fprintf(stderr, "pelk-sign-copy: %s: %s\n", argv[2], key.error().c_str());
    return 1;
  }
  auto signedCopy = pelk::spine::signCopy(copy, *key, argv[3], argv[4]);
  if (!signedCopy.ok()) {
    std::fprintf(stderr, "pelk-sign-copy: %s\n", signedCopy.error().c_str());
    return 1;
  }
  return 0;
}
