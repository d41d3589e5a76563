/*
 * Gives a RebuildError the sentence a person reads and the failure class it is sorted under. Both
 * functions visit the same variant, and the wrapped_by overloads unpack the cause inside a
 * snapshot or manifest error so that of_rebuild can hand it to that error's rule along with the
 * text. A case added to the variant needs a handler in both visits, or the build fails.
 */
#include "daemon/core/durability/rebuild/rebuild_error.h"

#include "daemon/core/durability/ops/wrapped_error.h"
#include "daemon/core/durability/rebuild/shown_path.h"
#include "platform/overloaded.h"

namespace pelk::rebuild {
namespace {

using ops::FailureClass;
using platform::Overloaded;

// The error a snapshot error wraps, as the snapshot rule reads it.
ops::WrappedError wrapped_by(const snapshot::SnapshotError& e) {
  // The first accessor that holds an error wins; with none, the empty WrappedError leaves the rule
  // only the text to judge by.
  if (e.io_error()) return *e.io_error();
  if (e.index_error()) return *e.index_error();
  if (e.sql_error()) return *e.sql_error();
  return {};
}

// The error a manifest error wraps, as the manifest rule reads it.
ops::WrappedError wrapped_by(const manifest::ManifestError& e) {
  using M = manifest::ManifestError;
  if (const auto* c = e.as<M::Io>()) return c->error;
  if (const auto* c = e.as<M::Index>()) return c->error;
  if (const auto* c = e.as<M::Backend>()) return c->error;
  if (const auto* c = e.as<M::Sqlite>()) return c->error;
  // Other cases, such as NoManifest, yield no cause; the tests expect that one to be classed
  // Metadata.
  return {};
}

}  // namespace

std::string RebuildError::display() const {
  return std::visit(
      Overloaded{
          [](const Io& e) { return "index rebuild io: " + e.error.text; },
          [](const Snapshot& e) { return "index rebuild from the snapshot: " + e.error.text(); },
          [](const Manifest& e) { return "index rebuild from manifests: " + e.error.display(); },
          [](const NoBackend& e) {
            return "this drive's index is gone and no backend is configured to rebuild it from, but the cache still "
                   "holds " + std::to_string(e.blocks) +
                   " block file(s): serving now would show an empty drive and then collect those bytes, so it is not "
                   "served. Restore the credentials, or move the drive root aside if it really is meant to start empty";
          },
          [](const NotPreserved& e) {
            // in_root hides the folders above the drive root in e.path; e.why.text is added as it
            // stands.
            return in_root(e.path) +
                   " holds bytes written on this Mac that the rebuilt index does not account for, and they could not "
                   "be moved somewhere safe (" + e.why.text + "): the drive is not served, because serving it would "
                   "delete them";
          },
          [](const Refused& e) {
            return e.error.display() + ". The drive is not served, and nothing in it was moved or rebuilt";
          },
          [](const Unreachable& e) {
            // The 2s is plain text, so it has to follow the probe's time limit if that changes.
            return "the backend did not answer a 2s reachability probe (" + e.error.text() +
                   "): this drive root holds no index and no cached blocks, and starting it empty could hide every "
                   "file the backend holds, so it is not served; the next open tries again";
          },
      },
      what);
}

FailureClass of_rebuild(const RebuildError& error) {
  return std::visit(
      Overloaded{
          [](const RebuildError::Io& e) { return FailureClass::of_io(e.error); },
          [](const RebuildError::Snapshot& e) { return FailureClass::of_snapshot(e.error.text(), wrapped_by(e.error)); },
          [](const RebuildError::Manifest& e) {
            // The display text goes in beside the cause, since some manifest errors have no cause
            // to sort by.
            return FailureClass::of_manifest(e.error.display(), wrapped_by(e.error));
          },
          [](const RebuildError::NoBackend&) { return FailureClass(FailureClass::Auth); },
          [](const RebuildError::NotPreserved& e) { return FailureClass::of_io(e.why); },
          [](const RebuildError::Refused& e) { return FailureClass::of_index(e.error); },
          [](const RebuildError::Unreachable& e) { return FailureClass::of_store(e.error); },
      },
      error.what);
}

}  // namespace pelk::rebuild
