// Feeds arbitrary bytes to the 835 reader. Besides crashes and sanitizer
// reports it checks what the rest of the program relies on: every segment
// position a record names exists, extents are ordered, ids nest, and the
// JSON text is always valid JSON (also for bytes that are not UTF-8). The
// bytes are also read inside a damaged envelope (after a 999 without its SE,
// before a remittance whose interchange has no IEA and one with separators
// of its own), where the remittances after them must still be read, and
// wrapped at 80 columns, which must read as the unwrapped text, and written
// out payment by payment as it is read, which must give the same entry.
// fuzz-seeds: core/readers/tests/fixtures/835
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"

namespace {

using namespace quorvial::readers;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void checkIssues(const std::vector<Issue>& issues, std::size_t segments) {
  for (const Issue& issue : issues)
    if (issue.segmentIndex)
      require(*issue.segmentIndex >= 0 && static_cast<std::size_t>(*issue.segmentIndex) < segments,
              "issue segment index in range");
}

void checkRange(int start, int end, int low, int high, const char* what) {
  require(low <= start && start <= end && end <= high, what);
}

void check(const RemitFile& file) {
  const std::size_t n = file.segments.size();
  require(!file.payments.empty(), "at least one payment");
  checkIssues(file.issues, n);
  for (const Payment& p : file.payments) {
    checkRange(p.segmentStart, p.segmentEnd, 0, static_cast<int>(n) - 1, "payment extent");
    require(file.segments.idAt(p.segmentStart) == "ST", "payment starts at its ST");
    require(p.id.rfind(file.id + ":t", 0) == 0, "payment id");
    checkIssues(p.issues, n);
    for (const RemitClaim& c : p.claims) {
      checkRange(c.segmentStart, c.segmentEnd, p.segmentStart, p.segmentEnd, "claim extent");
      require(file.segments.idAt(c.segmentStart) == "CLP", "claim starts at its CLP");
      require(std::string_view(c.id).starts_with(p.id + ":c"), "claim id");
      require(c.balanced() == (c.balanceDiff == 0), "claim balance flag");
      for (const ServiceLine& l : c.serviceLines) {
        checkRange(l.segmentStart, l.segmentEnd, c.segmentStart, c.segmentEnd, "line extent");
        require(file.segments.idAt(l.segmentStart) == "SVC", "line starts at its SVC");
        require(std::string_view(l.id).starts_with(std::string(c.id) + ":l"), "line id");
        require(l.modifiers.size() <= 4 && l.originalModifiers().size() <= 4,
                "at most 4 modifiers");
        require(l.balanced() == (l.balanceDiff == 0), "line balance flag");
      }
    }
    for (const PlbRecord& plb : p.plbs)
      checkRange(plb.segmentIndex, plb.segmentIndex, p.segmentStart, p.segmentEnd, "PLB position");
    require(p.totals.balanced == (p.totals.diff == 0), "payment balance flag");
  }
}

}  // namespace

const std::string kIsa =
    "ISA*00*          *00*          *ZZ*PAYER          *ZZ*PROVIDER       *240105*1200*^*00501*"
    "000000001*0*P*:~";

bool hasClaim(const RemitFile& file, std::string_view control, std::string_view pcn) {
  for (const Payment& p : file.payments)
    if (p.controlNumber == control)
      for (const RemitClaim& c : p.claims)
        if (c.pcn == pcn) return true;
  return false;
}

// The input after a 999 that never ends, followed by a remittance whose
// interchange lacks its IEA and a second interchange written with "|".
void checkEnvelopeRecovery(std::string_view input) {
  std::string piped = kIsa + "GS*HP*P*R*20240105*1200*2*X*005010X221A1~ST*835*8~" +
                      "BPR*I*1*C*CHK~N1*PR*P~N1*PE*C~CLP*PIPED*1*1*1~SE*6*8~GE*1*2~IEA*1*2~";
  for (char& c : piped)
    if (c == '*') c = '|';
  const std::string text =
      kIsa + "GS*HP*P*R*20240105*1200*1*X*005010X221A1~ST*999*1~AK1*HP*1~" + std::string(input) +
      "~ST*835*9~BPR*I*1*C*CHK~N1*PR*P~N1*PE*C~CLP*FUZZ*1*1*1~SE*6*9~GE*1*1~" + piped;
  RemitFile file;
  try {
    file = parse835(text, "fuzz.835", Parse835Options{"r1", 0});
  } catch (const X12FatalError&) {
    require(input.find("ISA") != std::string_view::npos, "only a header of its own can refuse it");
    return;
  }
  check(file);
  // A header in the input may change how the rest is cut; without one,
  // both remittances after it are read.
  if (input.find("ISA") != std::string_view::npos) return;
  require(hasClaim(file, "9", "FUZZ"), "the remittance after the damage is read");
  require(hasClaim(file, "8", "PIPED"), "the interchange with its own separators is read");
}

// Plain ASCII without line ends, behind a header, wrapped at 80 columns:
// when it is taken for wrapped, it reads as it does unwrapped.
void checkWrapped(std::string_view input) {
  for (unsigned char c : input)
    if (c == '\r' || c == '\n' || c >= 0x80) return;
  const std::string plain = kIsa + std::string(input);
  std::string wrapped;
  for (std::size_t at = 0; at < plain.size(); at += 80) wrapped += plain.substr(at, 80) + "\r\n";
  std::int64_t a = 0, b = 0;
  ReadRecord one = readFileRecord("fuzz.835", plain, a);
  ReadRecord two = readFileRecord("fuzz.835", wrapped, b);
  if (one.type != ReadRecord::Type::remit) return;
  // Too short to tell from a file of one line per segment: read as it is.
  if (two.type != ReadRecord::Type::remit || two.remit->issues.empty() ||
      two.remit->issues.front().code != "LINE_WRAPPED")
    return;
  require(one.remit->payments.size() == two.remit->payments.size(), "wrapped reads the same");
  for (std::size_t i = 0; i < one.remit->payments.size(); ++i)
    require(one.remit->payments[i].claims.size() == two.remit->payments[i].claims.size() &&
                one.remit->payments[i].amount == two.remit->payments[i].amount,
            "wrapped reads the same payments");
}

// Bytes handed over whole read as a view of them does: the same entry, the
// same numbering and, for a remittance or a CSV, the same records.
void checkTaken(std::string_view input) {
  std::int64_t a = 0, b = 0;
  ReadRecord viewed = readFileRecord("fuzz.835", input, a);
  ReadRecord taken = readTakenFileRecord("fuzz.835", std::string(input), b);
  require(viewed.type == taken.type && a == b && viewed.message == taken.message &&
              viewed.rows == taken.rows && viewed.warnings == taken.warnings,
          "taken bytes read as their view");
  if (viewed.type == ReadRecord::Type::remit)
    require(remitFileJson(*viewed.remit) == remitFileJson(*taken.remit),
            "taken bytes give the same records");
}

// The entry written payment by payment as the file is read is the entry of
// the file read whole, byte for byte, with the same numbering.
void checkWritten(std::string_view input) {
  std::int64_t a = 0, b = 0;
  std::ostringstream written;
  writeFile(written, "fuzz.835", std::string(input), a);
  require(written.str() == readFile("fuzz.835", input, b) && a == b,
          "written as read gives the entry read whole");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  checkEnvelopeRecovery(text);
  checkWrapped(text);
  checkTaken(text);
  checkWritten(text);
  try {
    RemitFile file =
        parse835(text, "fuzz.835", Parse835Options{"r1", static_cast<std::int64_t>(size)});
    check(file);
    nlohmann::json parsed = nlohmann::json::parse(remitFileJson(file), nullptr, false);
    require(!parsed.is_discarded(), "the JSON text is valid JSON");
  } catch (const X12FatalError&) {
    // Refusing a file is a valid answer.
  }
  return 0;
}
