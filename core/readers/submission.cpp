#include "core/readers/submission.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/readers/json_writer.hpp"

namespace quorvial::readers {
namespace {

// A segment id as one number: telling the ids of every segment apart is
// then an integer compare, not a call comparing bytes. Ids are two or three
// characters, taken without a loop.
constexpr std::uint32_t idCode(std::string_view id) {
  const auto byte = [&id](std::size_t k) -> std::uint32_t {
    return static_cast<unsigned char>(id[k]);
  };
  if (id.size() == 2) return byte(0) << 8 | byte(1);
  if (id.size() == 3) return byte(0) << 16 | byte(1) << 8 | byte(2);
  std::uint32_t code = 0;
  for (std::size_t k = 0; k < id.size(); ++k) code = code << 8 | byte(k);
  return code;
}

std::string_view at(const Segment& segment, std::size_t position) {
  return elementView(&segment, position);
}

// The kinds of 837, by their names in kVariantNames.
enum Variant : unsigned { kProfessional, kInstitutional, kDental, kNoVariant };
constexpr std::string_view kVariantNames[] = {"837P", "837I", "837D"};

Variant variantOf(std::string_view version) {
  if (version.find("X223") != std::string_view::npos) return kInstitutional;
  if (version.find("X224") != std::string_view::npos) return kDental;
  return kProfessional;
}

bool is837Start(const Segment& segment) {
  return segment.id == "ST" && at(segment, 1) == "837";
}

bool isServiceLine(std::uint32_t id) {
  return id == idCode("SV1") || id == idCode("SV2") || id == idCode("SV3");
}

// A date element as readDate reads it (the part before a "-" when `range`):
// the common CCYYMMDD of a calendar day is held as that day's shared text
// without a copy; anything else goes through readDate, which also reports
// text that is no date.
DateText readIsoDate(const Segment& s, std::size_t position, std::string_view label,
                     std::vector<Issue>& issues, bool range) {
  std::string_view value = at(s, position);
  if (range) value = value.substr(0, value.find('-'));
  if (value.size() == 8) {
    // Eight digits, all eight bytes tested at once: each is 0x30 to 0x39
    // when its high half is 3 both as it is and with 6 added.
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kThrees = 0x3030303030303030ULL;
    std::uint64_t word;
    std::memcpy(&word, value.data(), 8);
    if ((word & kHigh) == kThrees && ((word + 0x0606060606060606ULL) & kHigh) == kThrees) {
      // The text's first byte is the word's lowest on every target built for.
      const std::uint64_t d = word - kThrees;
      const auto digit = [d](unsigned k) { return static_cast<int>(d >> (8 * k) & 0xFF); };
      const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
      const int month = digit(4) * 10 + digit(5);
      const int day = digit(6) * 10 + digit(7);
      // Only the days past the 28th need the month's length looked up.
      if (year >= 100 && month >= 1 && month <= 12 && day >= 1 &&
          (day <= 28 || isCalendarDate(year, month, day)))
        return DateText::calendarDay(year, month, day);
    }
  }
  return DateText(readDate(s, position, label, issues, range));
}

static_assert(std::endian::native == std::endian::little);

// `held` made `text`, its block kept when it holds that text already: a
// payer named again before each claim stays one block for all of them.
void share(SharedText& held, std::string_view text) {
  if (held != text) held = SharedText(text);
}

// The service lines each CLM of the file opens, in the order of the CLMs:
// those that follow it before the next HL, CLM or transaction set boundary.
struct ClaimLines {
  std::size_t segment;  // the CLM's position in the file's segments
  std::uint32_t lines;
};

// A claim is complete once it knows its date of service: its own claim-level
// date, or else the earliest of its lines, which undated lines then share.
void completeDates(SubmittedClaim& claim) {
  if (claim.serviceDate.empty()) {
    for (const SubmittedLine& line : claim.lines)
      if (!line.serviceDate.empty() &&
          (claim.serviceDate.empty() || line.serviceDate < claim.serviceDate))
        claim.serviceDate = line.serviceDate;
  }
  for (SubmittedLine& line : claim.lines)
    if (line.serviceDate.empty()) line.serviceDate = claim.serviceDate;
}

// Reads one 837 transaction set; segments [begin, end) are its ST to its SE.
class TransactionReader {
 public:
  TransactionReader(SubmissionFile& file, const SharedText& sourceFile,
                    const Delimiters& delimiters, std::string_view fileId,
                    const SharedText& groupControl, const std::vector<ClaimLines>& claimLines,
                    std::size_t& claimCursor)
      : file_(file),
        sourceFile_(sourceFile),
        delimiters_(delimiters),
        idPrefix_(std::string(fileId) + ":c"),
        groupControl_(groupControl),
        claimLines_(claimLines),
        claimCursor_(claimCursor) {}

  void read(const SegmentList& segments, std::size_t begin, std::size_t end,
            std::string_view groupVersion) {
    const Segment& st = segments[begin];
    std::string_view version = at(st, 3);
    if (version.empty()) version = groupVersion;
    setVariant(variantOf(version));
    stControl_ = at(st, 2);
    for (std::size_t i = begin + 1; i < end; ++i) apply(segments, i);
    closeClaim();
  }

 private:
  void setVariant(Variant variant) {
    if (variant_ == variant) return;
    variant_ = variant;
    file_.kind = kVariantNames[variant];
  }

  // The segment at `i`, whose elements are found only when it is one the
  // reader takes something from: most of an 837's segments (addresses,
  // diagnoses, provider details) it passes over by their id alone.
  void apply(const SegmentList& segments, std::size_t i) {
    switch (idCode(segments.idAt(i))) {
      case idCode("BHT"):
        submittedDate_ = readIsoDate(segments[i], 4, "creation date", file_.issues, false);
        return;
      case idCode("HL"):
        closeClaim();
        level_ = at(segments[i], 3);
        if (level_ == "22") patient_.reset();
        return;
      case idCode("NM1"):
        applyName(segments[i]);
        return;
      case idCode("REF"):
        applyRef(segments[i]);
        return;
      case idCode("CLM"):
        closeClaim();
        openClaim(segments, i);
        return;
      case idCode("DTP"):
        applyDate(segments[i]);
        return;
      case idCode("SV1"):
      case idCode("SV2"):
      case idCode("SV3"):
        serviceSegment(segments[i]);
        return;
      case idCode("TOO"): {
        std::string_view tooth = at(segments[i], 2);
        if (line_ && !tooth.empty()) line_->tooth = tooth;
        return;
      }
      default:
        return;
    }
  }

  void serviceSegment(const Segment& s) {
    if (claim_) {
      addLine(s);
    } else if (!strayReported_) {
      // A service line with no claim to belong to is not submitted
      // anywhere: say so once per transaction, at the first one.
      strayReported_ = true;
      file_.issues.push_back(makeIssue(
          Severity::warning, "OUTSIDE_CLAIM",
          std::string(s.id) +
              " segment outside any claim (no CLM before it) was ignored, with its charge.",
          s.index));
    }
  }

  void applyName(const Segment& s) {
    std::string_view entity = at(s, 1);
    if (entity == "85") {
      share(billingNpi_, at(s, 9));
    } else if (entity == "IL" || entity == "QC") {
      // Inside a claim these name the other subscriber of a coordination-of-
      // benefits loop, never this claim's subscriber or patient; taking them
      // would hand the next claim of the same subscriber a stranger's name.
      if (claim_) return;
      if (entity == "IL")
        subscriber_ = readName(s);
      else
        patient_ = readName(s);
    } else if (entity == "PR" && !claim_) {
      share(payerName_, at(s, 3));
      share(payerId_, at(s, 9));
    }
  }

  void applyRef(const Segment& s) {
    std::string_view qualifier = at(s, 1);
    if (!claim_) {
      if (level_ == "20" && qualifier == "EI") share(billingTin_, at(s, 2));
    } else if (!line_) {
      if (qualifier == "F8") claim_->originalIcn = at(s, 2);
    } else if (qualifier == "6R") {
      line_->controlNumber = at(s, 2);
    }
  }

  void applyDate(const Segment& s) {
    std::string_view qualifier = at(s, 1);
    if (line_ && qualifier == "472") {
      line_->serviceDate = readIsoDate(s, 3, "service date", file_.issues, true);
    } else if (claim_ && (qualifier == "472" || qualifier == "434" || qualifier == "435")) {
      if (claim_->serviceDate.empty())
        claim_->serviceDate = readIsoDate(
            s, 3, qualifier == "472" ? "service date" : "statement date", file_.issues, true);
    }
  }

  // The claim is built where the file keeps it (its list is sized for
  // every CLM of the file), and its lines are sized before the first is
  // added (from the count the file's first pass made): records this large
  // would otherwise be moved again and again.
  void openClaim(const SegmentList& segments, std::size_t i) {
    const Segment s = segments[i];
    const std::size_t position = file_.claims.size();
    SubmittedClaim& claim = file_.claims.emplace_back();
    idText_.resize(idPrefix_.size());
    jsonout::putInt(idText_, static_cast<std::int64_t>(position));
    claim.id = idText_;
    claim.source = kVariantNames[variant_];
    claim.sourceFile = sourceFile_;
    claim.pcn = at(s, 1);
    std::optional<money::Cents> charge = tryReadAmount(at(s, 2));
    if (!charge)
      file_.issues.push_back(
          makeIssue(Severity::error, "BAD_AMOUNT", "CLM02 not numeric for " + claim.pcn, s.index));
    claim.charge = charge.value_or(0);
    claim.submittedDate = submittedDate_;
    claim.payerName = payerName_;
    claim.payerId = payerId_;
    claim.patient = patient_ ? *patient_ : subscriber_;
    claim.billingNpi = billingNpi_;
    claim.billingTin = billingTin_;
    std::vector<std::string_view>& facility = parts_;
    splitCompositeViews(at(s, 5), delimiters_, facility);
    claim.frequency = facility.size() > 2 ? facility[2] : "";
    if (!facility[0].empty()) {
      billType_.assign(facility[0]).append(claim.frequency.view());
      claim.billType.emplace(billType_);
    }
    if (!groupControl_.empty()) claim.gsControl = groupControl_;
    if (!stControl_.empty()) claim.stControl = stControl_;
    while (claimCursor_ < claimLines_.size() && claimLines_[claimCursor_].segment < i)
      ++claimCursor_;
    if (claimCursor_ < claimLines_.size() && claimLines_[claimCursor_].segment == i)
      claim.lines.reserve(claimLines_[claimCursor_].lines);
    claim_ = &claim;
  }

  void addLine(const Segment& s) {
    SubmittedLine line;
    std::vector<std::string_view>& procedure = parts_;
    std::string_view charge;
    std::string_view units;
    if (s.id == "SV1") {
      setVariant(kProfessional);
      splitCompositeViews(at(s, 1), delimiters_, procedure);
      charge = at(s, 2);
      units = at(s, 4);
    } else if (s.id == "SV2") {
      setVariant(kInstitutional);
      line.revenueCode = at(s, 1);
      std::string_view composite = at(s, 2);
      if (composite.empty())
        procedure.assign({"NU", line.revenueCode});
      else
        splitCompositeViews(composite, delimiters_, procedure);
      charge = at(s, 3);
      units = at(s, 5);
    } else {
      setVariant(kDental);
      splitCompositeViews(at(s, 1), delimiters_, procedure);
      charge = at(s, 2);
      units = at(s, 6);
    }
    claim_->source = kVariantNames[variant_];
    line.procedure = procedure.size() > 1 ? procedure[1] : std::string_view(line.revenueCode);
    // The modifiers: the non-empty ones among components 3 to 6 (component
    // 7 is a description, never a modifier).
    for (std::size_t i = 2; i < procedure.size() && i < 6; ++i)
      if (!procedure[i].empty()) line.modifiers.push_back(procedure[i]);
    line.charge = tryReadAmount(charge).value_or(0);
    line.units = units.empty() ? std::string_view("1") : units;
    line_ = &claim_->lines.emplace_back(std::move(line));
  }

  void closeClaim() {
    line_ = nullptr;
    if (!claim_) return;
    completeDates(*claim_);
    claim_ = nullptr;
  }

  SubmissionFile& file_;
  const SharedText& sourceFile_;  // the file's name, held once for all its claims
  const Delimiters& delimiters_;
  const std::string idPrefix_;  // "<file id>:c", each claim's position after it
  std::string idText_ = idPrefix_;
  const SharedText& groupControl_;  // the group's, shared by its claims
  const std::vector<ClaimLines>& claimLines_;
  std::size_t& claimCursor_;  // where in claimLines_ the next CLM is looked for
  SharedText stControl_;      // shared by the transaction's claims
  Variant variant_ = kNoVariant;
  std::string billType_;  // a claim's bill type as it is put together, reused

  DateText submittedDate_;
  SharedText billingNpi_;
  SharedText billingTin_;
  PersonName subscriber_;
  std::optional<PersonName> patient_;
  SharedText payerName_;  // shared by the transaction's claims
  SharedText payerId_;
  std::string_view level_;           // into the file's text
  SubmittedClaim* claim_ = nullptr;  // the open claim, the last of the file's
  SubmittedLine* line_ = nullptr;    // the open claim's last line, while open
  bool strayReported_ = false;
  std::vector<std::string_view> parts_;  // a composite's components, reused
};

}  // namespace

SubmissionFile parse837(std::string_view text, std::string_view name,
                        const Parse837Options& options) {
  SplitResult split = splitSegments(text);
  const SegmentList& segments = split.segments;
  bool any837 = false;
  std::vector<ClaimLines> claimLines;
  bool inClaim = false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::uint32_t id = idCode(segments.idAt(i));
    if (id == idCode("CLM")) {
      claimLines.push_back({i, 0});
      inClaim = true;
    } else if (isServiceLine(id)) {
      if (inClaim) ++claimLines.back().lines;
    } else if (id == idCode("HL") || id == idCode("SE") || id == idCode("ST")) {
      inClaim = false;
      if (!any837 && id == idCode("ST") && is837Start(segments[i])) any837 = true;
    }
  }
  if (!any837) throw X12FatalError(kNot837Message);

  SubmissionFile file;
  file.id = options.fileId;
  file.name = std::string(name);
  file.kind = "837P";
  file.issues = std::move(split.issues);
  // Claims are large records; growing the list by doubling would move each
  // of them several times in a file of thousands.
  file.claims.reserve(claimLines.size());
  const SharedText sourceFile(file.name);

  std::string groupVersion;
  SharedText groupControl;
  std::size_t claimCursor = 0;
  const std::size_t count = segments.size();
  std::size_t i = 0;
  while (i < count) {
    const Segment& s = segments[i];
    if (s.id == "GS") {
      groupVersion = std::string(at(s, 8));
      groupControl = SharedText(at(s, 6));
      ++i;
    } else if (s.id != "ST") {
      // Nothing reads a segment outside the transaction sets: say so, once
      // for each run of them.
      if (strayOutsideTransaction(s.id)) {
        file.issues.push_back(strayIssue(s));
        while (i < count && strayOutsideTransaction(segments.idAt(i)) && segments.idAt(i) != "ST")
          ++i;
      } else {
        ++i;
      }
    } else if (!is837Start(s)) {
      // Another kind of transaction set: skip it whole, through its SE;
      // without one, to the next transaction set or envelope trailer.
      bool hasSe = false;
      i = skippedSetEnd(segments, i, hasSe);
      if (!hasSe) file.issues.push_back(skippedSetWithoutSeIssue(s, "not an 837"));
    } else {
      // An 837 runs through its SE; without one it stops short of the next ST.
      std::size_t end = i + 1;
      while (end < count && segments.idAt(end) != "SE" && segments.idAt(end) != "ST") ++end;
      if (end < count && segments.idAt(end) == "SE")
        ++end;
      else
        file.issues.push_back(truncatedIssue(s, kClaimsTruncatedHint));
      TransactionReader reader(file, sourceFile,
                               delimitersAt(split.delimiters, split.changes, s.index),
                               options.fileId, groupControl, claimLines, claimCursor);
      reader.read(segments, i, end, groupVersion);
      i = end;
    }
  }

  if (file.claims.empty())
    file.issues.push_back(makeIssue(Severity::warning, "NO_CLAIMS", kNoClaimsMessage));
  return file;
}

}  // namespace quorvial::readers
