// Remittance records as the page reads them: optional fields that exist only
// in some cases are left out, fields that may be "none" are null.
//
// The JSON is written straight into one string: a large remittance holds
// millions of segment elements, and building a JSON tree of them first costs
// several times the file's size in memory and most of the time. The tree
// form (to_json) is read back from the same text, so both always agree.
#include <nlohmann/json.hpp>

#include "core/readers/json.hpp"
#include "core/readers/json_writer.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::readers {
namespace {

// The shared writing helpers (putText, Obj, putList, putIssues, putName, …).
using namespace jsonout;

void putAdjustment(std::string& o, const Adjustment& a) {
  Obj j(o);
  j.text("group", a.group());
  j.text("carc", a.carc());
  j.integer("amount", a.amount);
  if (!a.quantity().empty()) j.text("quantity", a.quantity());
  j.integer("segmentIndex", a.segmentIndex);
}

void putAdjustments(std::string& o, const AdjustmentList& list) {
  putList(o, list, putAdjustment);
}

void putAdjustments(std::string& o, const ClaimAdjustmentList& list) {
  putList(o, list, putAdjustment);
}

void putLine(std::string& o, const ServiceLine& l) {
  Obj j(o);
  j.text("id", l.id);
  j.text("qualifier", l.qualifier);
  j.text("procedure", l.procedure);
  putTexts(j.key("modifiers"), l.modifiers);
  j.integer("charge", l.charge);
  j.integer("paid", l.paid);
  j.text("revenueCode", l.revenueCode);
  j.text("units", l.units);
  j.text("originalQualifier", l.originalQualifier());
  j.text("originalProcedure", l.originalProcedure());
  putTexts(j.key("originalModifiers"), l.originalModifiers());
  j.text("originalUnits", l.originalUnits());
  j.text("serviceDate", l.serviceDate);
  j.text("serviceDateEnd", l.serviceDateEnd);
  putAdjustments(j.key("adjustments"), l.adjustments);
  putOptionalCents(j.key("allowed"), l.allowed);
  putTexts(j.key("remarks"), l.remarks);
  j.text("controlNumber", l.controlNumber);
  j.text("renderingNpi", l.renderingNpi());
  j.integer("segmentStart", l.segmentStart);
  j.integer("segmentEnd", l.segmentEnd);
  j.boolean("balanced", l.balanced());
  j.integer("balanceDiff", l.balanceDiff);
}

void putClaim(std::string& o, const RemitClaim& c) {
  Obj j(o);
  j.text("id", c.id);
  j.text("pcn", c.pcn);
  j.text("status", c.status);
  j.integer("charge", c.charge);
  j.integer("paid", c.paid);
  j.integer("patientResponsibility", c.patientResponsibility);
  j.text("filingIndicator", c.filingIndicator);
  j.text("payerClaimControl", c.payerClaimControl);
  j.text("facilityCode", c.facilityCode);
  j.text("frequency", c.frequency);
  j.text("drg", c.drg());
  putName(j.key("patient"), c.patient);
  putOptionalName(j.key("insured"), c.insured());
  putOptionalName(j.key("correctedPatient"), c.correctedPatient());
  j.text("renderingNpi", c.renderingNpi);
  if (c.crossoverPayer()) j.text("crossoverPayer", *c.crossoverPayer());
  j.text("statementFrom", c.statementFrom);
  j.text("statementTo", c.statementTo);
  j.text("receivedDate", c.receivedDate);
  putAdjustments(j.key("adjustments"), c.adjustments);
  putList(j.key("serviceLines"), c.serviceLines, putLine);
  putTexts(j.key("remarks"), c.remarks);
  putOptionalCents(j.key("coverageAmount"), c.coverageAmount());
  putOptionalCents(j.key("interestAmount"), c.interestAmount());
  j.integer("segmentStart", c.segmentStart);
  j.integer("segmentEnd", c.segmentEnd);
  j.boolean("balanced", c.balanced());
  j.integer("balanceDiff", c.balanceDiff);
}

void putPlbAdjustment(std::string& o, const PlbAdjustment& a) {
  Obj j(o);
  j.text("reason", a.reason);
  j.text("reference", a.reference);
  j.integer("amount", a.amount);
}

void putPlb(std::string& o, const PlbRecord& p) {
  Obj j(o);
  j.text("providerId", p.providerId);
  j.text("fiscalPeriodDate", p.fiscalPeriodDate);
  putList(j.key("adjustments"), p.adjustments, putPlbAdjustment);
  j.integer("segmentIndex", p.segmentIndex);
}

void putPayer(std::string& o, const Payer& p) {
  Obj j(o);
  j.text("name", p.name);
  j.text("id", p.id);
  j.text("idQualifier", p.idQualifier);
  j.text("contact", p.contact);
}

void putPayee(std::string& o, const Payee& p) {
  Obj j(o);
  j.text("name", p.name);
  j.text("npi", p.npi);
  j.text("tin", p.tin);
  j.text("idQualifier", p.idQualifier);
}

void putTotals(std::string& o, const PaymentTotals& t) {
  Obj j(o);
  j.integer("sumClaimPaid", t.sumClaimPaid);
  j.integer("sumPlb", t.sumPlb);
  j.integer("expectedPayment", t.expectedPayment);
  j.integer("diff", t.diff);
  j.boolean("balanced", t.balanced);
}

void putPayment(std::string& o, const Payment& p) {
  Obj j(o);
  j.text("id", p.id);
  j.text("fileId", p.fileId);
  j.text("fileName", p.fileName);
  j.integer("transactionIndex", p.transactionIndex);
  j.text("controlNumber", p.controlNumber);
  j.text("version", p.version);
  j.text("handlingCode", p.handlingCode);
  j.integer("amount", p.amount);
  j.text("creditDebit", p.creditDebit);
  j.text("method", p.method);
  j.text("paymentDate", p.paymentDate);
  j.text("traceNumber", p.traceNumber);
  j.text("payerTin", p.payerTin);
  j.text("productionDate", p.productionDate);
  putPayer(j.key("payer"), p.payer);
  putPayee(j.key("payee"), p.payee);
  putList(j.key("claims"), p.claims, putClaim);
  putList(j.key("plbs"), p.plbs, putPlb);
  putIssues(j.key("issues"), p.issues);
  putTotals(j.key("totals"), p.totals);
  j.integer("segmentStart", p.segmentStart);
  j.integer("segmentEnd", p.segmentEnd);
}

void putDelimiters(std::string& o, const Delimiters& delimiters) {
  Obj d(o);
  d.text("element", delimiters.element);
  d.text("component", delimiters.component);
  d.text("segment", delimiters.segment);
  if (delimiters.repetition)
    d.text("repetition", *delimiters.repetition);
  else
    d.key("repetition") += "null";
}

// The file's fields before its payments, up to the payment list's opening
// bracket, and those after them from its closing one: the file is written
// whole with its payments between them, or with payments handed over one at
// a time, and the text is the same.
void putFileHead(std::string& o, const RemitFile& f) {
  o += "{\"id\":";
  putText(o, f.id);
  o += ",\"name\":";
  putText(o, f.name);
  o += ",\"size\":";
  putInt(o, f.size);
  o += ",\"kind\":";
  putText(o, f.kind);
  o += ",\"payments\":[";
}

void putFileTail(std::string& o, const RemitFile& f) {
  o += "],\"issues\":";
  putIssues(o, f.issues);
  o += ",\"segments\":";
  putSegments(o, f.segments);
  o += ",\"delimiters\":";
  putDelimiters(o, f.delimiters);
  if (!f.delimiterChanges.empty())
    putList(o += ",\"delimiterChanges\":", f.delimiterChanges,
            [](std::string& o, const DelimiterChange& c) {
              Obj change(o);
              change.integer("segmentStart", c.segmentStart);
              putDelimiters(change.key("delimiters"), c.delimiters);
            });
  o += '}';
}

void putFile(std::string& o, const RemitFile& f) {
  putFileHead(o, f);
  for (std::size_t i = 0; i < f.payments.size(); ++i) {
    if (i > 0) o += ',';
    putPayment(o, f.payments[i]);
    Spill::between(o);
  }
  putFileTail(o, f);
}

}  // namespace

void appendRemitFileJson(std::string& o, const RemitFile& f) {
  // Sized once up front: growing a string of hundreds of megabytes by
  // doubling copies it over and over and touches twice the memory. The
  // segment list is sized from its elements, the records from their counts
  // (a little generously; unused capacity is never touched).
  std::size_t size = 4096;
  for (const Segment& s : f.segments) size += 2 + s.raw.size() + s.elements.size() * 3;
  for (const Payment& p : f.payments) {
    size += 2048 + p.issues.size() * 320 + p.plbs.size() * 256;
    for (const RemitClaim& c : p.claims) {
      size += 620 + c.adjustments.size() * 80;
      for (const ServiceLine& l : c.serviceLines) size += 460 + l.adjustments.size() * 80;
    }
  }
  o.reserve(o.size() + size);
  putFile(o, f);
}

void appendRemitFileHead(std::string& o, const RemitFile& f) {
  putFileHead(o, f);
}

void appendPaymentJson(std::string& o, const Payment& p) {
  putPayment(o, p);
}

void appendRemitFileTail(std::string& o, const RemitFile& f) {
  putFileTail(o, f);
}

std::string remitFileJson(const RemitFile& f) {
  std::string o;
  appendRemitFileJson(o, f);
  return o;
}

void to_json(nlohmann::json& j, const Adjustment& a) {
  viaText<Adjustment, putAdjustment>(j, a);
}
void to_json(nlohmann::json& j, const PlbAdjustment& a) {
  viaText<PlbAdjustment, putPlbAdjustment>(j, a);
}
void to_json(nlohmann::json& j, const PlbRecord& p) {
  viaText<PlbRecord, putPlb>(j, p);
}
void to_json(nlohmann::json& j, const ServiceLine& l) {
  viaText<ServiceLine, putLine>(j, l);
}
void to_json(nlohmann::json& j, const RemitClaim& c) {
  viaText<RemitClaim, putClaim>(j, c);
}
void to_json(nlohmann::json& j, const Payer& p) {
  viaText<Payer, putPayer>(j, p);
}
void to_json(nlohmann::json& j, const Payee& p) {
  viaText<Payee, putPayee>(j, p);
}
void to_json(nlohmann::json& j, const PaymentTotals& t) {
  viaText<PaymentTotals, putTotals>(j, t);
}
void to_json(nlohmann::json& j, const Payment& p) {
  viaText<Payment, putPayment>(j, p);
}
void to_json(nlohmann::json& j, const RemitFile& f) {
  viaText<RemitFile, putFile>(j, f);
}

}  // namespace quorvial::readers
