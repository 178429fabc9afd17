/*
 * Turns X12 acknowledgement text into an AckFile. parseAck splits the text into segments, and the
 * first ST decides whether parse277ca or parse999 reads them; any other ST01 throws. A 277 runs
 * through Reader277, which must get the segments in file order, because the level, payer,
 * provider, claim and batch it remembers decide what the next segment means. A 999 needs just one
 * open response and the latest IK3. In both, a record is stored only when something closes it, so
 * the end of input closes too.
 */
#include "core/readers/ack.hpp"

#include <utility>

#include "core/text/unicode.hpp"

namespace quorvial::readers {
namespace {

std::string_view at(const Segment& segment, std::size_t position) {
  return elementView(&segment, position);
}

struct Status {
  std::string category;
  std::string statusCode;
  std::string entity;
  std::string level;
};

// Splits a status composite such as A3:21:85 into category, status code and entity; missing
// trailing parts stay empty. The separator can change between interchanges, so the caller passes
// the delimiters in force.
Status readStatus(std::string_view composite, const Delimiters& delimiters) {
  std::vector<std::string> parts = splitComposite(composite, delimiters);
  Status status;
  status.category = parts[0];
  if (parts.size() > 1) status.statusCode = parts[1];
  if (parts.size() > 2) status.entity = parts[2];
  status.level = ackLevel(status.category);
  return status;
}

void joinPart(std::string& out, std::string_view part) {
  if (part.empty()) return;
  if (!out.empty()) out += " \u00B7 ";
  out += part;
}

// The batch-level values of a 277CA collect from the HL*21 or HL*19 that
// opens a batch; a batch that closes without a status leaves them for the
// next one, so a receiver's trace reaches the provider level below it.
struct OpenBatch {
  std::string trace;
  std::string entity;
  std::string category;
  std::string statusCode;
  std::string level = "other";
  std::string date;
  std::string message;
  std::string quantity;
  std::string amount;
};

// A state machine over the segments of a 277. An HL sets level_, and a status after it goes to the
// open claim if there is one, else to the batch when the level is 21 or 19. Call apply for each
// segment in order, then finish.
class Reader277 {
 public:
  Reader277(AckFile& file, const Delimiters& delimiters) : file_(file), delimiters_(&delimiters) {}
  // A later interchange written with other separators.
  void useDelimiters(const Delimiters& delimiters) { delimiters_ = &delimiters; }

  void apply(const Segment& s) {
    std::string_view id = s.id;
    if (id == "ST") {
      // A transaction of another kind ends the open records and clears the level, so names, traces
      // and statuses are ignored until an HL sets a level again.
      if (at(s, 1) != "277") {
        closeClaim();
        closeBatch();
        level_.clear();
      }
    } else if (id == "HL") {
      applyLevel(s);
    } else if (id == "NM1") {
      applyName(s);
    } else if (id == "REF") {
      std::string_view qualifier = at(s, 1);
      if (level_ == "19" && qualifier == "TJ") providerTin_ = std::string(at(s, 2));
      if (claim_ && !service_) {
        if (qualifier == "1K") claim_->payerClaimNumber = std::string(at(s, 2));
        if (qualifier == "D9") claim_->clearinghouseTrace = std::string(at(s, 2));
      }
    } else if (id == "TRN") {
      if (at(s, 1) != "2") return;
      if (claim_) {
        if (claim_->pcn.empty()) claim_->pcn = std::string(at(s, 2));
      } else if (batchLevel() && batch_.trace.empty()) {
        batch_.trace = std::string(at(s, 2));
      }
    } else if (id == "QTY") {
      std::string_view qualifier = at(s, 1);
      if (!claim_ && batchLevel() && (qualifier == "AA" || qualifier == "90"))
        batch_.quantity = std::string(at(s, 2));
    } else if (id == "AMT") {
      std::string_view qualifier = at(s, 1);
      if (!claim_ && batchLevel() && (qualifier == "YY" || qualifier == "YU"))
        batch_.amount = std::string(at(s, 2));
    } else if (id == "SVC") {
      // Stays set until closeClaim, so from here on an STC is read as a line status, and REF and
      // DTP no longer touch the claim's own values.
      service_ = true;
    } else if (id == "STC") {
      if (claim_)
        claimStatus(s);
      else if (batchLevel())
        batchStatus(s);
    } else if (id == "DTP") {
      if (claim_ && !service_ && at(s, 1) == "472")
        claim_->serviceDate = readDate(s, 3, "service date", file_.issues, true);
    } else if (id == "SE") {
      closeClaim();
      closeBatch();
    }
  }

  void finish() {
    closeClaim();
    closeBatch();
  }

 private:
  bool batchLevel() const { return level_ == "21" || level_ == "19"; }

  void applyLevel(const Segment& s) {
    // Every HL ends the claim before it, but only 20, 21 and 19 end the batch: after levels 21,
    // 19, PT, PT a batch status from the 19 stays pending through both claims.
    closeClaim();
    std::string_view code = at(s, 3);
    if (code == "20" || code == "21" || code == "19") closeBatch();
    level_ = std::string(code);
    if (level_ == "PT") {
      ClaimAck claim;
      if (fileName_ != file_.name) fileName_ = SharedText(file_.name);
      claim.fileName = fileName_;
      claim.payerName = payerName_;
      claim.payerId = payerId_;
      claim.providerNpi = providerNpi_;
      claim.providerTin = providerTin_;
      claim.segmentIndex = s.index;
      claim_ = std::move(claim);
    } else if (level_ == "20") {
      // A new payer loop starts blank, so its claims cannot inherit the previous payer when no PR
      // name follows. Level 19 does the same for the provider.
      payerName_ = SharedText();
      payerId_.clear();
    } else if (level_ == "19") {
      providerNpi_.clear();
      providerTin_.clear();
    }
  }

  void applyName(const Segment& s) {
    std::string_view entity = at(s, 1);
    if (entity == "PR" && level_ == "20") {
      payerName_ = SharedText(at(s, 3));
      payerId_ = std::string(at(s, 9));
    } else if (entity == "41" && level_ == "21") {
      batch_.entity = std::string(at(s, 3));
    } else if (entity == "85" && level_ == "19") {
      batch_.entity = std::string(at(s, 3));
      std::string_view qualifier = at(s, 8);
      if (qualifier == "XX") providerNpi_ = std::string(at(s, 9));
      if (qualifier == "FI") providerTin_ = std::string(at(s, 9));
    } else if (entity == "QC" && claim_) {
      claim_->patient = AckPatient{std::string(at(s, 3)), std::string(at(s, 4))};
    }
  }

  // The first status of a batch stands unless a rejection follows; a later
  // rejection replaces an earlier one.
  void batchStatus(const Segment& s) {
    Status status = readStatus(at(s, 1), *delimiters_);
    // Returns before the date is read, so a status that is passed over adds no date issue either.
    // With A1, A3, A2 the A1 is stored, the A3 replaces it and the A2 is dropped.
    if (status.level != "rejected" && !batch_.category.empty()) return;
    batch_.category = std::move(status.category);
    batch_.statusCode = std::move(status.statusCode);
    batch_.level = std::move(status.level);
    std::string date = readDate(s, 2, "status date", file_.issues);
    if (!date.empty()) batch_.date = std::move(date);
    std::string_view amount = at(s, 4);
    if (!amount.empty() && batch_.amount.empty()) batch_.amount = std::string(amount);
    std::string_view message = at(s, 12);
    if (!message.empty()) batch_.message = std::string(message);
  }

  // The first status sets the claim's state, and only a first rejection can replace it: A1, A7, A3
  // ends as A7, where a batch would end as A3. The charge is read with the first status alone.
  void claimStatus(const Segment& s) {
    ClaimAck& claim = *claim_;
    Status status = readStatus(at(s, 1), *delimiters_);
    std::string_view freeText = at(s, 12);
    if (service_) {
      // A line status does not change the claim's level. A rejected one leaves a message such as
      // "Line rejected (A7:21): text"; others are dropped along with their free text.
      if (status.level != "rejected") return;
      std::string message = "Line rejected (" + status.category;
      if (!status.statusCode.empty()) message += ":" + status.statusCode;
      message += ")";
      if (!freeText.empty()) message += ": " + std::string(freeText);
      claim.messages.push_back(std::move(message));
      return;
    }
    if (claim.category.empty()) {
      claim.statusDate = readDate(s, 2, "status date", file_.issues);
      claim.charge = money::tryParseCents(at(s, 4));
      take(claim, std::move(status));
    } else if (status.level == "rejected" && claim.level != "rejected") {
      std::string date = readDate(s, 2, "status date", file_.issues);
      if (!date.empty()) claim.statusDate = std::move(date);
      take(claim, std::move(status));
    }
    // STC10 and STC11 can carry further statuses. Each becomes a message, and a rejection among
    // them overrides a claim not yet rejected, so A2 with A7 in STC10 makes the claim rejected.
    for (std::size_t position : {10, 11}) {
      std::string_view extra = at(s, position);
      if (extra.empty()) continue;
      Status also = readStatus(extra, *delimiters_);
      // Built before take, which moves the strings out of also.
      claim.messages.push_back("Also " + also.category + ":" + also.statusCode);
      if (also.level == "rejected" && claim.level != "rejected") take(claim, std::move(also));
    }
    if (!freeText.empty()) claim.messages.emplace_back(freeText);
  }

  static void take(ClaimAck& claim, Status status) {
    claim.category = std::move(status.category);
    claim.statusCode = std::move(status.statusCode);
    claim.entity = std::move(status.entity);
    claim.level = std::move(status.level);
  }

  // Called at every boundary, with or without an open claim. service_ is cleared first because an
  // SVC outside a claim sets it too, and the next claim's statuses would then be read as line
  // statuses.
  void closeClaim() {
    service_ = false;
    if (!claim_) return;
    if (claim_->pcn.empty()) {
      file_.issues.push_back(
          makeIssue(Severity::warning, "ACK_NO_TRN", kAckNoTrnMessage, claim_->segmentIndex));
    } else {
      claim_->id = file_.id + ":k" + std::to_string(file_.claims.size());
      file_.claims.push_back(std::move(*claim_));
    }
    claim_.reset();
  }

  void closeBatch() {
    if (batch_.category.empty()) return;
    BatchAck batch;
    // Ids count batches as they are built. parse277ca may later drop batches without renumbering,
    // so a file can end with b1 and no b0.
    batch.id = file_.id + ":b" + std::to_string(built_++);
    batch.fileName = file_.name;
    batch.gsControl = batch_.trace.empty() ? "BATCH" : batch_.trace;
    batch.stControl = batch_.category;
    if (!batch_.statusCode.empty()) batch.stControl += ":" + batch_.statusCode;
    batch.transactionSet = "277CA";
    batch.result = batch_.category;
    batch.rejected = batch_.level == "rejected";
    batch.ackDate = batch_.date;

    // This lookup is case-sensitive while ackLevel is not, so "a3" counts as rejected but shows
    // its code in place of a text.
    std::optional<std::string_view> meaning = codeText(ackCategoryTexts, batch_.category);
    std::string text = batch.stControl + " \u2014 " +
                       std::string(meaning ? *meaning : std::string_view(batch_.category));
    // A prefix would make an empty value look present to joinPart, so these parts are tested
    // first. A3 with code 21, entity X and quantity 5 reads "A3:21 — Returned as unprocessable ·
    // Entity: X · 5 claim(s)".
    if (!batch_.entity.empty()) joinPart(text, "Entity: " + batch_.entity);
    if (!batch_.quantity.empty()) joinPart(text, batch_.quantity + " claim(s)");
    if (!batch_.amount.empty()) joinPart(text, "$" + batch_.amount);
    joinPart(text, batch_.message);
    batch.errors.push_back(std::move(text));

    file_.batches.push_back(std::move(batch));
    batch_ = OpenBatch{};
  }

  AckFile& file_;
  const Delimiters* delimiters_;
  SharedText fileName_;   // the file's name, held once for all its claims
  SharedText payerName_;  // shared by the claims of the payer's loop
  std::string payerId_;
  std::string providerNpi_;
  std::string providerTin_;
  std::string level_;
  std::optional<ClaimAck> claim_;
  bool service_ = false;
  OpenBatch batch_;
  int built_ = 0;
};

// The segment id is the context up to its first space: "CLM (segment 22)" with position 2 gives
// CLM02, the two-digit form that elementNames is keyed by. Before any IK3 the context is empty and
// the result is "segment02".
std::string elementReference(std::string_view context, std::string_view position) {
  std::string_view segmentId = context.substr(0, context.find(' '));
  std::string reference(segmentId.empty() ? std::string_view("segment") : segmentId);
  if (text::utf16Length(position) == 1) reference += '0';
  reference += position;
  return reference;
}

}  // namespace

std::string ackLevel(std::string_view category) {
  std::string code = text::asciiUpper(category);
  if (code == "A2" || code == "A5") return "accepted";
  if (code == "A0" || code == "A1") return "received";
  if (code == "A3" || code == "A4" || code == "A6" || code == "A7" || code == "A8")
    return "rejected";
  return "other";
}

AckFile parse277ca(const SegmentList& segments, std::string_view name, std::string_view fileId,
                   const Delimiters& delimiters, const std::vector<DelimiterChange>& changes) {
  AckFile file;
  file.id = std::string(fileId);
  file.name = std::string(name);
  file.kind = "277CA";
  Reader277 reader(file, delimiters);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].id == "ST") {
      // Set before the ST is applied, so the composites of this transaction are split by the
      // separators in force at its start.
      reader.useDelimiters(delimitersAt(delimiters, changes, segments[i].index));
      if (transactionTruncated(segments, i))
        file.issues.push_back(truncatedIssue(segments[i], kAckTruncatedHint));
    }
    reader.apply(segments[i]);
  }
  reader.finish();

  // Once there are claims, only rejected batches stay; without claims every batch does, being the
  // only result the file has. Three claims with one accepted and one rejected batch leave one
  // batch.
  if (!file.claims.empty()) {
    std::vector<BatchAck> rejected;
    for (BatchAck& batch : file.batches)
      if (batch.rejected) rejected.push_back(std::move(batch));
    file.batches = std::move(rejected);
  }
  if (file.claims.empty() && file.batches.empty())
    file.issues.push_back(makeIssue(Severity::warning, "ACK_EMPTY", kAckEmpty277Message));
  return file;
}

// An AK2 opens a response, IK3, IK4 and IK5 fill it, and the next AK2, an AK9, an SE or the end of
// input closes it. GS04 and AK102 are remembered for the responses that follow.
AckFile parse999(const SegmentList& segments, std::string_view name, std::string_view fileId) {
  AckFile file;
  file.id = std::string(fileId);
  file.name = std::string(name);
  file.kind = "999";

  std::string ackDate;
  std::string groupControl;
  std::string context;  // the latest IK3, kept across transaction responses
  std::optional<BatchAck> batch;
  auto close = [&] {
    if (!batch) return;
    file.batches.push_back(std::move(*batch));
    batch.reset();
  };

  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    std::string_view id = s.id;
    if (id == "ST" && transactionTruncated(segments, i))
      file.issues.push_back(truncatedIssue(s, kAckTruncatedHint));
    if (id == "GS") {
      ackDate = readDate(s, 4, "acknowledgment date", file.issues);
    } else if (id == "AK1") {
      groupControl = std::string(at(s, 2));
    } else if (id == "AK2") {
      // Must come before the id is made, which takes its number from the responses already stored.
      close();
      batch.emplace();
      batch->id = file.id + ":b" + std::to_string(file.batches.size());
      batch->fileName = file.name;
      batch->gsControl = groupControl;
      batch->stControl = std::string(at(s, 2));
      batch->transactionSet = std::string(at(s, 1));
      batch->ackDate = ackDate;
    } else if (id == "IK3") {
      std::string_view loop = at(s, 3);
      context = std::string(at(s, 1)) + " (segment " + std::string(at(s, 2));
      if (!loop.empty()) {
        context += ", loop ";
        context += loop;
        if (auto loopName = codeText(loopNames, loop)) {
          context += " \u2014 ";
          context += *loopName;
        }
      }
      context += ")";
      if (batch) {
        std::string_view code = at(s, 4);
        auto meaning = codeText(segmentErrorTexts, code);
        batch->errors.push_back(
            (meaning ? std::string(*meaning) : "Segment error " + std::string(code)) + ": " +
            context);
      }
    } else if (id == "IK4") {
      if (!batch) continue;
      std::string_view position = at(s, 1);
      // Drops any component or repetition suffix: 2:1 becomes 2.
      position = position.substr(0, position.find_first_of(":^"));
      std::string reference = elementReference(context, position);
      std::string_view code = at(s, 3);
      auto meaning = codeText(elementErrorTexts, code);
      // Code 6 at position 2 of a CLM, with the value 12A, ends up as "Invalid character in data
      // element in CLM02 (Total Claim Charge) (value "12A")".
      std::string error = (meaning ? std::string(*meaning) : "Element error " + std::string(code)) +
                          " in " + reference;
      if (auto elementName = codeText(elementNames, reference)) {
        error += " (";
        error += *elementName;
        error += ")";
      }
      std::string_view value = at(s, 4);
      if (!value.empty()) error += " (value \"" + std::string(value) + "\")";
      batch->errors.push_back(std::move(error));
    } else if (id == "IK5") {
      if (!batch) continue;
      batch->result = std::string(at(s, 1));
      batch->rejected = false;
      for (const char* code : rejectedAckResults)
        if (batch->result == code) batch->rejected = true;
    } else if (id == "AK9" || id == "SE") {
      close();
    }
  }
  close();
  if (file.batches.empty())
    file.issues.push_back(makeIssue(Severity::warning, "ACK_EMPTY", kAckEmpty999Message));
  return file;
}

AckFile parseAck(std::string_view text, std::string_view name, const ParseAckOptions& options) {
  SplitResult split = splitSegments(text);
  // Routed on ST01 exactly as written: "277 " is not a 277.
  std::string_view set;
  for (const Segment& s : split.segments)
    if (s.id == "ST") {
      // A view into split.segments, so split must stay unchanged until the routing below is done.
      // With no ST, or an ST without elements, it stays empty and the throw is reached.
      if (s.elements.size() > 1) set = s.elements[1];
      break;
    }
  AckFile file;
  if (set == "999")
    file = parse999(split.segments, name, options.fileId);
  else if (set == "277")
    file = parse277ca(split.segments, name, options.fileId, split.delimiters, split.changes);
  else
    throw X12FatalError(kNotAckMessage);
  file.issues.insert(file.issues.begin(), split.issues.begin(), split.issues.end());
  return file;
}

}  // namespace quorvial::readers
