#pragma once
// Raw deflate (RFC 1951) for the packages the page writes: lazy matching
// over hash chains in a 32 KiB window, blocks of dynamic Huffman codes
// limited to 15 bits, fixed codes or stored bytes where those come out
// smaller. The effort matches what zip tools call level 6.
//
// A package's part is compressed in pieces, each on its own (no piece sees
// the one before it): a piece that is not the part's last ends on a byte
// boundary with an empty stored block and no final block, so the pieces
// joined in order, the last one ending with a final block, are one stream.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvial::zip {

namespace detail {
/** A literal byte, or a match: its length (3…258) and distance (1…32768). */
struct Symbol {
  std::uint16_t litOrLength;
  std::uint16_t distance;  // 0 for a literal
};

/**
 * Prefix code lengths, none above `limit`, for `count` symbols of the given
 * frequencies (at most 288). Every used symbol gets a code and the code is
 * complete: with fewer than two used symbols, two get one bit each.
 */
void codeLengths(const std::uint32_t* frequency, int count, int limit, std::uint8_t* lengths);
}  // namespace detail

/** The most bytes `Deflater::compress` writes for `size` bytes of input. */
std::size_t deflateBound(std::size_t size);

/** The zip format's CRC-32 of `size` bytes at `data`, continuing from `crc` (0 to start). */
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

class Deflater {
 public:
  Deflater();

  /**
   * Compresses `size` bytes at `data` into `out` (at least `deflateBound(size)`
   * bytes) and answers the bytes written. With `last`, the stream ends with a
   * final block; without, it ends with an empty stored block, byte-aligned,
   * for the next piece to follow. The buffers are kept for the next call.
   */
  std::size_t compress(const std::uint8_t* data, std::size_t size, bool last, std::uint8_t* out);

  /** The same into a vector, sized to what was written. */
  std::vector<std::uint8_t> compress(const std::uint8_t* data, std::size_t size, bool last);

 private:
  std::vector<std::int32_t> head_;  // per hash, the latest position with it
  std::vector<std::int32_t> prev_;  // per position in the window, the one before with its hash
  std::vector<detail::Symbol> symbols_;
};

}  // namespace quorvial::zip
