/*
 * Checks the compressor, its code-length builder and its checksum against zlib and against the
 * rules of the deflate format. Small generators build inputs from fixed seeds, and a shared table
 * of them feeds the round-trip, joined-pieces and CRC tests. Compressed bytes go through
 * `inflateRaw`, which makes zlib the judge of whether a stream is valid, complete and equal to its
 * input. The size comparison, the empty pieces and the code lengths have inputs of their own.
 */
#include "core/zip/deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quorvial::zip {
namespace {

using Bytes = std::vector<std::uint8_t>;

/** Inflates raw deflate with zlib; fails the test when zlib refuses it or it does not end. */
Bytes inflateRaw(const Bytes& compressed, std::size_t expected) {
  z_stream stream{};
  // Negative window bits tell zlib to expect raw deflate, with no header or trailing checksum, and
  // a window of 2^15 bytes.
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  // The 16 spare bytes let a stream that inflates to too much show up as a mismatch in the caller,
  // and keep the buffer non-empty when `expected` is 0.
  Bytes out(expected + 16);
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  EXPECT_EQ(status, Z_STREAM_END) << (stream.msg ? stream.msg : "");
  // Nothing may follow the final block.
  EXPECT_EQ(stream.avail_in, 0u);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

Bytes zlibLevel6(const Bytes& data) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // Argument-dependent lookup on `z_stream*` finds zlib's two-argument function here, not this
  // namespace's `deflateBound`. Room for the bound lets the single `Z_FINISH` call below complete
  // the stream.
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Bytes randomBytes(std::size_t size, unsigned seed, int alphabet = 256) {
  std::mt19937 random(seed);
  Bytes out(size);
  // `alphabet` must be from 1 to 256: 4 gives bytes 0 to 3, so short matches abound, while 256
  // leaves next to nothing to compress.
  for (auto& b : out) b = static_cast<std::uint8_t>(random() % static_cast<unsigned>(alphabet));
  return out;
}

/** Rows shaped like a worksheet's: repeated markup, varying names and amounts. */
Bytes sheetXml(int rows) {
  std::mt19937 random(7);
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet><sheetData>)";
  const char* payers[] = {"Acme Health", "Blue Plains Mutual", "Cedar &amp; Pine Care",
                          "Northwind Benefit"};
  for (int r = 2; r < rows + 2; ++r) {
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\" s=\"2\"><is><t>file_" +
           std::to_string(random() % 500) + ".835</t></is></c><c r=\"B" + n +
           "\" t=\"inlineStr\" s=\"2\"><is><t>" + payers[random() % 4] + "</t></is></c><c r=\"C" +
           n + "\" s=\"3\"><v>" + std::to_string(random() % 100000) + "." +
           std::to_string(random() % 100) + "</v></c><c r=\"D" + n +
           "\" t=\"inlineStr\" s=\"2\"><is><t>PCN" + std::to_string(random()) +
           "</t></is></c></row>";
  }
  xml += "</sheetData></worksheet>";
  return Bytes(xml.begin(), xml.end());
}

/** Literal frequencies far apart (a Fibonacci spread), so plain Huffman codes would pass 15 bits.
 */
Bytes skewedLiterals() {
  std::mt19937 random(11);
  Bytes out;
  for (int unit = 0; unit < 4; ++unit) {
    Bytes part;
    std::uint32_t a = 1, b = 1;
    for (int symbol = 0; symbol < 22; ++symbol) {
      // The counts run 1, 1, 2, 3 and so on up to 17711 for the 22nd symbol, a spread whose plain
      // Huffman code would be 21 bits deep. Values step by 11 and `unit` stays below 4, so no two
      // units share a byte value, and the largest, 234, fits a byte.
      part.insert(part.end(), a, static_cast<std::uint8_t>(symbol * 11 + unit));
      const std::uint32_t c = a + b;
      a = b;
      b = c;
    }
    // Unshuffled, each symbol would be one long run and turn into matches, leaving few literals to
    // give the skewed frequencies.
    std::shuffle(part.begin(), part.end(), random);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

/** A random stretch, then the same again `distance` bytes later. */
Bytes repeatAt(std::size_t distance, std::size_t length) {
  Bytes out = randomBytes(distance, 5);
  out.insert(out.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
  return out;
}

struct Case {
  const char* name;
  std::function<Bytes()> make;
};

// Built once, on the first call; each entry holds a function, so a case's bytes exist only while a
// test uses them.
const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"empty", [] { return Bytes{}; }},
      {"one byte", [] { return Bytes{'x'}; }},
      {"four bytes",
       [] {
         return Bytes{'a', 'b', 'a', 'b'};
       }},
      {"all one byte", [] { return Bytes(300000, 'a'); }},
      {"random", [] { return randomBytes(200000, 1); }},
      {"small alphabet", [] { return randomBytes(150000, 2, 4); }},
      {"worksheet rows", [] { return sheetXml(6000); }},
      {"long runs",
       [] {
         Bytes out;
         // Run lengths lie between 200 and 1099, so many exceed the longest match of 258 and need
         // several in a row. The byte value wraps after 256 runs.
         for (int i = 0; i < 400; ++i)
           out.insert(out.end(), 200 + (i * 37) % 900, static_cast<std::uint8_t>(i));
         return out;
       }},
      {"stored block edge - 1", [] { return randomBytes(65534, 3); }},
      {"stored block edge", [] { return randomBytes(65535, 3); }},
      {"stored block edge + 1", [] { return randomBytes(65536, 3); }},
      {"two stored blocks and a bit", [] { return randomBytes(2 * 65535 + 7, 3); }},
      {"repeat at the window's end - 1", [] { return repeatAt(32767, 3000); }},
      {"repeat at the window's end", [] { return repeatAt(32768, 3000); }},
      {"repeat past the window", [] { return repeatAt(32769, 3000); }},
      {"repeat at every distance code",
       [] {
         Bytes out = randomBytes(40000, 9);
         // The distances are 1, 3, 7 and so on up to 32767. The 40000 bytes laid down first keep
         // `from` from going below zero.
         for (std::size_t d = 1; d < 32768; d = d * 2 + 1) {
           const std::size_t from = out.size() - d;
           // `from` is fixed before the copy, so the distance holds as `out` grows. When `d` is
           // below 40 the copy reads bytes it has just added: with 1 it makes a run of one byte.
           for (std::size_t k = 0; k < 40; ++k) out.push_back(out[from + k]);
         }
         return out;
       }},
      {"skewed literals", skewedLiterals},
  };
  return all;
}

TEST(Deflate, InflatesBackWhole) {
  // One object serves all the cases, so anything left in its kept buffers by an earlier, larger
  // input would show up as a wrong result.
  Deflater deflater;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes data = c.make();
    const Bytes compressed = deflater.compress(data.data(), data.size(), true);
    EXPECT_LE(compressed.size(), deflateBound(data.size()));
    EXPECT_EQ(inflateRaw(compressed, data.size()), data);
  }
}

TEST(Deflate, PiecesJoinIntoOneStream) {
  // Pieces of uneven sizes, compressed apart (as the workers do): each but
  // the last ends byte-aligned with an empty stored block.
  const std::vector<std::size_t> cuts{1, 3, 4096, 65535, 65536, 100000, 250000};
  Deflater deflater;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes data = c.make();
    for (const bool endsWithFinalPiece : {true, false}) {
      Bytes joined;
      std::size_t at = 0;
      // The cuts are cycled until the data runs out: 200000 bytes split into 1, 3, 4096, 65535,
      // 65536 and a remaining 64829. Empty data gives no piece at all, so the closing block below
      // is then needed in both modes.
      for (std::size_t k = 0; at < data.size(); ++k) {
        const std::size_t take = std::min(cuts[k % cuts.size()], data.size() - at);
        const bool last = endsWithFinalPiece && at + take == data.size();
        const Bytes piece = deflater.compress(data.data() + at, take, last);
        if (!last) {
          // Guards the `end() - 4` below. Five is the least possible: the block's header bits
          // padded to a byte, then a zero length and its complement.
          ASSERT_GE(piece.size(), 5u);
          EXPECT_EQ(Bytes(piece.end() - 4, piece.end()), (Bytes{0x00, 0x00, 0xff, 0xff}));
        }
        joined.insert(joined.end(), piece.begin(), piece.end());
        at += take;
      }
      // Without a final piece, an empty final block closes the stream.
      if (!endsWithFinalPiece || data.empty()) joined.insert(joined.end(), {0x03, 0x00});
      EXPECT_EQ(inflateRaw(joined, data.size()), data);
    }
  }
}

TEST(Deflate, EmptyPieces) {
  Deflater deflater;
  EXPECT_EQ(deflater.compress(nullptr, 0, false), (Bytes{0x00, 0x00, 0x00, 0xff, 0xff}));
  // The bits are a final flag, the fixed-code type and the seven-zero end-of-block code: ten in
  // all, hence two bytes.
  EXPECT_EQ(deflater.compress(nullptr, 0, true), (Bytes{0x03, 0x00}));
}

TEST(Deflate, CompressesAboutAsWellAsLevel6) {
  // A loose bound only; the benchmark prints the figures on real sheets.
  Deflater deflater;
  for (const Bytes& data : {sheetXml(20000), Bytes(300000, 'a'), randomBytes(100000, 4)}) {
    const std::size_t ours = deflater.compress(data.data(), data.size(), true).size();
    const std::size_t theirs = zlibLevel6(data).size();
    // Allows a tenth more than zlib plus 16 bytes, so 1000 bytes there permit 1116 here; the
    // constant matters when the output is tiny.
    EXPECT_LE(ours, theirs + theirs / 10 + 16) << data.size() << " bytes";
  }
}

TEST(DeflateCodes, LengthsAreCompleteAndWithinTheLimit) {
  auto fibonacci = [](int count) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
    std::uint32_t a = 1, b = 1;
    for (auto& f : out) {
      f = a;
      const std::uint32_t c = a + b;
      a = b;
      b = c;
    }
    return out;
  };
  struct CodeCase {
    const char* name;
    std::vector<std::uint32_t> frequency;
    int limit;
  };
  std::vector<std::uint32_t> sparse(30, 0);
  sparse[3] = 9;
  // Unlimited Huffman codes for the two Fibonacci rows would reach 39 and 18 bits, so the limits
  // of 15 and 7 really bind.
  const std::vector<CodeCase> table{
      {"literals spread far apart", fibonacci(40), 15},
      {"code lengths spread far apart", fibonacci(19), 7},
      {"all alike", std::vector<std::uint32_t>(286, 5), 15},
      {"one used", sparse, 15},
      {"none used", std::vector<std::uint32_t>(30, 0), 15},
  };
  for (const CodeCase& c : table) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> lengths(c.frequency.size());
    detail::codeLengths(c.frequency.data(), static_cast<int>(c.frequency.size()), c.limit,
                        lengths.data());
    std::uint64_t kraft = 0;  // in units of 2^-limit
    int coded = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], c.limit);
      // Checked one way only: an unused symbol may have a code, as it must when fewer than two are
      // used.
      if (c.frequency[s] != 0) EXPECT_GT(lengths[s], 0) << "symbol " << s;
      if (lengths[s] != 0) {
        // A code of n bits fills 2^(limit - n) units, and a complete code fills 2^limit exactly.
        // At limit 15, two one-bit codes give 16384 + 16384 = 32768.
        kraft += std::uint64_t{1} << (c.limit - lengths[s]);
        ++coded;
      }
    }
    EXPECT_GE(coded, 2);
    EXPECT_EQ(kraft, std::uint64_t{1} << c.limit);
  }
}

TEST(Crc32, AgreesWithZlibInOneGoAndContinued) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes data = c.make();
    const auto expected =
        static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
    EXPECT_EQ(quorvial::zip::crc32(0, data.data(), data.size()), expected);
    // Splits off-centre, at 100003 for 200000 bytes, and clamps for tiny inputs: one byte all goes
    // to the first call, and the second continues over zero bytes.
    const std::size_t half = data.size() / 2 + 3 > data.size() ? data.size() : data.size() / 2 + 3;
    EXPECT_EQ(quorvial::zip::crc32(quorvial::zip::crc32(0, data.data(), half), data.data() + half,
                                   data.size() - half),
              expected);
  }
}

}  // namespace
}  // namespace quorvial::zip
