#ifndef ZRKEEL_PASTEBOARD_FUNCTIONS_H
#define ZRKEEL_PASTEBOARD_FUNCTIONS_H

/* The pasteboard for C callers (and others that hold NUL-terminated UTF-8 texts);
   safe on any thread. The copy happens on the main thread once it runs the GLib main
   loop; see <zrkeel/Pasteboard.h>. */

#include "zrkeel/platform/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Queues a copy of the text to the general pasteboard and returns at once. Nothing is
   copied when text is NULL or not well-formed UTF-8. The text is only read. */
ZR_EXPORT void CopyStringToPasteboard(const char* text);

/* The pasteboard's text as a new NUL-terminated UTF-8 text that the caller frees with
   free(), or NULL when the pasteboard holds no text, an empty text, or did not answer
   in time. */
ZR_EXPORT char* CopyStringFromPasteboard(void);

#ifdef __cplusplus
}
#endif

#endif
