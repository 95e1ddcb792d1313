#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// Reads typed values from a fuzzer's bytes, front to back; past the end every value is
// zero. Numbers come mostly from a table of the values where drawing code breaks
// (zero, subnormals, the pixel limits, the fixed-point range, infinities, NaN), the
// rest as raw bits, so that mutations reach both.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }

  // Whether every byte has been read.
  bool empty() const { return offset_ >= size_; }

  std::uint32_t raw32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }

  // At most n of the next bytes.
  std::string take(std::size_t n) {
    n = std::min(n, size_ - std::min(offset_, size_));
    std::string bytes(reinterpret_cast<const char*>(data_ + offset_), n);
    offset_ += n;
    return bytes;
  }

  bool flag() { return byte() & 1; }

  std::uint64_t raw64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }

  double number() {
    static constexpr double kInteresting[] = {
        0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 10.0, 100.0, -10.0, 0.1, 1e-7, 1e-308, 4.9e-324, -4.9e-324,
        2.2250738585072014e-308, 1e300, -1e300, 1.7976931348623157e308, 32767.0, 32768.0, 16384.0,
        65536.0, 8388607.0, 8388608.0, 2e7, 4194304.0, 268435456.0, 4294967296.0, 1e15, -0.0,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    constexpr std::size_t kCount = sizeof kInteresting / sizeof kInteresting[0];
    const std::uint8_t pick = byte();
    if (pick < 2 * kCount) return kInteresting[pick % kCount];
    if (pick < 240) return static_cast<double>(static_cast<std::int8_t>(byte()));  // small whole numbers
    const std::uint64_t bits = raw64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  std::int64_t count() {
    static constexpr std::int64_t kInteresting[] = {0, 1, 2, 3, -1, 32767, 32768, 100000,
                                                    std::numeric_limits<std::int64_t>::max(),
                                                    std::numeric_limits<std::int64_t>::min()};
    const std::uint8_t pick = byte();
    if (pick < 20) return kInteresting[pick % 10];
    if (pick < 250) return pick % 16;
    return static_cast<std::int64_t>(raw64());
  }

  // A text of up to limit bytes, its length in the two bytes before it.
  std::string text(std::size_t limit = 255) {
    std::size_t length = byte();
    length |= static_cast<std::size_t>(byte()) << 8;
    return take(std::min(length, limit));
  }

  // The rest of the bytes.
  std::string rest() {
    std::string text(reinterpret_cast<const char*>(data_ + offset_), size_ - offset_);
    offset_ = size_;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};
