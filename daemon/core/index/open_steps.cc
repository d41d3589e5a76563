/*
 * Builds one shared table of named set-up functions, drawn from the migration, schema, search,
 * retention and name-key code, and hands out a read-only reference to it.
 */
#include "daemon/core/index/open_steps.h"

#include "daemon/core/index/migrations.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/schema.h"
#include "daemon/core/index/search/setup.h"

namespace pelk::index {

const std::vector<OpenStep>& open_steps() {
  // Built on the first call, which C++ makes safe against concurrent callers, and const, so the
  // reference stays good until static destruction and callers cannot reorder the entries through
  // it.
  static const std::vector<OpenStep> steps = {
      {"raise the floor", raise_the_floor},
      {"flat files", migrate_flat_files},
      {"displaced", migrate_displaced},
      {"generation", migrate_generation},
      {"mtime", migrate_mtime},
      {"movie seconds", migrate_movie_seconds},
      {"public id", migrate_public_id},
      {"schema", install_schema},
      {"install seal", migrate_install_seal},
      {"publication feed", migrate_publication_feed},
      {"published rows", migrate_published_rows},
      {"residency", install_residency},
      {"transfers", install_transfers_index},
      {"name search", search::install},
      {"retention", retain::migrate},
      {"name keys", names::install},
      {"stamp", stamp_schema},
  };
  return steps;
}

}  // namespace pelk::index
