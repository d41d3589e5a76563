#include "extensions/finder/nautilus/relay_lines.h"

#include <string.h>

struct _PelkRelayReader {
  GString *pending;
  gsize consumed;  // bytes at the front of `pending` already handed out as lines
  gsize scanned;   // bytes of `pending` (from the front) known to hold no further line end
  gboolean spent;
};

PelkRelayReader *
pelk_relay_reader_new (void)
{
  PelkRelayReader *reader = g_new0 (PelkRelayReader, 1);
  reader->pending = g_string_new (NULL);
  return reader;
}

void
pelk_relay_reader_free (PelkRelayReader *reader)
{
  if (reader == NULL)
    return;
  g_string_free (reader->pending, TRUE);
  g_free (reader);
}

gboolean
pelk_relay_reader_feed (PelkRelayReader *reader, const char *bytes, gsize length)
{
  if (reader->spent)
    return FALSE;
  g_string_append_len (reader->pending, bytes, (gssize) length);
  // Only the unfinished tail counts against the limit: many whole lines in one read are fine.
  const char *last_end = NULL;
  for (gsize i = reader->pending->len; i > reader->scanned; i--)
    if (reader->pending->str[i - 1] == '\n') {
      last_end = reader->pending->str + i - 1;
      break;
    }
  gsize tail = last_end ? (gsize) (reader->pending->str + reader->pending->len - last_end - 1)
                        : reader->pending->len - reader->consumed;
  if (tail > PELK_RELAY_MAX_LINE) {
    reader->spent = TRUE;
    return FALSE;
  }
  return TRUE;
}

char **
pelk_relay_reader_next (PelkRelayReader *reader)
{
  while (!reader->spent) {
    const char *start = reader->pending->str + reader->consumed;
    gsize from = MAX (reader->scanned, reader->consumed);
    const char *end = memchr (reader->pending->str + from, '\n', reader->pending->len - from);
    if (end == NULL) {
      // Drop what was handed out only once a read's lines are all taken, so a read holding
      // hundreds of badges is not moved once per line.
      g_string_erase (reader->pending, 0, (gssize) reader->consumed);
      reader->consumed = 0;
      reader->scanned = reader->pending->len;
      return NULL;
    }
    gsize line_length = (gsize) (end - start);
    reader->consumed += line_length + 1;
    // A NUL would cut the line short and turn it into another message: only a broken peer sends one.
    if (memchr (start, '\0', line_length) != NULL) {
      reader->spent = TRUE;
      return NULL;
    }
    if (line_length == 0)
      continue;
    char *line = g_strndup (start, line_length);
    char **fields = g_strsplit (line, "\t", -1);
    g_free (line);
    return fields;
  }
  return NULL;
}

char *
pelk_relay_format (const char *const *fields)
{
  if (fields == NULL || fields[0] == NULL)
    return NULL;
  for (const char *const *f = fields; *f != NULL; f++)
    if (strpbrk (*f, "\t\n\r") != NULL)
      return NULL;
  char *joined = g_strjoinv ("\t", (char **) fields);
  char *line = g_strconcat (joined, "\n", NULL);
  g_free (joined);
  return line;
}
