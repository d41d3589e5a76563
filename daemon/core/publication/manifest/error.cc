/*
 * Renders an error as its display text by visiting the variant with one lambda per case; a case
 * without a lambda does not compile.
 */
#include "daemon/core/publication/manifest/error.h"

#include "platform/overloaded.h"

namespace pelk::manifest {

std::string ManifestError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const Io& e) { return "manifest io: " + e.error.text; },
          [](const Sqlite& e) { return "manifest index: " + e.error.message; },
          [](const Index& e) { return "manifest: " + e.error.display(); },
          [](const Backend& e) { return "manifest backend: " + e.error.text(); },
          [](const NoManifest& e) {
            // The std::string is spelled out because both returns must deduce the same type, and a
            // bare literal would give const char*. The longer sentence is used only when manifests
            // under other keys were counted.
            if (e.others == 0) return std::string("the backend holds no file manifest for this key");
            return "no file manifest was written under this key, but " + std::to_string(e.others) +
                   " other key(s) have manifests on this backend: this is probably not the drive's key";
          },
          [](const Exists& e) {
            return e.path + " exists: a rebuild installs only into an empty drive root, never over an index";
          },
          [](const NotRebuilt& e) { return "index not rebuilt: " + e.text; },
          [](const NotPublishable& e) { return "not publishable yet: " + e.text; },
      },
      what);
}

}  // namespace pelk::manifest
