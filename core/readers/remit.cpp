/*
 * Reads 835 remittance text into a RemitFile with its payments and checks the money at line, claim
 * and payment level. open835 splits the text into segments; read835Payments then walks them, gives
 * each ST*835 to its own TransactionReader and passes the finished Payment to a callback, which
 * for parse835 adds it to the file. Inside a transaction a segment's kind and the current state
 * decide where its values go, and a claim is balanced once something closes it. Defects become
 * issues on the payment or the file and reading goes on, but a file without any 835 transaction
 * ends in X12FatalError.
 */
#include "core/readers/remit.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace quorvial::readers {
namespace {

// Amounts are bounded by the money reader, but sums of many can still
// exceed int64 in a crafted file; they stop at the bounds instead.
money::Cents addCents(money::Cents a, money::Cents b) {
  money::Cents out = 0;
  // The builtin returns true on overflow, which needs two addends of the same sign, so the sign of
  // b tells which bound was passed: the maximum plus 1 stays at the maximum.
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<money::Cents>::max()
                 : std::numeric_limits<money::Cents>::min();
  return out;
}

money::Cents subCents(money::Cents a, money::Cents b) {
  money::Cents out = 0;
  // Taking away a negative raises the value, so the test is the reverse of the one in addCents:
  // the minimum minus 1 has b > 0 and stays at the minimum.
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<money::Cents>::max()
                 : std::numeric_limits<money::Cents>::min();
  return out;
}

// Position 1 is the first element after the segment id, so view(s, 2) on an ST is ST02. The view
// refers to the segment's text and must not outlive it.
std::string_view view(const Segment& s, std::size_t position) {
  return elementView(&s, position);
}

std::string text(const Segment& s, std::size_t position) {
  return elementAt(&s, position);
}

std::string quoted(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

// Whether `value` is the code `code`, compared where it stands: a segment's
// qualifier is tested against a few short codes on nearly every segment read,
// and the library comparison is a call into memcmp each time.
template <std::size_t N>
[[gnu::always_inline]] inline bool is(std::string_view value, const char (&code)[N]) {
  // N counts the literal's closing zero byte: "HE" has N = 3 and can match only a value of two
  // characters.
  if (value.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (value[i] != code[i]) return false;
  return true;
}

bool isOneOf(std::string_view id, std::initializer_list<std::string_view> ids) {
  for (std::string_view candidate : ids)
    if (id == candidate) return true;
  return false;
}

void warn(std::vector<Issue>& issues, const char* code, std::string message,
          std::optional<int> segmentIndex = std::nullopt,
          std::optional<std::string> hint = std::nullopt) {
  issues.push_back(
      makeIssue(Severity::warning, code, std::move(message), segmentIndex, std::move(hint)));
}

// A count written as decimal digits; anything else (signs, points, letters)
// is not a segment count.
bool countMatches(std::string_view declared, int count) {
  if (declared.empty()) return false;
  for (char c : declared)
    if (c < '0' || c > '9') return false;
  while (declared.size() > 1 && declared.front() == '0') declared.remove_prefix(1);
  // Leading zeros are gone by now, so "0023" is compared as "23", while a lone "0" is kept.
  // Comparing texts rather than parsed numbers means that a very long run of digits cannot
  // overflow.
  return declared == std::to_string(count);
}

// `base` + `tag` + `position`, as the claim and line ids are written; the
// tag is two characters (":c", ":l").
ShortText numberedId(std::string_view base, const char (&tag)[3], std::size_t position) {
  // Put together on the stack, the digits written by hand from the last: ids
  // are made for every claim and line of a file, and a longer id then costs
  // the one block its ShortText keeps, not a second for a string on the way.
  std::size_t digits = 1;
  // Positions 0 to 9 keep the one digit; for 105 the loop sees 10 and then 1, which makes three.
  for (std::size_t rest = position / 10; rest != 0; rest /= 10) ++digits;
  // The 2 is the tag. Base "f:t0", tag ":c" and position 12 give 4 + 2 + 2 = 8 characters,
  // "f:t0:c12".
  const std::size_t size = base.size() + 2 + digits;
  char buffer[64];
  std::string whole;
  char* out = buffer;
  // Only an id of more than 64 characters is put together on the heap. The pointer then goes into
  // `whole`, which lives until the ShortText has been made.
  if (size > sizeof buffer) {
    whole.resize(size);
    out = whole.data();
  }
  std::memcpy(out, base.data(), base.size());
  std::memcpy(out + base.size(), tag, 2);
  char* last = out + size;
  // Runs at least once, so position 0 still writes its "0"; the size worked out above leaves
  // exactly the room for these digits.
  do {
    *--last = static_cast<char>('0' + position % 10);
    position /= 10;
  } while (position != 0);
  return ShortText(std::string_view(out, size));
}

// The modifiers of a procedure composite: the non-empty ones among its
// components 3 to 6 (component 7 is a description, never a modifier).
CodeList compositeModifiers(const std::vector<std::string_view>& parts) {
  CodeList out;
  // parts[0] is the qualifier and parts[1] the procedure code, so modifiers start at index 2. A
  // composite with fewer than three parts gives an empty list.
  for (std::size_t i = 2; i < parts.size() && i < 6; ++i)
    if (!parts[i].empty()) out.push_back(parts[i]);
  return out;
}

// Where in the transaction the walk stands. The same segment id means different things by place,
// so REF, DTM, AMT and CAS are read by this state. N1 sets payer or payee, CLP sets claim, SVC
// sets line, and LX and PLB go back to header.
enum class State { header, payer, payee, claim, line };

// The segments this reader acts on; everything else only extends extents.
enum class Kind : std::uint8_t {
  other,
  bpr,
  trn,
  dtm,
  n1,
  ref,
  per,
  lx,
  clp,
  cas,
  nm1,
  mia,
  moa,
  amt,
  svc,
  lq,
  plb,
  se
};

// A segment id (two or three bytes) as one number, to switch on.
constexpr std::uint32_t idKey(std::string_view id) {
  // Bytes are shifted in from the right: "N1" becomes 0x4E31 and "NM1" 0x4E4D31, so ids of
  // different length cannot share a key.
  std::uint32_t key = 0;
  for (char c : id) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

// The ids the reader acts on, each in its own slot of a table of 32 found by
// one multiplication of its key: one load and one compare per segment.
struct KindSlot {
  // Key 0 marks a free slot. An empty id has key 0 as well, and a free slot's kind makes it come
  // out as `other`.
  std::uint32_t key = 0;
  Kind kind = Kind::other;
};
constexpr unsigned kindSlot(std::uint32_t key) {
  // The product wraps at 32 bits and its top five bits are the slot, 0 to 31, so the shift of 27
  // and the table's size of 32 must change together.
  return static_cast<std::uint32_t>(key * 0xE09733A7u) >> 27;
}
constexpr std::array<KindSlot, 32> kKinds = [] {
  const std::pair<std::string_view, Kind> ids[] = {
      {"AMT", Kind::amt}, {"BPR", Kind::bpr}, {"CLP", Kind::clp}, {"CAS", Kind::cas},
      {"DTM", Kind::dtm}, {"LX", Kind::lx},   {"LQ", Kind::lq},   {"MIA", Kind::mia},
      {"MOA", Kind::moa}, {"N1", Kind::n1},   {"NM1", Kind::nm1}, {"PER", Kind::per},
      {"PLB", Kind::plb}, {"REF", Kind::ref}, {"SVC", Kind::svc}, {"SE", Kind::se},
      {"TRN", Kind::trn}};
  std::array<KindSlot, 32> table{};
  // An id added to the list may land in a taken slot and stop the build. Another multiplier, or a
  // larger table with a smaller shift, is then needed.
  for (const auto& [id, kind] : ids) {
    KindSlot& slot = table[kindSlot(idKey(id))];
    // Two ids in one slot would not compile: a constant may not throw.
    if (slot.key != 0) throw "two segment ids share a slot";
    slot = {idKey(id), kind};
  }
  return table;
}();

Kind kindOf(std::string_view id) {
  // The length is tested before the key is made: an id of more than four bytes would lose its
  // first ones in the shift and could pass for a known id.
  if (id.size() > 3) return Kind::other;
  const std::uint32_t key = idKey(id);
  const KindSlot& slot = kKinds[kindSlot(key)];
  // Ids outside the table hash to some slot too, so the full key decides whether the slot's kind
  // applies.
  return slot.key == key ? slot.kind : Kind::other;
}

// What the walk that finds a transaction's end learns of its segments on the
// way: each one's kind, and how many claims and lines there are to hold.
struct TransactionOutline {
  const Kind* kinds = nullptr;  // one per segment of the transaction
  std::size_t claims = 0;
  std::size_t lines = 0;
};

// Does for a transaction handed over on its own what read835Payments does during its walk. The
// result points into `kinds`, which the caller must keep alive and unchanged until the reader has
// finished.
TransactionOutline outline(SegmentRange segments, std::vector<Kind>& kinds) {
  kinds.resize(segments.size());
  TransactionOutline out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Kind kind = kindOf(segments.idAt(i));
    kinds[i] = kind;
    out.claims += kind == Kind::clp;
    out.lines += kind == Kind::svc;
  }
  out.kinds = kinds.data();
  return out;
}

// Reads the segments of one transaction, ST first, into one Payment. The constructor fills in its
// identity and extent, viewing() has to come before read() to have any effect, and read() moves
// the payment out, so a reader serves one transaction only. The open claim and line are records
// inside the payment's own lists, changed in place as later segments add to them.
class TransactionReader {
 public:
  TransactionReader(SegmentRange segments, const Delimiters& delimiters, const std::string& fileId,
                    const std::string& fileName, int transactionIndex, const std::string& version)
      : segments_(segments), split_(delimiters, payment_.issues) {
    // Ids nest, each built on the one above: "f1:t0" for a payment, "f1:t0:c2" for its third
    // claim, "f1:t0:c2:l0" for that claim's first line.
    payment_.id = fileId + ":t" + std::to_string(transactionIndex);
    payment_.fileId = fileId;
    payment_.fileName = fileName;
    payment_.transactionIndex = transactionIndex;
    payment_.version = version;
    // front() and back() need at least one segment; an empty range leaves the control number and
    // the extent at their defaults. The front segment is the ST, so its element 2 is ST02.
    if (!segments.empty()) {
      payment_.controlNumber = text(segments.front(), 2);
      payment_.segmentStart = segments.front().index;
      payment_.segmentEnd = segments.back().index;
    }
  }

  // Lets the records view `text` (the text the segments are ranges of)
  // instead of copying from it; the payment keeps it.
  TransactionReader& viewing(const std::shared_ptr<const std::string>& text) {
    payment_.viewed.text = text;
    // The payment shares ownership of the text, which keeps the records' views valid after this
    // reader is gone. A null pointer leaves viewed_ empty.
    if (text) viewed_ = *text;
    return *this;
  }

  // `known` must describe exactly these segments: its kinds are read in step with segments_, and
  // its counts size the lists.
  Payment read(const TransactionOutline& known) {
    // Claims are large records; sizing the list once spares moving them all
    // again on every growth in a file of tens of thousands of claims.
    payment_.claims.reserve(known.claims);
    // One block for all lines, so that each claim's lines can be a run in it. The count includes
    // an SVC outside any claim, which adds no line, so the block can be too large but not too
    // small.
    payment_.linePool.reserve(known.lines);
    const int first = payment_.segmentStart;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const Kind kind = known.kinds[i];
      // A segment the reader does not act on only extends the open claim
      // and line: its elements are never looked at.
      if (kind == Kind::other) {
        // The index is worked out rather than read, since building the Segment is what this path
        // saves. That holds because a transaction's segments are consecutive: with the ST at 40, i
        // = 3 is segment 43.
        extendExtents(first + static_cast<int>(i), kind);
        continue;
      }
      const Segment s = segments_[i];
      // Extents come before handling, while claim_ and the open line are still the ones this
      // segment follows; handling it may close them or open new ones.
      extendExtents(s.index, kind);
      handle(s, kind);
    }
    // A transaction cut off before its SE still has a claim open here. After an SE this does
    // nothing, as closeClaim returns when no claim is open. finish comes last, so the payment's
    // own warnings follow those of its claims.
    closeClaim();
    finish();
    return std::move(payment_);
  }

 private:
  // A text as read, a view when it stands in the viewed text.
  KeptText kept(std::string_view text) const { return KeptText::viewing(text, viewed_); }

  void extendExtents(int index, Kind kind) {
    bool ends = kind == Kind::clp || kind == Kind::lx || kind == Kind::plb || kind == Kind::se;
    if (claim_ && !ends) claim_->segmentEnd = index;
    if (lineOpen_ && !ends && kind != Kind::svc) openLine().segmentEnd = index;
  }

  // Call only while lineOpen_ is true. It is set only with a claim open and cleared together with
  // claim_, so the claim and its last line are then sure to exist.
  ServiceLine& openLine() { return claim_->serviceLines.back(); }

  void closeClaim() {
    if (!claim_) return;
    if (lineOpen_) claim_->segmentEnd = openLine().segmentEnd;
    // Balancing waits until the claim closes because the CAS segments of the claim and its lines
    // come after the CLP and SVC they explain.
    balanceClaim(*claim_, payment_.issues);
    claim_ = nullptr;
    lineOpen_ = false;
  }

  void handle(const Segment& s, Kind kind) {
    switch (kind) {
      case Kind::bpr:
        return readBpr(s);
      case Kind::trn:
        if (state_ == State::header) {
          payment_.traceNumber = text(s, 2);
          payment_.payerTin = text(s, 3);
        }
        return;
      case Kind::dtm:
        return readDtm(s);
      case Kind::n1:
        return readN1(s);
      case Kind::ref:
        return readRef(s);
      case Kind::per:
        return readPer(s);
      case Kind::lx:
        // An LX begins a new group of claims. Closing the last one here keeps segments between the
        // LX and the next CLP from being added to it.
        closeClaim();
        state_ = State::header;
        return;
      case Kind::clp:
        return openClaim(s);
      case Kind::cas:
        // After the first SVC of a claim, a CAS belongs to the latest line until the claim ends;
        // before it, to the claim itself.
        if (state_ == State::line && lineOpen_) {
          readCas(s, openLine().adjustments, payment_.issues);
        } else if (claim_) {
          readCas(s, claim_->adjustments, payment_.issues);
        } else {
          strayOutsideClaim(s);
        }
        return;
      case Kind::nm1:
        return readNm1(s);
      case Kind::mia:
        // The numbers are the elements that hold remark codes: MIA05 and MIA20 to MIA23 here,
        // MOA03 to MOA07 below.
        return appendRemarks(s, {5, 20, 21, 22, 23});
      case Kind::moa:
        return appendRemarks(s, {3, 4, 5, 6, 7});
      case Kind::amt:
        return readAmt(s);
      case Kind::svc:
        return openServiceLine(s);
      case Kind::lq:
        // Only codes under the qualifier HE are kept, and only while a line is open; other LQ
        // segments leave no trace in the payment.
        if (lineOpen_ && is(view(s, 1), "HE")) openLine().remarks.push_back(view(s, 2));
        return;
      case Kind::plb:
        // A PLB adjusts the payment as a whole, so the last claim is closed and balanced before it
        // is read.
        closeClaim();
        state_ = State::header;
        payment_.plbs.push_back(readPlb(s, split_, payment_.issues));
        return;
      case Kind::se:
        closeClaim();
        checkCount(s);
        return;
      case Kind::other:
        return;
    }
  }

  void readPer(const Segment& s) {
    // The first PER that gives any contact wins; one with neither name nor number leaves the field
    // empty for the next. "CLAIMS DESK" and "5550100" become "CLAIMS DESK 5550100", and a number
    // alone gets no leading space.
    if (state_ != State::payer || !payment_.payer.contact.empty()) return;
    std::string_view name = view(s, 2), number = view(s, 4);
    std::string contact(name);
    if (!number.empty()) {
      if (!contact.empty()) contact += ' ';
      contact += number;
    }
    payment_.payer.contact = std::move(contact);
  }

  void readBpr(const Segment& s) {
    // Lets finish tell a transaction without a BPR from one whose BPR pays zero.
    sawBpr_ = true;
    std::vector<Issue>& issues = payment_.issues;
    payment_.handlingCode = text(s, 1);
    payment_.amount = readAmount(s, 2, issues);
    payment_.creditDebit = text(s, 3);
    // An empty BPR03 counts as a credit, and finish negates the amount only for "D".
    if (payment_.creditDebit.empty()) payment_.creditDebit = "C";
    payment_.method = text(s, 4);
    std::string_view bpr16 = view(s, 16);
    payment_.paymentDate = normalizeX12Date(bpr16);
    const std::string& method = payment_.method;
    // BPR15 is an account number in an electronic payment, so a date found there is believed only
    // for CHK and NON, and only when BPR16 is empty. A BPR16 that is filled but invalid is
    // reported below instead of being replaced.
    if (payment_.paymentDate.empty() && bpr16.empty() && (method == "CHK" || method == "NON")) {
      std::string shifted = normalizeX12Date(view(s, 15));
      if (!shifted.empty()) {
        payment_.paymentDate = std::move(shifted);
        warn(issues, "BPR16_SHIFTED",
             "Payment date was placed in BPR15 instead of BPR16 (shifted check BPR); recovered "
             "automatically.",
             s.index);
      }
    }
    // Tested again after the recovery: a date taken from BPR15 gives only the warning above, not
    // this one as well.
    if (payment_.paymentDate.empty()) {
      warn(issues, "BPR16_MISSING",
           bpr16.empty() ? std::string("BPR16 (payment effective date) is missing or invalid.")
                         : "BPR16 (payment effective date " + quoted(bpr16) +
                               ") is not a valid calendar date.",
           s.index);
    }
    if ((method == "ACH" || method == "FWT") && (view(s, 12).empty() || view(s, 13).empty() ||
                                                 view(s, 14).empty() || view(s, 15).empty())) {
      warn(issues, "BPR_BANK_MISSING",
           "BPR12–BPR15 (receiver bank routing/account) are incomplete for an electronic "
           "payment.",
           s.index,
           "Non-blocking: reconciliation still runs, but bank tie-out by account will need the "
           "TRN02 trace number.");
    }
  }

  void readDtm(const Segment& s) {
    std::string_view qualifier = view(s, 1);
    std::vector<Issue>& issues = payment_.issues;
    // The same qualifier counts only at its own level. The claim's dates are read only between its
    // CLP and its first SVC, since the state stays at line from then on.
    if (state_ == State::header || state_ == State::payer || state_ == State::payee) {
      if (is(qualifier, "405")) payment_.productionDate = readDate(s, 2, "production date", issues);
    } else if (state_ == State::claim && claim_) {
      if (is(qualifier, "232"))
        claim_->statementFrom = readDateText(s, 2, "statement start date", issues);
      else if (is(qualifier, "233"))
        claim_->statementTo = readDateText(s, 2, "statement end date", issues);
      else if (is(qualifier, "050"))
        claim_->receivedDate = readDateText(s, 2, "received date", issues);
    } else if (state_ == State::line && lineOpen_) {
      // 472 is a single service date and 150 the start of a period, so both fill serviceDate; only
      // a period has the end date that 151 brings.
      if (is(qualifier, "472") || is(qualifier, "150"))
        openLine().serviceDate = readDateText(s, 2, "service date", issues);
      else if (is(qualifier, "151"))
        openLine().serviceDateEnd = readDateText(s, 2, "service end date", issues);
    }
  }

  void readN1(const Segment& s) {
    std::string_view entity = view(s, 1);
    if (is(entity, "PR")) {
      state_ = State::payer;
      payment_.payer.name = text(s, 2);
      payment_.payer.idQualifier = text(s, 3);
      payment_.payer.id = text(s, 4);
    } else if (is(entity, "PE")) {
      state_ = State::payee;
      Payee& payee = payment_.payee;
      payee.name = text(s, 2);
      // Read before N104 because it picks the field for it: FI puts the value in tin, any other
      // qualifier in npi. A tax id can still arrive later in a REF*TJ.
      payee.idQualifier = text(s, 3);
      (payee.idQualifier == "FI" ? payee.tin : payee.npi) = text(s, 4);
      if (payee.idQualifier.empty() || view(s, 4).empty())
        warn(payment_.issues, "N1PE_ID_MISSING", "N103/N104 (payee identifier) missing on N1*PE.",
             s.index);
    }
  }

  void readRef(const Segment& s) {
    // The two payer and payee references differ in weight: TJ replaces a tin already read, while
    // 2U only fills a payer id that N104 left empty.
    std::string_view qualifier = view(s, 1);
    if (state_ == State::payee && is(qualifier, "TJ")) {
      payment_.payee.tin = text(s, 2);
    } else if (state_ == State::payer && is(qualifier, "2U")) {
      if (payment_.payer.id.empty()) payment_.payer.id = text(s, 2);
    } else if (state_ == State::line && lineOpen_ && is(qualifier, "6R")) {
      openLine().controlNumber = kept(view(s, 2));
    }
  }

  void openClaim(const Segment& s) {
    // Must come before the new claim is added: it balances the earlier claim and clears claim_,
    // which could otherwise point at a record moved by the list's growth.
    closeClaim();
    state_ = State::claim;
    std::vector<Issue>& issues = payment_.issues;
    // Built where it stays: the list is sized for every claim of the
    // transaction, and a claim is too large a record to move.
    RemitClaim& claim = payment_.claims.emplace_back();
    // The claim is already in the list, so its place is size() - 1 and the first one gets ":c0".
    claim.id = numberedId(payment_.id, ":c", payment_.claims.size() - 1);
    claim.pcn = kept(view(s, 1));
    claim.status = view(s, 2);
    claim.charge = readAmount(s, 3, issues);
    claim.paid = readAmount(s, 4, issues);
    claim.patientResponsibility = readAmount(s, 5, issues);
    claim.filingIndicator = view(s, 6);
    claim.payerClaimControl = kept(view(s, 7));
    claim.facilityCode = view(s, 8);
    claim.frequency = view(s, 9);
    if (std::string_view drg = view(s, 11); !drg.empty()) claim.rareFields().drg = drg;
    claim.segmentStart = claim.segmentEnd = s.index;
    // Stays valid while the claim is open, because no other claim is added before closeClaim
    // clears it.
    claim_ = &claim;
  }

  void readNm1(const Segment& s) {
    // The names read here belong to a claim, so an NM1 before the first CLP, or after an LX or
    // PLB, has no record to go to.
    if (!claim_) return;
    std::string_view entity = view(s, 1);
    if (is(entity, "QC")) {
      claim_->patient = readName(s);
    } else if (is(entity, "IL")) {
      claim_->rareFields().insured = readName(s);
    } else if (is(entity, "74")) {
      claim_->rareFields().correctedPatient = readName(s);
    } else if (is(entity, "82")) {
      claim_->renderingNpi = kept(view(s, 9));
    } else if (is(entity, "TT")) {
      std::string name = text(s, 3);
      // NM103 is the crossover payer's name; its id in NM109 stands in when the name is empty.
      claim_->rareFields().crossoverPayer = name.empty() ? text(s, 9) : std::move(name);
    }
  }

  void appendRemarks(const Segment& s, std::initializer_list<std::size_t> positions) {
    if (!claim_) return;
    for (std::size_t position : positions) {
      std::string_view remark = view(s, position);
      if (!remark.empty()) claim_->remarks.push_back(remark);
    }
  }

  void readAmt(const Segment& s) {
    std::string_view qualifier = view(s, 1);
    if (state_ == State::line && lineOpen_) {
      if (is(qualifier, "B6")) openLine().allowed = readAmount(s, 2, payment_.issues);
    } else if (claim_) {
      if (is(qualifier, "AU"))
        claim_->rareFields().coverageAmount = readAmount(s, 2, payment_.issues);
      else if (is(qualifier, "I"))
        claim_->rareFields().interestAmount = readAmount(s, 2, payment_.issues);
    }
  }

  // Money a CAS or SVC without a claim to belong to carries is left out of
  // every balance: say so once per transaction, at the first such segment.
  void strayOutsideClaim(const Segment& s) {
    if (strayReported_) return;
    strayReported_ = true;
    warn(payment_.issues, "OUTSIDE_CLAIM",
         std::string(s.id) +
             " segment outside any claim (no CLP before it) was ignored, with its amounts.",
         s.index,
         "The remittance may be damaged or built wrongly; ask the payer for a corrected ERA.");
  }

  void openServiceLine(const Segment& s) {
    if (!claim_) return strayOutsideClaim(s);
    state_ = State::line;
    std::vector<Issue>& issues = payment_.issues;
    // The claim's lines follow one another in the payment's pool.
    ServiceLine& line = payment_.linePool.append(claim_->serviceLines);
    line.id = numberedId(claim_->id, ":l", claim_->serviceLines.size() - 1);
    // The parts are views written into parts_, which the SVC06 split below overwrites, so the line
    // takes what it needs first. With ':' as separator, "HC:99213:25" gives qualifier HC,
    // procedure 99213 and the modifier 25.
    split_.views(view(s, 1), s.index, parts_);
    line.qualifier = parts_[0];
    if (parts_.size() > 1) line.procedure = parts_[1];
    line.modifiers = compositeModifiers(parts_);
    line.charge = readAmount(s, 2, issues);
    line.paid = readAmount(s, 3, issues);
    line.revenueCode = view(s, 4);
    std::string_view units = view(s, 5);
    // In an 835 a missing count of paid units stands for one.
    line.units = units.empty() ? std::string_view("1") : units;
    std::string_view original = view(s, 6);
    // SVC06 carries the procedure as billed when the payer decided on another one, so the original
    // fields are filled only when it is there.
    if (!original.empty()) {
      split_.views(original, s.index, parts_);
      LineRareFields& rare = line.rareFields();
      rare.originalQualifier = parts_[0];
      if (parts_.size() > 1) rare.originalProcedure = parts_[1];
      rare.originalModifiers = compositeModifiers(parts_);
    }
    if (std::string_view originalUnits = view(s, 7); !originalUnits.empty())
      line.rareFields().originalUnits = originalUnits;
    line.segmentStart = line.segmentEnd = s.index;
    lineOpen_ = true;
  }

  void checkCount(const Segment& se) {
    // Both ends count: an ST at index 2 and its SE at 9 make 8 segments, and SE01 may give that as
    // "8" or "0008".
    int count = se.index - payment_.segmentStart + 1;
    std::string_view declared = view(se, 1);
    if (countMatches(declared, count)) return;
    warn(payment_.issues, "SE01_COUNT",
         "SE01 declares " + (declared.empty() ? std::string("?") : std::string(declared)) +
             " segments but the transaction contains " + std::to_string(count) + ".",
         se.index,
         "Envelope defect only. Amounts were still reconciled; tell the payer/clearinghouse if it "
         "repeats.");
  }

  void finish() {
    std::vector<Issue>& issues = payment_.issues;
    if (!sawBpr_)
      issues.push_back(makeIssue(Severity::error, "NO_BPR",
                                 "Missing BPR (financial information) segment.",
                                 payment_.segmentStart));
    if (payment_.payer.name.empty())
      warn(issues, "N1PR_MISSING", "Payer identification (N1*PR) is missing.");
    if (payment_.payee.name.empty())
      warn(issues, "N1PE_MISSING", "Payee identification (N1*PE) is missing.");

    PaymentTotals& totals = payment_.totals;
    for (const RemitClaim& claim : payment_.claims)
      totals.sumClaimPaid = addCents(totals.sumClaimPaid, claim.paid);
    for (const PlbRecord& plb : payment_.plbs)
      totals.sumPlb = addCents(totals.sumPlb, sumAmounts(plb.adjustments));
    // A positive PLB amount lowers the payment, so it is subtracted. Claims paid 1,000.00 with a
    // PLB of 50.00 expect 950.00; a BPR02 of 940.00 then gives a difference of -10.00.
    totals.expectedPayment = subCents(totals.sumClaimPaid, totals.sumPlb);
    // For a debit the money goes from the provider to the payer, so it is compared as a negative
    // amount.
    money::Cents signedPayment = payment_.creditDebit == "D" ? -payment_.amount : payment_.amount;
    totals.diff = subCents(signedPayment, totals.expectedPayment);
    totals.balanced = totals.diff == 0;
    if (!totals.balanced)
      warn(issues, "PAYMENT_UNBALANCED",
           "BPR02 (" + dollarsText(signedPayment) + ") ≠ ΣCLP04 − ΣPLB (" +
               dollarsText(totals.expectedPayment) + "); difference " + dollarsText(totals.diff) +
               ".",
           std::nullopt,
           "The deposit does not tie out to the claims in this ERA. Check for missing claims or "
           "an unreported offset.");

    // Runs whether or not the payment balances, since a missing reference changes no sum. Each
    // such adjustment gets a warning of its own, placed at the segment of its PLB.
    for (const PlbRecord& plb : payment_.plbs)
      for (const PlbAdjustment& a : plb.adjustments)
        if (a.reference.empty() && isOneOf(a.reason, {"WO", "FB", "L6", "72"}))
          warn(issues, "PLB_NO_REFERENCE",
               "PLB " + a.reason + " adjustment of " + dollarsText(a.amount) +
                   " has no FCN/claim reference.",
               plb.segmentIndex,
               "Ask the payer for the original claim number; untraceable takebacks are a common "
               "source of unapplied cash.");
  }

  SegmentRange segments_;
  Payment payment_;
  std::string_view viewed_;  // what the records may view, or nothing
  // Constructed with payment_.issues, so payment_ has to stay declared before it: members are
  // built in the order of their declaration.
  CompositeSplitter split_;
  State state_ = State::header;
  RemitClaim* claim_ = nullptr;          // the open claim, the last of payment_.claims
  std::vector<std::string_view> parts_;  // the composite being read, reused
  bool lineOpen_ = false;
  bool strayReported_ = false;
  bool sawBpr_ = false;
};

void addFileIssue(RemitFile& file, Severity severity, const char* code, std::string message,
                  int segmentIndex, std::optional<std::string> hint = std::nullopt) {
  file.issues.push_back(
      makeIssue(severity, code, std::move(message), segmentIndex, std::move(hint)));
}

}  // namespace

void CompositeSplitter::views(std::string_view composite, int segmentIndex,
                              std::vector<std::string_view>& parts) {
  // The result is null when the declared separator served, otherwise the separator found in its
  // place. The composite is split either way; reported_ only limits the warning to the first case,
  // and as each TransactionReader has its own splitter, that means one per transaction.
  const char* mismatch = splitCompositeLenient(composite, delimiters_, parts);
  if (mismatch && !reported_) {
    reported_ = true;
    warn(issues_, "COMPONENT_SEP_MISMATCH",
         "Composite element uses " + quoted(mismatch) + " instead of ISA16 " +
             quoted(delimiters_.component) + "; parsed automatically.",
         segmentIndex,
         "Common when a clearinghouse re-wraps an 835 in a new ISA envelope without rewriting "
         "inner separators.");
  }
}

// Gives strings of their own, for a caller such as readPlb that moves the parts into its record.
std::vector<std::string> CompositeSplitter::operator()(std::string_view composite,
                                                       int segmentIndex) {
  std::vector<std::string_view> parts;
  views(composite, segmentIndex, parts);
  return std::vector<std::string>(parts.begin(), parts.end());
}

std::string dollarsText(money::Cents cents) {
  // An int64 count of cents takes at most 21 characters: a sign, 19 digits and the point.
  char buf[24];
  return std::string(buf, money::writeDecimal(buf, cents));
}

// Adds through addCents, so a sum that reaches a bound stays there and later amounts of the other
// sign count from that bound.
money::Cents sumAmounts(const AdjustmentList& adjustments) {
  money::Cents sum = 0;
  for (const Adjustment& a : adjustments) sum = addCents(sum, a.amount);
  return sum;
}

money::Cents sumAmounts(const ClaimAdjustmentList& adjustments) {
  money::Cents sum = 0;
  for (const Adjustment& a : adjustments) sum = addCents(sum, a.amount);
  return sum;
}

money::Cents sumAmounts(const std::vector<PlbAdjustment>& adjustments) {
  money::Cents sum = 0;
  for (const PlbAdjustment& a : adjustments) sum = addCents(sum, a.amount);
  return sum;
}

void balanceLine(ServiceLine& line) {
  // Zero means that the adjustments explain the whole gap between charge and payment. A charge of
  // 120.00 with 15.00 adjusted and 100.00 paid leaves 5.00 unexplained.
  line.balanceDiff = subCents(subCents(line.charge, sumAmounts(line.adjustments)), line.paid);
}

void balanceClaim(RemitClaim& claim, std::vector<Issue>& issues) {
  // Adjustments of both levels come off the claim's charge, while the lines' own charges and
  // payments play no part. A charge of 200.00 with 30.00 adjusted on the claim, 20.00 on a line
  // and 150.00 paid comes to zero.
  money::Cents diff = subCents(claim.charge, sumAmounts(claim.adjustments));
  for (ServiceLine& line : claim.serviceLines) {
    balanceLine(line);
    diff = subCents(diff, sumAmounts(line.adjustments));
  }
  claim.balanceDiff = subCents(diff, claim.paid);
  if (!claim.balanced())
    warn(issues, "CLAIM_UNBALANCED",
         "Claim " + claim.pcn + ": CLP03 − ΣCAS ≠ CLP04 (off by " + dollarsText(claim.balanceDiff) +
             ")",
         claim.segmentStart,
         "The payer's adjustments do not explain the full difference between billed and paid. "
         "Review the claim before posting.");
  // A second pass over the lines, so that the claim's own warning stands before those of its
  // lines.
  for (const ServiceLine& line : claim.serviceLines)
    if (!line.balanced())
      warn(issues, "LINE_UNBALANCED",
           "Claim " + claim.pcn + " line " + line.procedure + ": SVC02 − ΣCAS ≠ SVC03 (off by " +
               dollarsText(line.balanceDiff) + ")",
           line.segmentStart);
}

void readCas(const Segment& segment, AdjustmentList& out, std::vector<Issue>& issues) {
  std::string_view group = view(segment, 1);
  // After the group code come triplets of reason, amount and quantity, which share that group.
  // "CAS*CO*45*20.00**97*5.00" has its reasons at positions 2 and 5 and gives two CO adjustments.
  for (std::size_t position = 2; position < segment.elements.size(); position += 3) {
    std::string_view reason = view(segment, position);
    // Skips this triplet only; the ones after it are still read.
    if (reason.empty()) continue;
    money::Cents amount = readAmount(segment, position + 1, issues);
    out.emplace_back(group, reason, amount, view(segment, position + 2), segment.index);
  }
}

void readCas(const Segment& segment, ClaimAdjustmentList& out, std::vector<Issue>& issues) {
  // Reads into the line's list type and moves the records over, so the rules for triplets stand in
  // one place.
  AdjustmentList read;
  readCas(segment, read, issues);
  for (Adjustment& a : read) out.push_back(std::move(a));
}

PlbRecord readPlb(const Segment& segment, CompositeSplitter& split, std::vector<Issue>& issues) {
  PlbRecord plb;
  plb.providerId = text(segment, 1);
  plb.fiscalPeriodDate = readDate(segment, 2, "fiscal period date", issues);
  plb.segmentIndex = segment.index;
  // From PLB03 on, elements come in pairs: the composite with reason and reference, then its
  // amount. A pair without a composite is passed over and the next one still read.
  for (std::size_t position = 3; position < segment.elements.size(); position += 2) {
    std::string_view composite = view(segment, position);
    if (composite.empty()) continue;
    std::vector<std::string> parts = split(composite, segment.index);
    PlbAdjustment a;
    a.reason = std::move(parts[0]);
    // What follows the reason is joined again, since a reference may itself hold the separator:
    // "WO:1234:5" gives reason "WO" and reference "1234:5". The join uses ':' whatever separator
    // the file has.
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (i > 1) a.reference += ':';
      a.reference += parts[i];
    }
    a.amount = readAmount(segment, position + 1, issues);
    plb.adjustments.push_back(std::move(a));
  }
  return plb;
}

Payment parse835Transaction(SegmentRange segments, const Delimiters& delimiters,
                            const std::string& fileId, const std::string& fileName,
                            int transactionIndex, const std::string& version) {
  // Has to outlive the read below, because the outline only points into it. No text is set for
  // viewing here, so the payment does not share ownership of one.
  std::vector<Kind> kinds;
  return TransactionReader(segments, delimiters, fileId, fileName, transactionIndex, version)
      .read(outline(segments, kinds));
}

RemitFile parse835(std::string_view input, std::string_view name, const Parse835Options& options) {
  // Copies the input once so that the file can own it; the caller's text is not needed after the
  // call.
  return parse835(std::make_shared<const std::string>(input), name, options);
}

RemitFile parse835(std::shared_ptr<const std::string> input, std::string_view name,
                   const Parse835Options& options) {
  RemitFile file = open835(std::move(input), name, options);
  // Holds all payments at once. To handle them one at a time, call open835 and then
  // read835Payments with another callback.
  read835Payments(file,
                  [&file](Payment&& payment) { file.payments.push_back(std::move(payment)); });
  return file;
}

// Reads no transaction yet: the payments come from read835Payments, which needs the segments,
// name, id and delimiters set here.
RemitFile open835(std::shared_ptr<const std::string> input, std::string_view name,
                  const Parse835Options& options) {
  // The file keeps its text: its segments are ranges into it, read again
  // for the claim detail, the raw export and the redactor.
  SplitResult split = splitSegments(std::move(input));
  RemitFile file;
  file.id = options.fileId;
  file.name = std::string(name);
  file.size = options.size;
  file.delimiters = split.delimiters;
  file.delimiterChanges = split.changes;
  if (!split.hasIsa)
    file.issues.push_back(
        makeIssue(Severity::warning, "NO_ISA",
                  "File has no ISA envelope; delimiters were inferred from the ST segment."));
  file.issues.insert(file.issues.end(), split.issues.begin(), split.issues.end());
  file.segments = std::move(split.segments);
  return file;
}

// Hands over the payments in file order, each as soon as its transaction is read. The callback
// must leave file.segments alone, as the walk goes on over it. File issues are added on every run,
// so a second run over the same file would repeat them.
void read835Payments(RemitFile& file, const std::function<void(Payment&&)>& take) {
  const SegmentList& segments = file.segments;
  const std::size_t count = segments.size();
  std::string version;
  int transactions = 0;
  std::vector<Kind> kinds;  // of the transaction being read, reused
  std::size_t i = 0;
  while (i < count) {
    if (segments.idAt(i) != "GS" && segments.idAt(i) != "ST") {
      // Nothing reads a segment outside the transaction sets: say so, once
      // for each run of them.
      if (strayOutsideTransaction(segments.idAt(i))) {
        // Only the first segment of a run is reported. The loop below moves on at least once,
        // because the segment at i has just passed the same tests.
        file.issues.push_back(strayIssue(segments[i]));
        while (i < count && strayOutsideTransaction(segments.idAt(i)) && segments.idAt(i) != "ST")
          ++i;
        continue;
      }
      ++i;
      continue;
    }
    const Segment s = segments[i];
    if (s.id == "GS") {
      // Holds for every ST up to the next GS. Where GS08 is empty or no GS came before, the
      // transaction's own ST03 is used.
      version = text(s, 8);
      ++i;
      continue;
    }
    if (s.id != "ST") {
      ++i;
      continue;
    }
    std::string_view type = view(s, 1);
    if (type != "835") {
      addFileIssue(file, Severity::warning, "NOT_835",
                   "Skipped transaction set " + std::string(type) + " (not an 835).", s.index);
      // A foreign transaction runs to its SE; without one, to the next
      // transaction set or envelope trailer, which is read.
      bool hasSe = false;
      i = skippedSetEnd(segments, i, hasSe);
      if (!hasSe) file.issues.push_back(skippedSetWithoutSeIssue(s, "not an 835"));
      continue;
    }
    // The walk to the transaction's end notes each segment's kind for its
    // reader, so every id is looked at once.
    kinds.clear();
    // Kinds are matched to segments by position, so the ST needs an entry although the reader does
    // nothing with it.
    kinds.push_back(Kind::other);  // the ST
    TransactionOutline known;
    std::size_t j = i + 1;
    for (; j < count; ++j) {
      const std::string_view id = segments.idAt(j);
      const Kind kind = kindOf(id);
      // ST is not in the kind table, so its text is compared, and only for segments of kind
      // `other`. Stopping at the next ST keeps a transaction without an SE from taking in the one
      // after it.
      if (kind == Kind::se || (kind == Kind::other && is(id, "ST"))) break;
      kinds.push_back(kind);
      known.claims += kind == Kind::clp;
      known.lines += kind == Kind::svc;
    }
    std::size_t end = j;  // one past the transaction's last segment
    if (j < count && segments.idAt(j) == "SE") {
      // The loop stopped before noting the SE. With it added, there are end - i kinds, one per
      // segment: an ST at 2 and an SE at 9 give end = 10 and 8 kinds.
      kinds.push_back(Kind::se);
      end = j + 1;
    } else {
      addFileIssue(file, Severity::error, "TRUNCATED",
                   "Transaction ST*835*" + text(s, 2) +
                       " has no matching SE segment. The file appears truncated.",
                   s.index,
                   "Re-download the ERA from your clearinghouse; a partial file cannot be "
                   "reconciled reliably.");
    }
    std::string transactionVersion = version.empty() ? text(s, 3) : version;
    // Set only after the last push_back, which may move the vector's memory and leave an earlier
    // pointer dangling.
    known.kinds = kinds.data();
    // Only 835 sets are numbered, from 0, so a skipped set leaves no gap. The delimiters are those
    // in force at this ST, as they can change within a file. A truncated transaction is handed
    // over too, next to its error.
    take(TransactionReader(segments.range(i, end - i), file.delimitersAt(s.index), file.id,
                           file.name, transactions++, transactionVersion)
             .viewing(segments.owner())
             .read(known));
    i = end;
  }
  // Truncated transactions count as well, so this is reached only when no payment was handed over.
  if (transactions == 0) throw X12FatalError(kNo835Message);
}

}  // namespace quorvial::readers
