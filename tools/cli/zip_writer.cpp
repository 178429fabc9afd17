#include "tools/cli/zip_writer.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quorvial::cli {

namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long value) {
  put16(out, static_cast<unsigned>(value & 0xFFFF));
  put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

std::string deflateRaw(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("Cannot start compressing a zip entry");
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("Cannot compress a zip entry");
  return out;
}

}  // namespace

std::string writeZip(const std::vector<exports::PackagePart>& parts) {
  constexpr unsigned kDosTime = 0;       // 00:00:00
  constexpr unsigned kDosDate = 0x0021;  // 1980-01-01
  std::string out;
  std::string directory;
  for (const auto& part : parts) {
    if (part.bytes.size() > 0xFFFFFFFEu || out.size() > 0xFFFFFFFEu)
      throw std::runtime_error("A zip entry is too large for this writer");
    const unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(part.bytes.data()),
                                    static_cast<uInt>(part.bytes.size()));
    const std::string packed = deflateRaw(part.bytes);
    const unsigned long offset = static_cast<unsigned long>(out.size());
    auto header = [&](std::string& to, bool central) {
      put32(to, central ? 0x02014B50 : 0x04034B50);
      if (central) put16(to, 20);  // made by
      put16(to, 20);               // needed to extract
      put16(to, 0x0800);           // names in UTF-8
      put16(to, 8);                // deflated
      put16(to, kDosTime);
      put16(to, kDosDate);
      put32(to, crc);
      put32(to, static_cast<unsigned long>(packed.size()));
      put32(to, static_cast<unsigned long>(part.bytes.size()));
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
    out += packed;
    header(directory, true);
  }
  const unsigned long directoryOffset = static_cast<unsigned long>(out.size());
  out += directory;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(parts.size()));
  put16(out, static_cast<unsigned>(parts.size()));
  put32(out, static_cast<unsigned long>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

}  // namespace quorvial::cli
