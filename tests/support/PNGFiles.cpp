/*
 * Builds a PNG in memory from its signature and three chunks, then writes it out in one go.
 * putChunk frames each chunk with its length and checksum, while the pixels pass through one zlib
 * stream that is fed the same zero row for every line of the picture. The uncompressed picture is
 * therefore never held whole, however large it is.
 */
#include "tests/support/PNGFiles.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace zrkeel::testing {
namespace {

// Most significant byte first, as PNG wants: 258 becomes 0, 0, 1, 2.
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::vector<unsigned char> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  // The checksum covers the type and the data but not the length, which is why the two are joined
  // first.
  putBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

}  // namespace

void writeBlackPNG(const std::string& path, std::uint32_t wide, std::uint32_t high) {
  std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  putBigEndian(header, wide);
  putBigEndian(header, high);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // bit depth 1, grey, deflate, no filter, no interlace
  putChunk(png, "IHDR", header);

  // Each row is a filter byte and wide bits, all zero; deflated row by row.
  const std::size_t rowBytes = 1 + (std::size_t{wide} + 7) / 8;
  // A width of 9 gives 1 + (9 + 7) / 8 = 3 bytes: the filter byte and two of pixels.
  const std::vector<unsigned char> row(rowBytes, 0);
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<unsigned char> compressed;
  unsigned char buffer[65536];
  for (std::uint32_t y = 0; y < high; ++y) {
    z.next_in = const_cast<unsigned char*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == high ? Z_FINISH : Z_NO_FLUSH;
    // A full buffer may mean that more output is waiting, so deflate is called again until it
    // leaves room.
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      compressed.insert(compressed.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  putChunk(png, "IDAT", compressed);
  putChunk(png, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A file that could not be opened leaves the stream failed as well, so this check covers that
  // too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace zrkeel::testing
