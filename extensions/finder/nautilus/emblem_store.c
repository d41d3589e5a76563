/*
 * Keeps two tables keyed by uri: the icon name last set, and a set of marks for refreshes still to
 * come. Setting an identifier touches only the first and marking or forgetting only the second,
 * while a request reads the first and uses up a mark in the second.
 */
#include "extensions/finder/nautilus/emblem_store.h"

#include <string.h>

struct _PelkEmblemStore {
  GHashTable *emblems;  // uri -> "pelk-<identifier>"
  GHashTable *owed;     // set of uris whose next request is the invalidation's refresh
};

PelkEmblemStore *
pelk_emblem_store_new (void)
{
  PelkEmblemStore *store = g_new0 (PelkEmblemStore, 1);
  store->emblems = g_hash_table_new_full (g_str_hash, g_str_equal, g_free, g_free);
  // No value destructor: g_hash_table_add() stores the key as its own value, so a second free
  // would hit the same string.
  store->owed = g_hash_table_new_full (g_str_hash, g_str_equal, g_free, NULL);
  return store;
}

void
pelk_emblem_store_free (PelkEmblemStore *store)
{
  if (store == NULL)
    return;
  g_hash_table_destroy (store->emblems);
  g_hash_table_destroy (store->owed);
  g_free (store);
}

gboolean
pelk_emblem_store_request (PelkEmblemStore *store, const char *uri, const char **emblem)
{
  *emblem = g_hash_table_lookup (store->emblems, uri);
  // Removal tests and clears the mark in one step: TRUE means one was there, so the request is not
  // forwarded.
  return !g_hash_table_remove (store->owed, uri);
}

static gboolean
is_plain_identifier (const char *identifier)
{
  if (identifier[0] == '\0' || identifier[0] == '-')
    return FALSE;
  for (const char *c = identifier; *c != '\0'; c++)
    if (!g_ascii_isalnum (*c) && *c != '-')
      return FALSE;
  return TRUE;
}

gboolean
pelk_emblem_store_set (PelkEmblemStore *store, const char *uri, const char *identifier)
{
  const char *old = g_hash_table_lookup (store->emblems, uri);
  if (identifier[0] == '\0')
    return g_hash_table_remove (store->emblems, uri);
  if (!is_plain_identifier (identifier))
    return FALSE;
  char *name = g_strconcat ("pelk-", identifier, NULL);
  if (old != NULL && strcmp (old, name) == 0) {
    g_free (name);
    return FALSE;
  }
  // Replacing an entry frees the former name, which ends any pointer a request for this uri handed
  // out.
  g_hash_table_insert (store->emblems, g_strdup (uri), name);
  return TRUE;
}

void
pelk_emblem_store_mark_invalidated (PelkEmblemStore *store, const char *uri)
{
  g_hash_table_add (store->owed, g_strdup (uri));
}

void
pelk_emblem_store_forget_info (PelkEmblemStore *store, const char *uri)
{
  g_hash_table_remove (store->owed, uri);
}
