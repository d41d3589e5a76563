// The lines the module and pelk-finder exchange over their socketpair: one message a line, its
// fields split by tabs ("badge\t<uri>\t<identifier>\n"). Item addresses are URIs, which escape
// tabs and line ends, so no field needs quoting; a field that holds one is refused rather than
// sent, since it would split into a different message.
//
// The reader keeps at most PELK_RELAY_MAX_LINE bytes of an unfinished line: a peer that never
// ends one is a broken peer, and the module drops it (and starts pelk-finder again) instead of
// growing without bound inside the file manager.
//
// Thread-safety: none; each side uses its reader and writer on one thread.
#pragma once

#include <glib.h>

G_BEGIN_DECLS

#define PELK_RELAY_MAX_LINE (64 * 1024)

typedef struct _PelkRelayReader PelkRelayReader;

PelkRelayReader *pelk_relay_reader_new (void);
void pelk_relay_reader_free (PelkRelayReader *reader);

// Takes bytes as they arrive. Returns FALSE when the unfinished line has grown past the limit;
// the reader is then spent and every later call fails too.
gboolean pelk_relay_reader_feed (PelkRelayReader *reader, const char *bytes, gsize length);

// The next whole line's fields (NULL-terminated, free with g_strfreev), or NULL when no whole
// line has arrived. An empty line is skipped; a line holding a NUL spends the reader.
char **pelk_relay_reader_next (PelkRelayReader *reader);

// One message as a line, or NULL when no fields are given or a field holds a tab or a line end.
char *pelk_relay_format (const char *const *fields);

G_END_DECLS
