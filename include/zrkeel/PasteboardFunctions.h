#ifndef ZRKEEL_PASTEBOARD_FUNCTIONS_H
#define ZRKEEL_PASTEBOARD_FUNCTIONS_H

/* The pasteboard for C callers (and others that hold NUL-terminated UTF-8 texts);
   safe on any thread. The copy happens on the main thread once it runs the GLib main
   loop; see <zrkeel/Pasteboard.h>. */

#include "zrkeel/platform/Export.h"

/* Neither function throws: in C++ they are noexcept. */
#ifdef __cplusplus
#define ZR_C_NOEXCEPT noexcept
extern "C" {
#else
#define ZR_C_NOEXCEPT
#endif

/* Queues a copy of the text to the general pasteboard and returns at once. Nothing is
   copied when text is NULL or not well-formed UTF-8. The text is only read. */
ZR_EXPORT void CopyStringToPasteboard(const char* text) ZR_C_NOEXCEPT;

/* The pasteboard's text as a new NUL-terminated UTF-8 text that the caller frees with
   free(), or NULL when the pasteboard holds no text, an empty text, did not answer in
   time, or there is no memory for the copy. */
ZR_EXPORT char* CopyStringFromPasteboard(void) ZR_C_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
