// The deflate workers' module: the compressor and the checksum alone, with
// one input and one output buffer it keeps between pieces. The worker
// copies a piece into the buffer `deflate_input` answers, calls
// `deflate_piece`, and reads the result at `deflate_output`.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/zip/deflate.hpp"

namespace {

quorvial::zip::Deflater deflater;
std::vector<std::uint8_t> input;
std::vector<std::uint8_t> output;
std::uint32_t checksum = 0;

}  // namespace

extern "C" {

/** A buffer of at least `size` bytes for the next piece. */
EMSCRIPTEN_KEEPALIVE std::uint8_t* deflate_input(std::size_t size) {
  if (input.size() < size) input.resize(size);
  return input.data();
}

/**
 * Deflates the first `size` bytes of the input buffer (`last`: with a final
 * block, else ending byte-aligned with an empty stored block) and answers
 * the bytes written at `deflate_output`; `deflate_crc` then holds the
 * piece's CRC-32.
 */
EMSCRIPTEN_KEEPALIVE std::size_t deflate_piece(std::size_t size, int last) {
  const std::size_t bound = quorvial::zip::deflateBound(size);
  if (output.size() < bound) output.resize(bound);
  checksum = quorvial::zip::crc32(0, input.data(), size);
  return deflater.compress(input.data(), size, last != 0, output.data());
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* deflate_output() {
  return output.data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t deflate_crc() {
  return checksum;
}
}
