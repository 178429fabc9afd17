/*
 * Builds a whole zip archive in memory: each part's local header and data go to one string while
 * its central directory entry collects in a second, which is appended after the last member and
 * closed by the end record. The numeric fields are written low byte first, and one timestamp
 * serves all members.
 */
#include "tools/cli/zip_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/zip/deflate.hpp"

namespace quorvial::cli {
namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Passes over anything but a digit and stops at the text's end, so a missing field gives 0, not an
// error.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count && i < text.size(); ++i)
    if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
  return value;
}

// A member deflated as the page's workers deflate a part: in pieces of a
// mebibyte, each on its own, joined into one stream.
std::string deflateRaw(std::string_view data) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  zip::Deflater deflater;
  std::string out;
  std::vector<std::uint8_t> piece(zip::deflateBound(kPiece));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t at = 0;
  // Runs once even for empty data, so that the stream still gets a final piece; only the piece
  // reaching the end is flagged as last.
  do {
    const std::size_t take = std::min(kPiece, data.size() - at);
    const std::size_t written =
        deflater.compress(bytes + at, take, at + take == data.size(), piece.data());
    out.append(reinterpret_cast<const char*>(piece.data()), written);
    at += take;
  } while (at < data.size());
  return out;
}

}  // namespace

std::string writeZip(const exports::PackageParts& parts, int level, std::string_view nowIso) {
  const int year = digits(nowIso, 0, 4);
  // Years since 1980 start at bit 9 and the month at bit 5: 2024-03-05 gives 44 << 9 | 3 << 5 | 5
  // = 22629.
  const unsigned dosDate = static_cast<unsigned>(
      ((year < 1980 ? 0 : year - 1980) << 9) | (digits(nowIso, 5, 2) << 5) | digits(nowIso, 8, 2));
  // Seconds are stored in twos, so 31 becomes 15.
  const unsigned dosTime = static_cast<unsigned>(
      (digits(nowIso, 11, 2) << 11) | (digits(nowIso, 14, 2) << 5) | (digits(nowIso, 17, 2) / 2));
  const unsigned method = level == 0 ? 0 : 8;
  std::string out;
  std::string directory;
  for (const exports::PackagePart& part : parts) {
    // In the 32-bit size and offset fields 0xFFFFFFFF is the zip64 marker, so 0xFFFFFFFE is the
    // largest value let through.
    if (part.bytes.size() > 0xFFFFFFFEu || out.size() > 0xFFFFFFFEu)
      throw std::runtime_error("the package is too large for a zip file without zip64");
    const std::uint32_t crc =
        zip::crc32(0, reinterpret_cast<const std::uint8_t*>(part.bytes.data()), part.bytes.size());
    const std::string data = method == 0 ? part.bytes : deflateRaw(part.bytes);
    // Taken before the local header is appended, since the central entry must point at that
    // header's first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // Both headers come from the same captured values, so their shared fields cannot disagree.
    auto header = [&](std::string& to, bool central) {
      put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(to, 20);  // made by
      put16(to, 20);               // needed to extract
      put16(to, 0x0800);           // names are UTF-8
      put16(to, method);
      put16(to, dosTime);
      put16(to, dosDate);
      put32(to, crc);
      put32(to, static_cast<std::uint32_t>(data.size()));
      put32(to, static_cast<std::uint32_t>(part.bytes.size()));
      put16(to, static_cast<unsigned>(part.path.size()));
      put16(to, 0);  // extra field
      if (central) {
        put16(to, 0);  // comment
        put16(to, 0);  // disk
        put16(to, 0);  // internal attributes
        put32(to, 0);  // external attributes
        put32(to, offset);
      }
      to += part.path;
    };
    header(out, false);
    out += data;
    header(directory, true);
  }
  const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count goes in twice, for this disk and for the whole archive.
  put16(out, static_cast<unsigned>(parts.size()));
  put16(out, static_cast<unsigned>(parts.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

}  // namespace quorvial::cli
