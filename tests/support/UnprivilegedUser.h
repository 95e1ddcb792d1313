#pragma once

#include <string>

namespace zrkeel::testing {

// Gives up root for the user nobody, for good. The folder given, with everything in it,
// goes to that user first, so that the process can still use it. False when that could
// not be done. Not for a test's own process: it cannot have root back.
bool becomeNobody(const std::string& folderToHandOver = {});

// For a test whose point holds only for a user without root's rights (root reads and
// writes every file whatever its permissions). Under root it runs the same test again
// in a fresh process that gives up root for the user nobody before the test body,
// reports that run's failures as this test's, and answers true: the caller returns.
// In that process, and for any other user, it answers false and the test goes on.
//   if (rerunAsUnprivilegedUser()) return;
bool rerunAsUnprivilegedUser();

}  // namespace zrkeel::testing
