#include "tools/cli/zip_archive.hpp"

#include <zlib.h>

#include "core/text/unicode.hpp"
#include "core/readers/decode.hpp"

namespace quorvial::cli {
namespace {

// Reads past the end give zero bytes, as typed-array reads do on the page,
// so a damaged archive fails at the same checks there and here.
std::uint64_t le(std::string_view d, std::int64_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) {
    std::int64_t p = at + i;
    unsigned char b = (p >= 0 && p < static_cast<std::int64_t>(d.size()))
                          ? static_cast<unsigned char>(d[static_cast<std::size_t>(p)])
                          : 0;
    v = (v << 8) | b;
  }
  return v;
}

struct Entry {
  std::string path;
  unsigned method = 0;
  std::uint64_t size = 0;          // compressed
  std::uint64_t originalSize = 0;  // declared expanded size
  std::uint64_t dataStart = 0;
};

// Names without the UTF-8 flag are one character per byte.
std::string memberPath(std::string_view raw, bool utf8) {
  if (utf8) return readers::decodeUtf8Lenient(raw);
  std::string out;
  for (char c : raw) text::appendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::vector<Entry> centralDirectory(std::string_view d) {
  const std::int64_t l = static_cast<std::int64_t>(d.size());
  std::int64_t e = l - 22;
  while (le(d, e, 4) != 0x06054B50) {
    if (e < 0 || l - e > 65558) throw ZipError("invalid zip data");
    --e;
  }
  std::uint64_t count = le(d, e + 8, 2);
  std::uint64_t offset = le(d, e + 16, 4);
  if (le(d, e - 20, 4) == 0x07064B50) {
    const std::int64_t z = static_cast<std::int64_t>(le(d, e - 12, 8));
    if (le(d, z, 4) == 0x06064B50) {
      count = le(d, z + 32, 4);
      offset = le(d, z + 48, 8);
    }
  }
  std::vector<Entry> entries;
  std::int64_t o = static_cast<std::int64_t>(offset);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t nameLength = le(d, o + 28, 2), extraLength = le(d, o + 30, 2);
    Entry entry;
    const std::int64_t nameStart = o + 46;
    if (nameStart >= 0 && nameStart < l)
      entry.path = memberPath(d.substr(static_cast<std::size_t>(nameStart),
                                       static_cast<std::size_t>(nameLength)),
                              (le(d, o + 8, 2) & 2048) != 0);
    entry.method = static_cast<unsigned>(le(d, o + 10, 2));
    entry.size = le(d, o + 20, 4);
    entry.originalSize = le(d, o + 24, 4);
    std::uint64_t local = le(d, o + 42, 4);
    // Zip64: sizes and offset that do not fit come from extra field 1.
    const bool bigSize = entry.size == 0xFFFFFFFF, bigOriginal = entry.originalSize == 0xFFFFFFFF,
               bigOffset = local == 0xFFFFFFFF;
    const std::int64_t extraStart = nameStart + static_cast<std::int64_t>(nameLength);
    const std::int64_t extraEnd = extraStart + static_cast<std::int64_t>(extraLength);
    if (bigSize || bigOriginal || bigOffset) {
      for (std::int64_t b = extraStart; b + 4 < extraEnd; b += 4 + le(d, b + 2, 2)) {
        if (le(d, b, 2) != 1) continue;
        const int nsu = bigOriginal, nsc = bigSize;
        if (bigSize) entry.size = le(d, b + 4 + 8 * nsu, 8);
        if (bigOriginal) entry.originalSize = le(d, b + 4, 8);
        if (bigOffset) local = le(d, b + 4 + 8 * (nsu + nsc), 8);
        break;
      }
    }
    o = extraEnd + static_cast<std::int64_t>(le(d, o + 32, 2));
    const std::int64_t lh = static_cast<std::int64_t>(local);
    entry.dataStart = static_cast<std::uint64_t>(lh + 30 + static_cast<std::int64_t>(le(d, lh + 26, 2)) +
                                                 static_cast<std::int64_t>(le(d, lh + 28, 2)));
    if (o > l || entry.dataStart + entry.size > static_cast<std::uint64_t>(l) ||
        (entry.method == 8 && entry.originalSize > entry.size * 1032))
      throw ZipError("invalid zip data");
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool skipped(const Entry& entry) {
  const std::string& p = entry.path;
  return (!p.empty() && p.back() == '/') || p.rfind("__MACOSX", 0) == 0 || entry.originalSize == 0;
}

// The zlib failures in the page library's words.
std::string inflateMessage(const char* zlibMessage) {
  const std::string m = zlibMessage ? zlibMessage : "";
  if (m.find("block type") != std::string::npos) return "invalid block type";
  if (m.find("distance") != std::string::npos) return "invalid distance";
  return "invalid length/literal";
}

// Raw deflate into at most `limit` bytes. Output past the declared size is
// dropped, but the stream is still decoded to its end so that damage later
// in it is found, as the page's library does.
std::string inflateMember(std::string_view data, std::uint64_t limit) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw ZipError("out of memory");
  std::string out(static_cast<std::size_t>(limit), '\0');
  std::string scratch(1 << 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::size_t produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const bool intoOut = produced < out.size();
    Bytef* target = intoOut ? reinterpret_cast<Bytef*>(out.data() + produced)
                            : reinterpret_cast<Bytef*>(scratch.data());
    const std::size_t room = intoOut ? out.size() - produced : scratch.size();
    zs.next_out = target;
    zs.avail_out = static_cast<uInt>(room < (1u << 30) ? room : (1u << 30));
    const uInt before = zs.avail_out;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (intoOut) produced += before - zs.avail_out;
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) {
      inflateEnd(&zs);
      throw ZipError("unexpected EOF");
    }
  }
  const char* message = zs.msg;
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw ZipError(inflateMessage(message));
  out.resize(produced);
  return out;
}

}  // namespace

bool looksLikeZip(std::string_view name, std::string_view bytes) {
  if (name.size() >= 4) {
    std::string tail = text::asciiUpper(name.substr(name.size() - 4));
    if (tail == ".ZIP") return true;
  }
  return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
}

std::vector<ZipMember> readZip(std::string_view archiveName, std::string_view bytes) {
  const std::vector<Entry> entries = centralDirectory(bytes);
  std::uint64_t total = 0;
  for (const auto& entry : entries) {
    if (skipped(entry)) continue;
    if (entry.originalSize > kMaxMemberBytes)
      throw ZipError("a member would expand to more than 200 MiB");
    total += entry.originalSize;
    if (total > kMaxArchiveBytes) throw ZipError("the members would expand to more than 1 GiB");
  }
  std::vector<ZipMember> members;
  for (const auto& entry : entries) {
    if (skipped(entry)) continue;
    std::string_view data = bytes.substr(static_cast<std::size_t>(entry.dataStart),
                                         static_cast<std::size_t>(entry.size));
    std::string content;
    if (entry.method == 0)
      content = std::string(data);
    else if (entry.method == 8)
      content = inflateMember(data, entry.originalSize);
    else
      throw ZipError("unknown compression type " + std::to_string(entry.method));
    if (content.empty()) continue;
    const std::size_t slash = entry.path.rfind('/');
    std::string last = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
    members.push_back({std::string(archiveName) + "/" + last, std::move(content)});
  }
  return members;
}

}  // namespace quorvial::cli
