/* A C program that uses the pasteboard through the C header: copies its argument,
   runs the main loop, copies NULL (ignored), and prints what it reads back. */
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>

#include "zrkeel/PasteboardFunctions.h"

static void runMainLoop(void) {
  while (g_main_context_iteration(NULL, FALSE)) {
  }
}

int main(int argc, char** argv) {
  char* text;
  if (argc != 2) {
    fputs("usage: pasteboard_program TEXT\n", stderr);
    return 2;
  }
  CopyStringToPasteboard(argv[1]);
  runMainLoop();
  CopyStringToPasteboard(NULL);
  runMainLoop();
  text = CopyStringFromPasteboard();
  if (!text) {
    fputs("nothing read\n", stderr);
    return 1;
  }
  printf("copied: %s\n", text);
  free(text);
  return 0;
}
