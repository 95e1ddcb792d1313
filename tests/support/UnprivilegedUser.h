#pragma once

namespace zrkeel::testing {

// For a test whose point holds only for a user without root's rights (root reads and
// writes every file whatever its permissions). Under root it runs the same test again
// in a fresh process that gives up root for the user nobody before the test body,
// reports that run's failures as this test's, and answers true: the caller returns.
// In that process, and for any other user, it answers false and the test goes on.
//   if (rerunAsUnprivilegedUser()) return;
bool rerunAsUnprivilegedUser();

}  // namespace zrkeel::testing
