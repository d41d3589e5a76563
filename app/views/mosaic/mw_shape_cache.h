// MWShapeCache: the shapes probed from stills and clips on this device, kept for the life of the
// program so that a file is normally read once per launch. The caller's key names the file's
// content (drive, item, size and modification time), so a changed file is probed afresh and its
// old entry ages out. Only shapes are kept: a probe that gives none is tried again next time.
// Two askers missing the same key at once both probe; the later answer replaces the earlier.
//
// Thread-safety: shape and cached may be called from any thread; the cache is guarded by its own
// lock. Probes run on the cache's own pool; the object is made and destroyed on one thread.
#pragma once

#include <QCache>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/models/items/mw_kind.h"
#include "app/models/items/mw_shape.h"

namespace pelk::app::views {

class MWShapeCache {
 public:
  using Probe = std::function<std::optional<MWShape>(const std::string& path)>;
  struct Probes {
    Probe still;
    Probe clip;
  };

  static constexpr int kCountLimit = 20'000;
  // A folder gathers at most four shapes at once; the pool runs as many.
  static constexpr int kProbesAtOnce = 4;

  // The live probes (the still's header, the clip's discoverer child) unless others are given.
  explicit MWShapeCache(Probes probes = {});
  ~MWShapeCache();
  MWShapeCache(const MWShapeCache&) = delete;
  MWShapeCache& operator=(const MWShapeCache&) = delete;

  // The program's one cache, made on first use and kept to the end.
  static MWShapeCache& shared();

  // The shape kept under the key at once; else the probe of the kind on the pool: a still's or a
  // clip's, and for every other kind none without touching the file.
  QFuture<std::optional<MWShape>> shape(const std::string& path, const std::string& key, MWKind kind);
  // What the cache holds under the key, without probing.
  std::optional<MWShape> cached(const std::string& key) const;

 private:
  Probes probes_;
  QThreadPool pool_;
  mutable std::mutex lock_;
  mutable QCache<QString, MWShape> shapes_;
};

}  // namespace pelk::app::views
