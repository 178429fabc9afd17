#include "core/zip/deflate.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace quorvial::zip {
namespace {

// The window: a match reaches at most this far back. One short of the
// format's 32768, so that a position's slot in the chain is never the slot
// of a position the search may still walk to.
constexpr std::int32_t kWindowSize = 1 << 15;
constexpr std::int32_t kWindowMask = kWindowSize - 1;
constexpr std::int32_t kMaxDistance = kWindowSize - 1;

// Positions are hashed on their first four bytes, and only matches of four
// bytes or more are looked for: three-byte matches rarely pay for their
// distance in text, and the longer key keeps the chains short.
constexpr int kHashBits = 16;
constexpr int kMinMatch = 4;
constexpr int kMaxMatch = 258;

// The search effort: below a match of kGoodLength the chain is walked in
// full, at or above it a quarter; a match of kLazyLength or more is taken
// without looking one byte further; kNiceLength ends the search.
constexpr int kGoodLength = 8;
constexpr int kLazyLength = 16;
constexpr int kNiceLength = 128;
constexpr int kMaxChain = 128;

// Symbols gathered before a block is written.
constexpr std::size_t kBlockSymbols = 16383;

// Inputs are cut into stretches the 32-bit positions can hold.
constexpr std::size_t kMaxStretch = std::size_t{1} << 30;

constexpr int kLitLenCodes = 286;
constexpr int kDistCodes = 30;
constexpr int kCodeLengthCodes = 19;
constexpr int kEndOfBlock = 256;

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                  4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                  9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are written.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

struct Tables {
  std::array<std::uint8_t, kMaxMatch + 1> lengthCode{};  // match length → its code - 257
  std::array<std::uint8_t, 512> distCode{};              // see distanceCode()
  std::array<std::uint32_t, 8 * 256> crc{};
  // The fixed codes, bit-reversed for the writer.
  std::array<std::uint16_t, 288> fixedLitLenCode{};
  std::array<std::uint8_t, 288> fixedLitLenLength{};
  std::array<std::uint16_t, 32> fixedDistCode{};
  std::array<std::uint8_t, 32> fixedDistLength{};
};

std::uint16_t reversed(std::uint32_t code, int length) {
  std::uint32_t out = 0;
  for (int i = 0; i < length; ++i, code >>= 1) out = (out << 1) | (code & 1);
  return static_cast<std::uint16_t>(out);
}

/** Canonical codes (bit-reversed) of `count` symbols with the given lengths. */
void canonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
  std::array<std::uint32_t, 16> perLength{};
  for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < count; ++s)
    codes[s] = lengths[s] ? reversed(next[lengths[s]]++, lengths[s]) : 0;
}

const Tables& tables() {
  static const Tables made = [] {
    Tables t;
    for (int code = 0; code < 29; ++code) {
      const int first = kLengthBase[code];
      const int last = code == 28 ? 258 : first + (1 << kLengthExtra[code]) - 1;
      for (int length = first; length <= last && length <= kMaxMatch; ++length)
        t.lengthCode[length] = static_cast<std::uint8_t>(code);
    }
    // Length 258 has a code of its own, not the last of code 27's range.
    t.lengthCode[258] = 28;
    for (int code = 0; code < 30; ++code) {
      const int first = kDistBase[code] - 1;
      const int last = first + (1 << kDistExtra[code]) - 1;
      for (int d = first; d <= last; ++d) {
        if (d < 256)
          t.distCode[d] = static_cast<std::uint8_t>(code);
        else
          t.distCode[256 + (d >> 7)] = static_cast<std::uint8_t>(code);
      }
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t.crc[i] = c;
    }
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) {
        const std::uint32_t before = t.crc[(k - 1) * 256 + i];
        t.crc[k * 256 + i] = (before >> 8) ^ t.crc[before & 0xff];
      }
    for (int s = 0; s < 288; ++s)
      t.fixedLitLenLength[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    canonicalCodes(t.fixedLitLenLength.data(), 288, t.fixedLitLenCode.data());
    t.fixedDistLength.fill(5);
    canonicalCodes(t.fixedDistLength.data(), 32, t.fixedDistCode.data());
    return t;
  }();
  return made;
}

/** The code (0…29) of a match distance, given as distance - 1. */
inline int distanceCode(const Tables& t, std::uint32_t distanceLess1) {
  return distanceLess1 < 256 ? t.distCode[distanceLess1] : t.distCode[256 + (distanceLess1 >> 7)];
}

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline std::uint16_t load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint32_t hashOf(const std::uint8_t* p) {
  return (load32(p) * 0x9e3779b1u) >> (32 - kHashBits);
}

/** How many of the first `limit` bytes at `a` and `b` agree. */
inline int commonLength(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  int length = 0;
  while (length + 8 <= limit) {
    const std::uint64_t differ = load64(a + length) ^ load64(b + length);
    if (differ != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return length + (std::countr_zero(differ) >> 3);
      else
        return length + (std::countl_zero(differ) >> 3);
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

/** Bits out least significant first, 32 at a time. */
struct BitWriter {
  std::uint8_t* out;
  std::uint64_t pending = 0;
  int count = 0;

  /** Adds the low `bits` of `value` (at most 32). */
  void put(std::uint32_t value, int bits) {
    pending |= static_cast<std::uint64_t>(value) << count;
    count += bits;
    if (count >= 32) {
      const auto word = static_cast<std::uint32_t>(pending);
      out[0] = static_cast<std::uint8_t>(word);
      out[1] = static_cast<std::uint8_t>(word >> 8);
      out[2] = static_cast<std::uint8_t>(word >> 16);
      out[3] = static_cast<std::uint8_t>(word >> 24);
      out += 4;
      pending >>= 32;
      count -= 32;
    }
  }

  /** Pads with zero bits to the next byte and writes what is held. */
  void align() {
    while (count > 0) {
      *out++ = static_cast<std::uint8_t>(pending);
      pending >>= 8;
      count -= 8;
    }
    pending = 0;
    count = 0;
  }
};

struct Frequencies {
  std::array<std::uint32_t, kLitLenCodes> litLen{};
  std::array<std::uint32_t, kDistCodes> dist{};
};

/** One step of the code-length sequence: a code 0…18 and its extra bits. */
struct CodeLengthStep {
  std::uint8_t code;
  std::uint8_t extra;
};

/** The code lengths of both trees, run-length coded. Answers the number of steps. */
int runLengths(const std::uint8_t* lengths, int count, CodeLengthStep* steps) {
  int n = 0;
  for (int i = 0; i < count;) {
    const std::uint8_t value = lengths[i];
    int run = 1;
    while (i + run < count && lengths[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      while (run >= 11) {
        const int take = std::min(run, 138);
        steps[n++] = {18, static_cast<std::uint8_t>(take - 11)};
        run -= take;
      }
      if (run >= 3) {
        steps[n++] = {17, static_cast<std::uint8_t>(run - 3)};
        run = 0;
      }
    } else {
      steps[n++] = {value, 0};
      --run;
      while (run >= 3) {
        const int take = std::min(run, 6);
        steps[n++] = {16, static_cast<std::uint8_t>(take - 3)};
        run -= take;
      }
    }
    while (run-- > 0) steps[n++] = {value, 0};
  }
  return n;
}

constexpr std::array<std::uint8_t, 19> kCodeLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 2, 3, 7};

}  // namespace

// Huffman's lengths, with the deepest leaves lifted where they are too deep.
void detail::codeLengths(const std::uint32_t* frequency, int count, int limit,
                         std::uint8_t* lengths) {
  std::fill(lengths, lengths + count, std::uint8_t{0});
  std::array<std::uint16_t, 288> used{};
  int n = 0;
  for (int s = 0; s < count; ++s)
    if (frequency[s] != 0) used[n++] = static_cast<std::uint16_t>(s);
  if (n < 2) {
    const int first = n == 1 ? used[0] : 0;
    lengths[first] = 1;
    lengths[first == 0 ? 1 : 0] = 1;
    return;
  }
  // Least frequent first, ties by symbol, so the result does not depend on the sort.
  std::sort(used.begin(), used.begin() + n, [&](std::uint16_t a, std::uint16_t b) {
    return frequency[a] != frequency[b] ? frequency[a] < frequency[b] : a < b;
  });

  // The tree from two queues: the leaves in order, and the joined nodes,
  // which come out in order of weight too. Nodes 0…n-1 are the leaves.
  std::array<std::uint64_t, 2 * 288> weight{};
  std::array<std::uint16_t, 2 * 288> parent{};
  for (int i = 0; i < n; ++i) weight[i] = frequency[used[i]];
  int leaf = 0;
  int joined = n;
  int next = n;
  auto lightest = [&]() {
    if (leaf < n && (joined >= next || weight[leaf] <= weight[joined])) return leaf++;
    return joined++;
  };
  for (int k = 0; k < n - 1; ++k) {
    const int a = lightest();
    const int b = lightest();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<std::uint16_t>(next);
    ++next;
  }
  // Depths from the root down: every node's parent comes after it.
  std::array<std::uint16_t, 2 * 288> depth{};
  const int root = next - 1;
  depth[root] = 0;
  for (int i = root - 1; i >= 0; --i) depth[i] = static_cast<std::uint16_t>(depth[parent[i]] + 1);

  std::array<int, 2 * 288> perDepth{};
  int deepest = 0;
  for (int i = 0; i < n; ++i) {
    ++perDepth[depth[i]];
    deepest = std::max<int>(deepest, depth[i]);
  }
  // Too deep: take two sibling leaves at the deepest level; one takes their
  // parent's place, the other pairs with a leaf from a shallower level (both
  // one level down). The code stays complete and the tree gets shallower.
  for (int d = deepest; d > limit; --d) {
    while (perDepth[d] > 0) {
      int j = d - 2;
      while (perDepth[j] == 0) --j;
      perDepth[d] -= 2;
      perDepth[d - 1] += 1;
      perDepth[j + 1] += 2;
      perDepth[j] -= 1;
    }
  }
  // The longest codes to the least frequent symbols.
  int at = 0;
  for (int d = limit; d >= 1; --d)
    for (int k = 0; k < perDepth[d]; ++k) lengths[used[at++]] = static_cast<std::uint8_t>(d);
}

std::size_t deflateBound(std::size_t size) {
  return size + (size >> 11) + 64;
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  const auto& t = tables().crc;
  std::uint32_t c = ~crc;
  while (size >= 8) {
    const std::uint32_t lo = c ^ (std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                  std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
    const std::uint32_t hi = std::uint32_t{data[4]} | std::uint32_t{data[5]} << 8 |
                             std::uint32_t{data[6]} << 16 | std::uint32_t{data[7]} << 24;
    c = t[7 * 256 + (lo & 0xff)] ^ t[6 * 256 + ((lo >> 8) & 0xff)] ^
        t[5 * 256 + ((lo >> 16) & 0xff)] ^ t[4 * 256 + (lo >> 24)] ^ t[3 * 256 + (hi & 0xff)] ^
        t[2 * 256 + ((hi >> 8) & 0xff)] ^ t[1 * 256 + ((hi >> 16) & 0xff)] ^ t[hi >> 24];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) c = t[(c ^ *data++) & 0xff] ^ (c >> 8);
  return ~c;
}

Deflater::Deflater()
    : head_(std::size_t{1} << kHashBits), prev_(kWindowSize), symbols_(kBlockSymbols + 1) {}

namespace {

/** Writes one block of `symbols` (covering `raw`) in whichever form is shortest. */
void writeBlock(BitWriter& bits, const Frequencies& frequencies, const detail::Symbol* symbols,
                std::size_t symbolCount, const std::uint8_t* raw, std::size_t rawSize, bool final) {
  const Tables& t = tables();

  std::array<std::uint32_t, kLitLenCodes> litLenFrequency = frequencies.litLen;
  litLenFrequency[kEndOfBlock] = 1;
  std::array<std::uint8_t, kLitLenCodes> litLenLengths{};
  std::uint8_t* litLenLength = litLenLengths.data();
  std::array<std::uint8_t, kDistCodes> distLength{};
  detail::codeLengths(litLenFrequency.data(), kLitLenCodes, 15, litLenLength);
  detail::codeLengths(frequencies.dist.data(), kDistCodes, 15, distLength.data());

  int litLenCount = kLitLenCodes;
  while (litLenCount > 257 && litLenLength[litLenCount - 1] == 0) --litLenCount;
  int distCount = kDistCodes;
  while (distCount > 1 && distLength[distCount - 1] == 0) --distCount;
  // Both trees' lengths as one sequence, as the block header holds them.
  std::array<std::uint8_t, kLitLenCodes + kDistCodes> lengths{};
  std::copy(litLenLengths.begin(), litLenLengths.begin() + litLenCount, lengths.begin());
  std::copy(distLength.begin(), distLength.begin() + distCount, lengths.begin() + litLenCount);
  std::array<CodeLengthStep, kLitLenCodes + kDistCodes> steps{};
  const int stepCount = runLengths(lengths.data(), litLenCount + distCount, steps.data());
  std::array<std::uint32_t, kCodeLengthCodes> stepFrequency{};
  for (int i = 0; i < stepCount; ++i) ++stepFrequency[steps[i].code];
  std::array<std::uint8_t, kCodeLengthCodes> stepLength{};
  detail::codeLengths(stepFrequency.data(), kCodeLengthCodes, 7, stepLength.data());
  int stepCodesWritten = kCodeLengthCodes;
  while (stepCodesWritten > 4 && stepLength[kCodeLengthOrder[stepCodesWritten - 1]] == 0)
    --stepCodesWritten;

  // The three forms' sizes in bits.
  std::uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(stepCodesWritten);
  for (int c = 0; c < kCodeLengthCodes; ++c)
    dynamicBits +=
        stepFrequency[c] * static_cast<std::uint64_t>(stepLength[c] + kCodeLengthExtra[c]);
  std::uint64_t fixedBits = 3;
  for (int s = 0; s < kLitLenCodes; ++s) {
    const std::uint64_t extra = s > 256 ? kLengthExtra[s - 257] : 0;
    dynamicBits += litLenFrequency[s] * (litLenLength[s] + extra);
    fixedBits += litLenFrequency[s] * (t.fixedLitLenLength[s] + extra);
  }
  for (int d = 0; d < kDistCodes; ++d) {
    dynamicBits += frequencies.dist[d] * static_cast<std::uint64_t>(distLength[d] + kDistExtra[d]);
    fixedBits += frequencies.dist[d] * static_cast<std::uint64_t>(5 + kDistExtra[d]);
  }
  const std::size_t storedPieces = rawSize == 0 ? 1 : (rawSize + 65534) / 65535;
  const std::uint64_t firstPad = (8 - (bits.count + 3) % 8) % 8;
  const std::uint64_t storedBits =
      3 + firstPad + 32 + (storedPieces - 1) * (8 + 32) + 8 * std::uint64_t{rawSize};

  if (storedBits <= dynamicBits && storedBits <= fixedBits) {
    std::size_t at = 0;
    for (std::size_t piece = 0; piece < storedPieces; ++piece) {
      const std::size_t take = std::min<std::size_t>(rawSize - at, 65535);
      const bool lastPiece = piece + 1 == storedPieces;
      bits.put(final && lastPiece ? 1 : 0, 3);
      bits.align();
      bits.out[0] = static_cast<std::uint8_t>(take);
      bits.out[1] = static_cast<std::uint8_t>(take >> 8);
      bits.out[2] = static_cast<std::uint8_t>(~take);
      bits.out[3] = static_cast<std::uint8_t>(~take >> 8);
      if (take > 0) std::memcpy(bits.out + 4, raw + at, take);
      bits.out += 4 + take;
      at += take;
    }
    return;
  }

  const std::uint16_t* litLenCode;
  const std::uint8_t* litLenBits;
  const std::uint16_t* distCode;
  const std::uint8_t* distBits;
  std::array<std::uint16_t, kLitLenCodes> dynamicLitLenCode{};
  std::array<std::uint16_t, kDistCodes> dynamicDistCode{};
  if (fixedBits <= dynamicBits) {
    bits.put((final ? 1u : 0u) | (1u << 1), 3);
    litLenCode = t.fixedLitLenCode.data();
    litLenBits = t.fixedLitLenLength.data();
    distCode = t.fixedDistCode.data();
    distBits = t.fixedDistLength.data();
  } else {
    bits.put((final ? 1u : 0u) | (2u << 1), 3);
    bits.put(static_cast<std::uint32_t>(litLenCount - 257), 5);
    bits.put(static_cast<std::uint32_t>(distCount - 1), 5);
    bits.put(static_cast<std::uint32_t>(stepCodesWritten - 4), 4);
    for (int i = 0; i < stepCodesWritten; ++i) bits.put(stepLength[kCodeLengthOrder[i]], 3);
    std::array<std::uint16_t, kCodeLengthCodes> stepCode{};
    canonicalCodes(stepLength.data(), kCodeLengthCodes, stepCode.data());
    for (int i = 0; i < stepCount; ++i) {
      const auto& step = steps[i];
      bits.put(stepCode[step.code], stepLength[step.code]);
      if (kCodeLengthExtra[step.code] != 0) bits.put(step.extra, kCodeLengthExtra[step.code]);
    }
    canonicalCodes(litLenLength, kLitLenCodes, dynamicLitLenCode.data());
    canonicalCodes(distLength.data(), kDistCodes, dynamicDistCode.data());
    litLenCode = dynamicLitLenCode.data();
    litLenBits = litLenLength;
    distCode = dynamicDistCode.data();
    distBits = distLength.data();
  }
  for (std::size_t i = 0; i < symbolCount; ++i) {
    const detail::Symbol symbol = symbols[i];
    if (symbol.distance == 0) {
      bits.put(litLenCode[symbol.litOrLength], litLenBits[symbol.litOrLength]);
      continue;
    }
    const int lengthCode = t.lengthCode[symbol.litOrLength];
    const int litLen = 257 + lengthCode;
    bits.put(litLenCode[litLen] |
                 (static_cast<std::uint32_t>(symbol.litOrLength - kLengthBase[lengthCode])
                  << litLenBits[litLen]),
             litLenBits[litLen] + kLengthExtra[lengthCode]);
    const std::uint32_t less1 = symbol.distance - 1u;
    const int dc = distanceCode(t, less1);
    bits.put(distCode[dc] | ((less1 + 1 - kDistBase[dc]) << distBits[dc]),
             distBits[dc] + kDistExtra[dc]);
  }
  bits.put(litLenCode[kEndOfBlock], litLenBits[kEndOfBlock]);
}

}  // namespace

std::size_t Deflater::compress(const std::uint8_t* data, std::size_t size, bool last,
                               std::uint8_t* out) {
  const Tables& t = tables();
  BitWriter bits{out};
  bool finalWritten = false;
  Frequencies frequencies;
  std::int32_t* const head = head_.data();
  std::int32_t* const prev = prev_.data();
  detail::Symbol* const symbols = symbols_.data();

  for (std::size_t stretchStart = 0; stretchStart < size; stretchStart += kMaxStretch) {
    const std::uint8_t* const base = data + stretchStart;
    const auto n = static_cast<std::int32_t>(std::min(size - stretchStart, kMaxStretch));
    const bool lastStretch = stretchStart + static_cast<std::size_t>(n) == size;
    std::fill(head_.begin(), head_.end(), -1);
    std::size_t symbolCount = 0;
    std::int32_t blockStart = 0;
    frequencies = {};

    auto flushBlock = [&](std::int32_t blockEnd, bool final) {
      writeBlock(bits, frequencies, symbols, symbolCount, base + blockStart,
                 static_cast<std::size_t>(blockEnd - blockStart), final);
      finalWritten = finalWritten || final;
      symbolCount = 0;
      blockStart = blockEnd;
      frequencies = {};
    };
    auto literal = [&](std::uint8_t byte) {
      symbols[symbolCount++] = {byte, 0};
      ++frequencies.litLen[byte];
    };
    auto match = [&](int length, std::int32_t distance) {
      symbols[symbolCount++] = {static_cast<std::uint16_t>(length),
                                static_cast<std::uint16_t>(distance)};
      ++frequencies.litLen[257 + t.lengthCode[length]];
      ++frequencies.dist[distanceCode(t, static_cast<std::uint32_t>(distance - 1))];
    };
    // Positions with four bytes after them can be hashed.
    const std::int32_t lastHashed = n - kMinMatch;
    auto insert = [&](std::int32_t position) {
      const std::uint32_t h = hashOf(base + position);
      const std::int32_t before = head[h];
      head[h] = position;
      prev[position & kWindowMask] = before;
      return before;
    };

    std::int32_t position = 0;
    int previousLength = kMinMatch - 1;
    std::int32_t previousDistance = 0;
    bool heldLiteral = false;  // the byte before `position` is not written yet
    while (position < n) {
      int length = kMinMatch - 1;
      std::int32_t distance = 0;
      if (position <= lastHashed) {
        std::int32_t candidate = insert(position);
        const int available = std::min(kMaxMatch, n - position);
        const std::int32_t oldest = std::max(position - kMaxDistance, 0);
        if (candidate >= oldest && previousLength < kLazyLength && previousLength < available) {
          const std::uint8_t* here = base + position;
          int best = previousLength;
          int chain = previousLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
          const int nice = std::min(kNiceLength, available);
          do {
            const std::uint8_t* there = base + candidate;
            if (load16(there + best - 1) == load16(here + best - 1) &&
                load32(there) == load32(here)) {
              const int found = kMinMatch + commonLength(there + kMinMatch, here + kMinMatch,
                                                         available - kMinMatch);
              if (found > best) {
                best = found;
                distance = position - candidate;
                if (found >= nice) break;
              }
            }
            candidate = prev[candidate & kWindowMask];
          } while (candidate >= oldest && --chain > 0);
          if (best > previousLength) length = best;
        }
      }
      if (previousLength >= kMinMatch && length <= previousLength) {
        // The match found one byte back is at least as long: take it.
        match(previousLength, previousDistance);
        const std::int32_t end = position - 1 + previousLength;
        for (std::int32_t p = position + 1, stop = std::min(end, lastHashed + 1); p < stop; ++p)
          insert(p);
        position = end;
        previousLength = kMinMatch - 1;
        heldLiteral = false;
      } else {
        if (heldLiteral) literal(base[position - 1]);
        heldLiteral = true;
        previousLength = length;
        previousDistance = distance;
        ++position;
      }
      if (symbolCount >= kBlockSymbols) flushBlock(position - (heldLiteral ? 1 : 0), false);
    }
    if (heldLiteral) literal(base[n - 1]);
    if (symbolCount > 0) flushBlock(n, last && lastStretch);
  }

  if (last) {
    if (!finalWritten) {
      // An empty final block: fixed codes, the end of the block at once.
      bits.put(1u | (1u << 1), 3);
      bits.put(t.fixedLitLenCode[kEndOfBlock], t.fixedLitLenLength[kEndOfBlock]);
    }
    bits.align();
  } else {
    // An empty stored block: the stream so far ends on a byte boundary.
    bits.put(0, 3);
    bits.align();
    const std::uint8_t empty[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(bits.out, empty, 4);
    bits.out += 4;
  }
  return static_cast<std::size_t>(bits.out - out);
}

std::vector<std::uint8_t> Deflater::compress(const std::uint8_t* data, std::size_t size,
                                             bool last) {
  std::vector<std::uint8_t> out(deflateBound(size));
  out.resize(compress(data, size, last, out.data()));
  return out;
}

}  // namespace quorvial::zip
