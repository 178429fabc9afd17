// Acknowledgements as the page reads them, written straight into one string;
// the tree form is read back from the same text.
#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"
#include "core/readers/json_writer.hpp"

namespace quorvial::readers {
namespace {

using namespace jsonout;

void putPatient(std::string& o, const AckPatient& patient) {
  Obj j(o);
  j.text("last", patient.last);
  j.text("first", patient.first);
}

void putClaim(std::string& o, const ClaimAck& claim) {
  Obj j(o);
  j.text("id", claim.id);
  j.text("fileName", claim.fileName);
  j.text("pcn", claim.pcn);
  j.text("payerName", claim.payerName);
  j.text("payerId", claim.payerId);
  j.text("providerNpi", claim.providerNpi);
  j.text("providerTin", claim.providerTin);
  // key gives back the output string, ready for this member's value, so the nested writer must run
  // before the next member is added.
  putPatient(j.key("patient"), claim.patient);
  j.text("category", claim.category);
  j.text("statusCode", claim.statusCode);
  j.text("entity", claim.entity);
  j.text("level", claim.level);
  j.text("statusDate", claim.statusDate);
  putOptionalCents(j.key("charge"), claim.charge);
  j.text("payerClaimNumber", claim.payerClaimNumber);
  j.text("clearinghouseTrace", claim.clearinghouseTrace);
  j.text("serviceDate", claim.serviceDate);
  putTexts(j.key("messages"), claim.messages);
  j.integer("segmentIndex", claim.segmentIndex);
}

void putBatch(std::string& o, const BatchAck& batch) {
  Obj j(o);
  j.text("id", batch.id);
  j.text("fileName", batch.fileName);
  j.text("gsControl", batch.gsControl);
  j.text("stControl", batch.stControl);
  j.text("transactionSet", batch.transactionSet);
  j.text("result", batch.result);
  j.boolean("rejected", batch.rejected);
  j.text("ackDate", batch.ackDate);
  putTexts(j.key("errors"), batch.errors);
}

// Nests the other writers: claims go through putClaim and batches through putBatch, so a field
// added there shows up both in the whole file and in a single record.
void putFile(std::string& o, const AckFile& file) {
  Obj j(o);
  j.text("id", file.id);
  j.text("name", file.name);
  j.text("kind", file.kind);
  putList(j.key("claims"), file.claims, putClaim);
  putList(j.key("batches"), file.batches, putBatch);
  putIssues(j.key("issues"), file.issues);
}

}  // namespace

std::string ackFileJson(const AckFile& file) {
  std::string o;
  // A starting capacity, not a limit: 400 bytes for each claim, 300 for each batch and 256 for the
  // rest, so 1000 claims and 2 batches reserve 400856. Longer content still fits, at the cost of
  // the string growing.
  o.reserve(file.claims.size() * 400 + file.batches.size() * 300 + 256);
  putFile(o, file);
  return o;
}

// Each to_json here hands viaText the same writer that ackFileJson uses, directly or nested, so
// the tree and the text cannot drift apart in names or values.
void to_json(nlohmann::json& j, const AckPatient& patient) {
  viaText<AckPatient, putPatient>(j, patient);
}
void to_json(nlohmann::json& j, const ClaimAck& claim) {
  viaText<ClaimAck, putClaim>(j, claim);
}
void to_json(nlohmann::json& j, const BatchAck& batch) {
  viaText<BatchAck, putBatch>(j, batch);
}
void to_json(nlohmann::json& j, const AckFile& file) {
  viaText<AckFile, putFile>(j, file);
}

}  // namespace quorvial::readers
