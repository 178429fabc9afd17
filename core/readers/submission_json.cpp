// Submitted claims as the page reads them, written straight into one string;
// the tree form is read back from the same text.
#include "core/readers/json.hpp"
#include "core/readers/json_writer.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {
namespace {

using namespace jsonout;

// Keys follow the order of the calls, here the order in which the record declares its fields. A
// nested value goes to the place that j.key returns, so nothing may be written between a key and
// its value.
void putLine(std::string& o, const SubmittedLine& line) {
  Obj j(o);
  j.text("procedure", line.procedure);
  putTexts(j.key("modifiers"), line.modifiers);
  j.integer("charge", line.charge);
  j.text("units", line.units);
  j.text("serviceDate", line.serviceDate);
  j.text("controlNumber", line.controlNumber);
  j.text("revenueCode", line.revenueCode);
  // An absent tooth leaves the key out, and the test must come before the dereference.
  if (line.tooth) j.text("tooth", *line.tooth);
}

void putClaim(std::string& o, const SubmittedClaim& claim) {
  Obj j(o);
  j.text("id", claim.id);
  j.text("source", claim.source);
  j.text("sourceFile", claim.sourceFile);
  j.text("pcn", claim.pcn);
  j.integer("charge", claim.charge);
  j.text("submittedDate", claim.submittedDate);
  j.text("payerName", claim.payerName);
  j.text("payerId", claim.payerId);
  putName(j.key("patient"), claim.patient);
  j.text("billingNpi", claim.billingNpi);
  j.text("billingTin", claim.billingTin);
  j.text("frequency", claim.frequency);
  // These three keys exist only when the claim holds a value, so a consumer has to test for the
  // key itself.
  if (claim.billType) j.text("billType", *claim.billType);
  if (claim.gsControl) j.text("gsControl", *claim.gsControl);
  if (claim.stControl) j.text("stControl", *claim.stControl);
  j.text("serviceDate", claim.serviceDate);
  putList(j.key("lines"), claim.lines, putLine);
  if (claim.originalIcn) j.text("originalIcn", *claim.originalIcn);
}

void putFile(std::string& o, const SubmissionFile& file) {
  Obj j(o);
  j.text("id", file.id);
  j.text("name", file.name);
  j.text("kind", file.kind);
  putList(j.key("claims"), file.claims, putClaim);
  putIssues(j.key("issues"), file.issues);
}

}  // namespace

std::string submissionFileJson(const SubmissionFile& file) {
  std::string o;
  std::size_t lines = 0;
  for (const SubmittedClaim& claim : file.claims) lines += claim.lines.size();
  // This is an estimate to avoid repeated regrowth, not a limit: 2 claims with 3 lines in all
  // reserve 840 + 420 + 256 = 1516 bytes, and longer text still fits by growing.
  o.reserve(file.claims.size() * 420 + lines * 140 + 256);
  putFile(o, file);
  return o;
}

// The tree conversions take the put functions above as template arguments, so a field added there
// reaches both forms.
void to_json(nlohmann::json& j, const SubmittedLine& line) {
  viaText<SubmittedLine, putLine>(j, line);
}
void to_json(nlohmann::json& j, const SubmittedClaim& claim) {
  viaText<SubmittedClaim, putClaim>(j, claim);
}
void to_json(nlohmann::json& j, const SubmissionFile& file) {
  viaText<SubmissionFile, putFile>(j, file);
}

}  // namespace quorvial::readers
