#include "core/readers/dispatch.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "core/readers/ack.hpp"
#include "core/readers/csv.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/json.hpp"
#include "core/readers/json_writer.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/segments.hpp"
#include "core/readers/sniff.hpp"
#include "core/readers/submission.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::readers {

nlohmann::json errorEntry(std::string_view name, std::string_view message) {
  return nlohmann::json{{"type", "error"}, {"name", name}, {"message", message}};
}

namespace {

ReadRecord errorRecord(std::string_view name, std::string message) {
  ReadRecord r;
  r.type = ReadRecord::Type::error;
  r.name = std::string(name);
  r.message = std::move(message);
  return r;
}

// Magnitudes summed up to the bound: once past it the sum stays there, so
// no file can make it wrap round.
struct MagnitudeSum {
  static constexpr std::uint64_t kBound = money::kMaxExactCents;
  std::uint64_t total = 0;
  void add(money::Cents amount) {
    const std::uint64_t m =
        amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    total = m > kBound - std::min(total, kBound) ? kBound + 1 : total + m;
  }
  bool exact() const { return total <= kBound; }
};

}  // namespace

namespace {

// Where the line from `at` ends: its first "\r" or "\n", or npos. One pass
// looks for both, sixteen bytes at a time where the target compares them so:
// most files hold no line end at all, and are scanned once to say so.
std::size_t lineEnd(std::string_view all, std::size_t at) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
  for (; at + 16 <= all.size(); at += 16) {
    const unsigned mask = matchMask16(all.data() + at, '\n') | matchMask16(all.data() + at, '\r');
    if (mask != 0) return at + static_cast<unsigned>(__builtin_ctz(mask));
  }
#endif
  for (; at < all.size(); ++at)
    if (all[at] == '\n' || all[at] == '\r') return at;
  return std::string_view::npos;
}

// unwrapFixedWidth, giving the text as it was to `before` when it unwraps
// it and `before` is not null.
std::size_t unwrap(std::string& text, std::string* before) {
  const std::string_view all(text);
  const std::string_view head = text::trimStart(all);
  if (head.substr(0, 3) != "ISA" && head.substr(0, 2) != "GS" && head.substr(0, 2) != "ST")
    return 0;
  // Every line but the last of one width; the last no longer. A file of
  // one line, or of a segment per line, stops at its first or second line.
  std::vector<std::string_view> lines;
  std::size_t width = 0;
  bool cutInside = false;  // a line that does not end with a segment's end
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = lineEnd(all, at);
    const std::string_view line =
        all.substr(at, end == std::string_view::npos ? all.npos : end - at);
    const bool finalBlank = end == std::string_view::npos && text::isBlank(line);
    // The line before this one is not the last: it must be of the width,
    // the first line's (counted only once a second line shows it matters:
    // a file of one line may be the whole file).
    if (!lines.empty() && !finalBlank) {
      if (lines.size() == 1) width = text::utf16Length(lines.front());
      if (text::utf16Length(lines.back()) != width) return 0;
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    if (!line.empty() && line.back() != '~' && line.back() != '\'') cutInside = true;
    at = end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
  }
  while (!lines.empty() && text::isBlank(lines.back())) lines.pop_back();
  if (lines.size() < 3 || width < 20 || text::utf16Length(lines.back()) > width || !cutInside)
    return 0;
  std::string unwrapped;
  unwrapped.reserve(all.size());
  for (std::string_view line : lines) unwrapped.append(line);
  // Its segments must end with a character of their own, not the line end.
  if (detectDelimiters(unwrapped).delimiters.segment == "\n") return 0;
  if (before) *before = std::move(text);
  text = std::move(unwrapped);
  return width;
}

}  // namespace

std::size_t unwrapFixedWidth(std::string& text) {
  return unwrap(text, nullptr);
}

Issue lineWrappedIssue(std::size_t width) {
  return makeIssue(Severity::warning, "LINE_WRAPPED",
                   "This file was wrapped at " + std::to_string(width) +
                       " characters a line; the line breaks inside its segments were dropped "
                       "before it was read.");
}

std::string contentDigest(std::string_view bytes) {
  // Two lanes, each taking every other eight-byte word through a multiply
  // and a shift (each step a bijection of its lane's state, so no two words
  // meet in the same state from the same one); the last bytes that fill no
  // word go in one at a time. Eight bytes a step keep a large file's digest
  // a small part of its reading.
  std::uint64_t even = 14695981039346656037ull, odd = 0x9E3779B97F4A7C15ull;
  const auto step = [](std::uint64_t lane, std::uint64_t word, std::uint64_t factor) {
    lane = (lane ^ word) * factor;
    return lane ^ (lane >> 29);
  };
  constexpr std::uint64_t kEven = 0xFF51AFD7ED558CCDull, kOdd = 0xC4CEB9FE1A85EC53ull;
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t at = 0;
  for (std::uint64_t a, b; at + 16 <= n; at += 16) {
    std::memcpy(&a, p + at, 8);
    std::memcpy(&b, p + at + 8, 8);
    even = step(even, a, kEven);
    odd = step(odd, b, kOdd);
  }
  for (; at < n; ++at) even = step(even, static_cast<unsigned char>(p[at]), kEven);
  return std::to_string(n) + ':' + std::to_string(even) + ':' + std::to_string(odd);
}

bool exceedsExactSums(const RemitFile& file) {
  MagnitudeSum charges, paid, patient, adjustments, allowed, plb, amounts;
  for (const Payment& payment : file.payments) {
    amounts.add(payment.amount);
    for (const PlbRecord& record : payment.plbs)
      for (const PlbAdjustment& a : record.adjustments) plb.add(a.amount);
    for (const RemitClaim& claim : payment.claims) {
      charges.add(claim.charge);
      paid.add(claim.paid);
      patient.add(claim.patientResponsibility);
      for (const Adjustment& a : claim.adjustments) adjustments.add(a.amount);
      for (const ServiceLine& line : claim.serviceLines) {
        charges.add(line.charge);
        paid.add(line.paid);
        if (line.allowed) allowed.add(*line.allowed);
        for (const Adjustment& a : line.adjustments) adjustments.add(a.amount);
      }
    }
  }
  for (const MagnitudeSum* sum :
       {&charges, &paid, &patient, &adjustments, &allowed, &plb, &amounts})
    if (!sum->exact()) return true;
  return false;
}

namespace {

// Whether the amounts an 835's records can hold might add up past what the
// page counts to the cent: the magnitudes of every element the 835 reader can
// read an amount from (BPR02, CLP03 to CLP05, SVC02 and SVC03, each CAS
// triplet's amount, AMT02, each PLB amount), summed as one. Each kind that
// exceedsExactSums adds up is a part of this sum, so a file within the bound
// can never be refused by it; one past the bound may still pass it.
bool amountsMayExceedExactSums(const SegmentList& segments) {
  MagnitudeSum all;
  // Read as the reader reads them (an amount it cannot read counts 0).
  const auto add = [&all](const Segment& s, std::size_t position) {
    if (auto cents = money::tryParseCents(elementView(&s, position))) all.add(*cents);
  };
  for (std::size_t i = 0; i < segments.size() && all.exact(); ++i) {
    const std::string_view id = segments.idAt(i);
    if (id == "CLP" || id == "SVC") {
      const Segment s = segments[i];
      const std::size_t first = id == "CLP" ? 3 : 2, last = id == "CLP" ? 5 : 3;
      for (std::size_t position = first; position <= last; ++position) add(s, position);
    } else if (id == "CAS" || id == "PLB") {
      const Segment s = segments[i];
      const std::size_t step = id == "CAS" ? 3 : 2;
      for (std::size_t position = id == "CAS" ? 3 : 4; position < s.elements.size();
           position += step)
        add(s, position);
    } else if (id == "BPR" || id == "AMT") {
      add(segments[i], 2);
    }
  }
  return !all.exact();
}

// Where an 835's entry goes while it is read, on the command line's road:
// written out payment by payment, so that no more than one payment's records
// are held at a time.
struct RemitStream {
  std::ostream& out;
  bool started = false;  // part of the entry has gone out and cannot be taken back
  bool done = false;     // the whole entry has gone out
};

// Writes the ParseEntry of an opened 835 to `stream`, reading its payments
// one at a time. Nothing is written before the first payment is read, so a
// file without any is still refused (X12FatalError) with nothing out.
void streamRemit(RemitStream& stream, RemitFile& file, std::size_t wrapped) {
  std::string buffer;
  jsonout::Spill spill(buffer, stream.out);
  read835Payments(file, [&](Payment&& payment) {
    if (!stream.started) {
      buffer += "{\"type\":\"835\",\"file\":";
      appendRemitFileHead(buffer, file);
      stream.started = true;
    } else {
      buffer += ',';
    }
    appendPaymentJson(buffer, payment);
    jsonout::Spill::between(buffer);
  });
  if (wrapped) file.issues.insert(file.issues.begin(), lineWrappedIssue(wrapped));
  appendRemitFileTail(buffer, file);
  buffer += '}';
  spill.flush();
  stream.done = true;
}

// One file of `size` bytes read from the text `decode` gives. `bytes` are
// the file's bytes while the caller still holds them; null when they became
// the text itself (which they can only when they were UTF-8). `release` is
// called once the file is known to be X12, when only a CSV file's rows
// would need the bytes again. With a `stream`, an 835 whose amounts cannot
// add up past the exact bound is written there as it is read instead of
// becoming a record (the record returned is then empty, `stream->done` set).
template <class Decode, class Release>
ReadRecord readDecoded(std::string_view name, std::size_t size, const std::string_view* bytes,
                       std::int64_t& counter, Decode decode, Release release,
                       RemitStream* stream = nullptr) {
  try {
    std::string text = decode();
    // A file wrapped at a fixed width is read as its unwrapped form.
    std::string asWritten;
    const std::size_t wrapped = unwrap(text, bytes ? nullptr : &asWritten);
    const std::string_view type = sniffFileType(text);
    if (type == "835" || type == "837" || type == "ack") {
      // Only a CSV file's rows read the text as it was written.
      release();
      std::string().swap(asWritten);
    }
    ReadRecord r;
    if (type == "835") {
      const std::string id = "r" + std::to_string(++counter);
      r.type = ReadRecord::Type::remit;
      // The file keeps the decoded text: its segments are ranges into it.
      r.remit = open835(std::make_shared<const std::string>(std::move(text)), name,
                        {id, static_cast<std::int64_t>(size)});
      if (stream && !amountsMayExceedExactSums(r.remit->segments)) {
        streamRemit(*stream, *r.remit, wrapped);
        return {};
      }
      read835Payments(*r.remit,
                      [&r](Payment&& payment) { r.remit->payments.push_back(std::move(payment)); });
      // Such a file is left out on its own, so the others can be analysed.
      if (exceedsExactSums(*r.remit)) return errorRecord(name, kInexactSumsMessage);
      if (wrapped) r.remit->issues.insert(r.remit->issues.begin(), lineWrappedIssue(wrapped));
    } else if (type == "837") {
      const std::string id = "s" + std::to_string(++counter);
      r.type = ReadRecord::Type::submission;
      r.submission = parse837(text, name, {id});
      if (wrapped)
        r.submission->issues.insert(r.submission->issues.begin(), lineWrappedIssue(wrapped));
    } else if (type == "ack") {
      const std::string id = "a" + std::to_string(++counter);
      r.type = ReadRecord::Type::ack;
      r.ack = parseAck(text, name, {id});
      if (wrapped) r.ack->issues.insert(r.ack->issues.begin(), lineWrappedIssue(wrapped));
    } else if (type == "csv" && text.find('\0') == std::string::npos) {
      // NUL characters never stand in a CSV export: text that holds them is
      // binary, or UTF-16/32 without a byte-order mark, and read as CSV it
      // would give thousands of rows of garbage. The rows come from a
      // second, lenient UTF-8 reading: a windows-1252 export shows U+FFFD
      // where its accented letters were, as the page would show them.
      r.type = ReadRecord::Type::csv;
      r.name = std::string(name);
      // Bytes that were UTF-8 read the same leniently: the text as it came.
      r.rows = bytes     ? parseCsv(decodeCsvText(*bytes), r.warnings)
               : wrapped ? parseCsv(asWritten, r.warnings)
                         : parseCsv(text, r.warnings);
    } else {
      return errorRecord(name, kNotRecognizedMessage);
    }
    return r;
  } catch (const X12FatalError& e) {
    if (stream && stream->started) throw;
    return errorRecord(name, e.what());
  } catch (const std::bad_alloc&) {
    // Once part of the entry is written it cannot be taken back.
    if (stream && stream->started) throw;
    return errorRecord(name, std::string(kParseFailedPrefix) + "out of memory");
  } catch (const std::exception& e) {
    if (stream && stream->started) throw;
    return errorRecord(name, std::string(kParseFailedPrefix) + e.what());
  }
}

}  // namespace

ReadRecord readFileRecord(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  return readDecoded(
      name, bytes.size(), &bytes, counter, [&] { return decodeText(bytes); }, [] {});
}

namespace {

ReadRecord readTaken(std::string_view name, std::string&& bytes, std::int64_t& counter,
                     RemitStream* stream) {
  const std::size_t size = bytes.size();
  if (isUtf8(bytes))
    return readDecoded(
        name, size, nullptr, counter, [&] { return keptUtf8Text(std::move(bytes)); }, [] {},
        stream);
  // Other bytes are decoded to a text of their own. They stay for a CSV
  // file's rows; an X12 file lets them go before its reader runs, so a large
  // windows-1252 or UTF-16 file is not held twice while it is read.
  std::string taken = std::move(bytes);
  const std::string_view view(taken);
  return readDecoded(
      name, size, &view, counter, [&] { return decodeText(view); },
      [&] { std::string().swap(taken); }, stream);
}

}  // namespace

ReadRecord readTakenFileRecord(std::string_view name, std::string&& bytes, std::int64_t& counter) {
  return readTaken(name, std::move(bytes), counter, nullptr);
}

namespace {

// The JSON text of a read file's ParseEntry, appended to `o`.
void appendEntry(std::string& o, const ReadRecord& r) {
  switch (r.type) {
    case ReadRecord::Type::remit:
      // Written straight to text: a large remittance's records as a JSON
      // tree would take several times the file in memory.
      o += "{\"type\":\"835\",\"file\":";
      appendRemitFileJson(o, *r.remit);
      o += '}';
      return;
    case ReadRecord::Type::submission:
      o += dumpJson(nlohmann::json{{"type", "837"}, {"file", *r.submission}});
      return;
    case ReadRecord::Type::ack:
      o += dumpJson(nlohmann::json{{"type", "ack"}, {"file", *r.ack}});
      return;
    case ReadRecord::Type::csv: {
      nlohmann::json entry{{"type", "csv"}, {"name", r.name}, {"rows", r.rows}};
      if (!r.warnings.empty()) entry["warnings"] = r.warnings;
      o += dumpJson(entry);
      return;
    }
    case ReadRecord::Type::error:
      o += dumpJson(errorEntry(r.name, r.message));
      return;
  }
}

}  // namespace

std::string readFile(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  ReadRecord r = readFileRecord(name, bytes, counter);
  try {
    std::string entry;
    appendEntry(entry, r);
    return entry;
  } catch (const std::bad_alloc&) {
    return dumpJson(errorEntry(name, std::string(kParseFailedPrefix) + "out of memory"));
  }
}

void writeFile(std::ostream& out, std::string_view name, std::string&& bytes,
               std::int64_t& counter) {
  RemitStream stream{out};
  ReadRecord r = readTaken(name, std::move(bytes), counter, &stream);
  if (stream.done) return;
  std::string entry;
  {
    jsonout::Spill spill(entry, out);
    try {
      appendEntry(entry, r);
      spill.flush();
      return;
    } catch (const std::bad_alloc&) {
      // Once part of the entry is written it cannot be taken back.
      if (spill.spilled()) throw;
    }
  }
  out << dumpJson(errorEntry(name, std::string(kParseFailedPrefix) + "out of memory"));
}

std::optional<nlohmann::json> capEntry(std::size_t expandedCount) {
  if (expandedCount <= maxFilesPerParse) return std::nullopt;
  return errorEntry(std::to_string(expandedCount - maxFilesPerParse) + " more files", kCapMessage);
}

}  // namespace quorvial::readers
