#include "tools/cli/zip_archive.hpp"

#include <zlib.h>

#include <algorithm>

#include "core/readers/decode.hpp"
#include "core/text/unicode.hpp"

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
  unsigned flags = 0;
  std::uint64_t local = 0;         // where its local header begins
  std::uint64_t size = 0;          // compressed
  std::uint64_t originalSize = 0;  // declared expanded size
  std::uint64_t dataStart = 0;
  std::uint32_t crc = 0;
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
  const std::uint64_t length = static_cast<std::uint64_t>(l);
  std::uint64_t count = le(d, e + 8, 2);
  std::uint64_t offset = le(d, e + 16, 4);
  if (le(d, e - 20, 4) == 0x07064B50) {
    // The zip64 record's place, and the directory's, are only taken within
    // the archive: an offset of 2^63 must not send the walk round the
    // number range.
    const std::uint64_t z = le(d, e - 12, 8);
    if (z < length && le(d, static_cast<std::int64_t>(z), 4) == 0x06064B50) {
      count = le(d, static_cast<std::int64_t>(z) + 32, 4);
      offset = le(d, static_cast<std::int64_t>(z) + 48, 8);
    }
  }
  if (count > 0 && offset > length) throw ZipError("invalid zip data");
  std::vector<Entry> entries;
  std::int64_t o = static_cast<std::int64_t>(offset);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t nameLength = le(d, o + 28, 2), extraLength = le(d, o + 30, 2);
    Entry entry;
    const std::int64_t nameStart = o + 46;
    if (nameStart >= 0 && nameStart < l)
      entry.path = memberPath(
          d.substr(static_cast<std::size_t>(nameStart), static_cast<std::size_t>(nameLength)),
          (le(d, o + 8, 2) & 2048) != 0);
    entry.flags = static_cast<unsigned>(le(d, o + 8, 2));
    entry.method = static_cast<unsigned>(le(d, o + 10, 2));
    entry.crc = static_cast<std::uint32_t>(le(d, o + 16, 4));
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
    // Offsets and sizes come from the archive: each is checked against its
    // length before any sum is formed, so none can wrap round.
    if (o > l || local > length) throw ZipError("invalid zip data");
    const std::int64_t lh = static_cast<std::int64_t>(local);
    entry.local = local;
    entry.dataStart = local + 30 + le(d, lh + 26, 2) + le(d, lh + 28, 2);
    if (entry.dataStart > length || entry.size > length - entry.dataStart ||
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

struct LimitReached {};

// Input goes to zlib in slices this large, so one call can produce at most
// about a thousand times as much (deflate's largest ratio) before the limit
// is looked at again, as on the page.
constexpr std::size_t kInputSlice = 16 * 1024;

struct Inflated {
  std::string bytes;       // the first `declared` bytes at most
  std::uint64_t size = 0;  // all that the stream gave
};

// Raw deflate decoded to the stream's end; throws LimitReached once it gives
// more than `limit` bytes. Only the declared size is kept: a member that
// gives more is damaged whatever it holds, so the rest is counted (for the
// limit) and dropped, and memory stays flat however much it inflates to.
Inflated inflateMember(std::string_view data, std::uint64_t declared, std::uint64_t limit) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw ZipError("out of memory");
  Inflated out;
  out.bytes.resize(static_cast<std::size_t>(std::min(declared, limit)));
  std::string scratch(1 << 18, '\0');
  std::size_t fed = 0;
  int rc = Z_OK;
  try {
    while (rc == Z_OK) {
      if (zs.avail_in == 0 && fed < data.size()) {
        const std::size_t n = std::min(kInputSlice, data.size() - fed);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
        zs.avail_in = static_cast<uInt>(n);
        fed += n;
      }
      const bool kept = out.size < out.bytes.size();
      Bytef* target = reinterpret_cast<Bytef*>(kept ? out.bytes.data() + out.size : scratch.data());
      zs.next_out = target;
      zs.avail_out = static_cast<uInt>(kept ? out.bytes.size() - out.size : scratch.size());
      const uInt before = zs.avail_out;
      rc = inflate(&zs, Z_NO_FLUSH);
      out.size += before - zs.avail_out;
      if (out.size > limit) throw LimitReached{};
      if (rc == Z_BUF_ERROR && zs.avail_in == 0 && fed == data.size()) break;
      if (rc == Z_BUF_ERROR) rc = Z_OK;  // the output was full: go on
    }
  } catch (...) {
    inflateEnd(&zs);
    throw;
  }
  const char* message = zs.msg;
  inflateEnd(&zs);
  if (rc == Z_BUF_ERROR) throw ZipError("unexpected EOF");
  if (rc != Z_STREAM_END) throw ZipError(inflateMessage(message));
  out.bytes.resize(static_cast<std::size_t>(std::min(out.size, declared)));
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

ZipContents readZip(std::string_view archiveName, std::string_view bytes, std::size_t room) {
  DropBudget drop;
  return readZip(archiveName, bytes, room, drop);
}

ZipContents readZip(std::string_view archiveName, std::string_view bytes, std::size_t room,
                    DropBudget& drop) {
  const std::vector<Entry> entries = centralDirectory(bytes);
  // What the archive declares is checked first: a refusal then costs nothing.
  const char* totalTooLarge = drop.inflated > 0 ? kDropTooLarge : kArchiveTooLarge;
  std::uint64_t declaredTotal = drop.inflated;
  std::size_t kept = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // local header to data end
  for (const auto& entry : entries) {
    if (skipped(entry)) continue;
    ++kept;
    if (entry.originalSize > kMaxMemberBytes) throw ZipError(kMemberTooLarge);
    declaredTotal += entry.originalSize;
    if (declaredTotal > kMaxArchiveBytes) throw ZipError(totalTooLarge);
    spans.emplace_back(entry.local, entry.dataStart + entry.size);
  }
  if (kept == 0) throw ZipError(kNoFiles);
  // Members whose headers and data overlap, or that share theirs, make a
  // damaged archive, or one built to inflate the same data many times over.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) throw ZipError(kOverlappingMembers);
  ZipContents contents;
  for (const auto& entry : entries) {
    if (skipped(entry)) continue;
    if (contents.members.size() >= room) {
      ++contents.beyond;
      continue;
    }
    const std::size_t slash = entry.path.rfind('/');
    const std::string memberName =
        std::string(archiveName) + "/" +
        (slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
    if ((entry.flags & 1) != 0) {
      contents.members.push_back({memberName, {}, kEncryptedMember});
      continue;
    }
    std::string_view data = bytes.substr(static_cast<std::size_t>(entry.dataStart),
                                         static_cast<std::size_t>(entry.size));
    const std::uint64_t limit =
        std::min<std::uint64_t>(kMaxMemberBytes, kMaxArchiveBytes - drop.inflated);
    const char* tooLarge = limit < kMaxMemberBytes ? totalTooLarge : kMemberTooLarge;
    Inflated content;
    if (entry.method == 0) {
      if (data.size() > limit) throw ZipError(tooLarge);
      content = {std::string(data), data.size()};
    } else if (entry.method == 8) {
      try {
        content = inflateMember(data, entry.originalSize, limit);
      } catch (const LimitReached&) {
        throw ZipError(tooLarge);
      }
    } else {
      throw ZipError("unknown compression type " + std::to_string(entry.method));
    }
    drop.inflated += content.size;
    ZipMember member{memberName, {}, {}};
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(content.bytes.data()),
              static_cast<uInt>(content.bytes.size()));
    if (content.size != entry.originalSize || crc != entry.crc)
      member.error = kDamagedMember;
    else
      member.bytes = std::move(content.bytes);
    contents.members.push_back(std::move(member));
  }
  return contents;
}

}  // namespace quorvial::cli
