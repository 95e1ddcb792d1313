#pragma once

// xcb replies and events made up from a fuzzer's bytes, laid out as xcb hands them over
// (a property reply's value right after its fixed part), freed with free().
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/detail/x11/X11Connection.h"

namespace fuzzing {

using zrkeel::platform::x11::Reply;

// A GetProperty reply of the type and format holding the bytes (cut to whole units of
// the format), with bytes_after as given.
inline Reply<xcb_get_property_reply_t> propertyReply(xcb_atom_t type, std::uint8_t format, const std::string& bytes,
                                                     std::uint32_t bytesAfter) {
  const std::size_t unit = format / 8;
  const std::size_t units = unit ? bytes.size() / unit : 0;
  const std::size_t size = units * unit;
  auto* reply = static_cast<xcb_get_property_reply_t*>(std::calloc(1, sizeof(xcb_get_property_reply_t) + size + 4));
  if (!reply) std::abort();
  reply->response_type = XCB_GET_PROPERTY;
  reply->format = format;
  reply->length = static_cast<std::uint32_t>((size + 3) / 4);
  reply->type = type;
  reply->bytes_after = bytesAfter;
  reply->value_len = static_cast<std::uint32_t>(units);
  std::memcpy(reply + 1, bytes.data(), size);
  return Reply<xcb_get_property_reply_t>(reply);
}

// Any of the formats a server sends, or now and then any byte.
inline std::uint8_t propertyFormat(FuzzInput& in) {
  static constexpr std::uint8_t kFormats[] = {0, 8, 16, 32};
  const std::uint8_t pick = in.byte();
  return pick < 250 ? kFormats[pick % 4] : in.byte();
}

template <typename T>
Reply<T> blank() {
  auto* p = static_cast<T*>(std::calloc(1, sizeof(T) < 32 ? 32 : sizeof(T)));
  if (!p) std::abort();
  return Reply<T>(p);
}

}  // namespace fuzzing
