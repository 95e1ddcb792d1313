/*
 * Puts one batch of requests through the peer program: they are joined into newline-ended input,
 * and its output is split back into answers at the newlines.
 */
#include "tests/support/EdsPeer.h"

#include "tests/support/ToolRunner.h"

namespace zrkeel::testing {
namespace {

constexpr const char* kDebianPython = "/usr/bin/python3";

}  // namespace

EdsPeerResult runEdsPeer(const PrivateEds& eds, const std::vector<std::string>& requests, std::chrono::seconds timeout) {
  std::string input;
  for (const auto& r : requests) input += r + "\n";
  ToolResult r = runPeer({kDebianPython, ZRKEEL_EDS_PEER}, eds.environment(), input, timeout);
  EdsPeerResult result;
  result.status = r.status;
  result.err = r.err;
  std::size_t at = 0;
  while (at < r.out.size()) {
    std::size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    // Blank lines yield no answer, and a last line without a newline is still taken.
    if (end > at) result.answers.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  return result;
}

}  // namespace zrkeel::testing
