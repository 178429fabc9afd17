// Remittance records as the page reads them: optional fields that exist only
// in some cases are left out, fields that may be "none" are null.
#include <nlohmann/json.hpp>

#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::readers {
namespace {

template <typename T>
nlohmann::json orNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

void to_json(nlohmann::json& j, const Adjustment& a) {
  j = nlohmann::json{{"group", a.group}, {"carc", a.carc}, {"amount", a.amount}};
  if (a.quantity) j["quantity"] = *a.quantity;
  j["segmentIndex"] = a.segmentIndex;
}

void to_json(nlohmann::json& j, const PlbAdjustment& a) {
  j = nlohmann::json{{"reason", a.reason}, {"reference", a.reference}, {"amount", a.amount}};
}

void to_json(nlohmann::json& j, const PlbRecord& p) {
  j = nlohmann::json{{"providerId", p.providerId},
                     {"fiscalPeriodDate", p.fiscalPeriodDate},
                     {"adjustments", p.adjustments},
                     {"segmentIndex", p.segmentIndex}};
}

void to_json(nlohmann::json& j, const ServiceLine& l) {
  j = nlohmann::json{{"id", l.id},
                     {"qualifier", l.qualifier},
                     {"procedure", l.procedure},
                     {"modifiers", l.modifiers},
                     {"charge", l.charge},
                     {"paid", l.paid},
                     {"revenueCode", l.revenueCode},
                     {"units", l.units},
                     {"originalQualifier", l.originalQualifier},
                     {"originalProcedure", l.originalProcedure},
                     {"originalModifiers", l.originalModifiers},
                     {"originalUnits", l.originalUnits},
                     {"serviceDate", l.serviceDate},
                     {"serviceDateEnd", l.serviceDateEnd},
                     {"adjustments", l.adjustments},
                     {"allowed", orNull(l.allowed)},
                     {"remarks", l.remarks},
                     {"controlNumber", l.controlNumber},
                     {"renderingNpi", l.renderingNpi},
                     {"segmentStart", l.segmentStart},
                     {"segmentEnd", l.segmentEnd},
                     {"balanced", l.balanced},
                     {"balanceDiff", l.balanceDiff}};
}

void to_json(nlohmann::json& j, const RemitClaim& c) {
  j = nlohmann::json{{"id", c.id},
                     {"pcn", c.pcn},
                     {"status", c.status},
                     {"charge", c.charge},
                     {"paid", c.paid},
                     {"patientResponsibility", c.patientResponsibility},
                     {"filingIndicator", c.filingIndicator},
                     {"payerClaimControl", c.payerClaimControl},
                     {"facilityCode", c.facilityCode},
                     {"frequency", c.frequency},
                     {"drg", c.drg},
                     {"patient", c.patient},
                     {"insured", orNull(c.insured)},
                     {"correctedPatient", orNull(c.correctedPatient)},
                     {"renderingNpi", c.renderingNpi}};
  if (c.crossoverPayer) j["crossoverPayer"] = *c.crossoverPayer;
  j["statementFrom"] = c.statementFrom;
  j["statementTo"] = c.statementTo;
  j["receivedDate"] = c.receivedDate;
  j["adjustments"] = c.adjustments;
  j["serviceLines"] = c.serviceLines;
  j["remarks"] = c.remarks;
  j["coverageAmount"] = orNull(c.coverageAmount);
  j["interestAmount"] = orNull(c.interestAmount);
  j["segmentStart"] = c.segmentStart;
  j["segmentEnd"] = c.segmentEnd;
  j["balanced"] = c.balanced;
  j["balanceDiff"] = c.balanceDiff;
}

void to_json(nlohmann::json& j, const Payer& p) {
  j = nlohmann::json{
      {"name", p.name}, {"id", p.id}, {"idQualifier", p.idQualifier}, {"contact", p.contact}};
}

void to_json(nlohmann::json& j, const Payee& p) {
  j = nlohmann::json{{"name", p.name}, {"npi", p.npi}, {"tin", p.tin}, {"idQualifier", p.idQualifier}};
}

void to_json(nlohmann::json& j, const PaymentTotals& t) {
  j = nlohmann::json{{"sumClaimPaid", t.sumClaimPaid},
                     {"sumPlb", t.sumPlb},
                     {"expectedPayment", t.expectedPayment},
                     {"diff", t.diff},
                     {"balanced", t.balanced}};
}

void to_json(nlohmann::json& j, const Payment& p) {
  j = nlohmann::json{{"id", p.id},
                     {"fileId", p.fileId},
                     {"fileName", p.fileName},
                     {"transactionIndex", p.transactionIndex},
                     {"controlNumber", p.controlNumber},
                     {"version", p.version},
                     {"handlingCode", p.handlingCode},
                     {"amount", p.amount},
                     {"creditDebit", p.creditDebit},
                     {"method", p.method},
                     {"paymentDate", p.paymentDate},
                     {"traceNumber", p.traceNumber},
                     {"payerTin", p.payerTin},
                     {"productionDate", p.productionDate},
                     {"payer", p.payer},
                     {"payee", p.payee},
                     {"claims", p.claims},
                     {"plbs", p.plbs},
                     {"issues", p.issues},
                     {"totals", p.totals},
                     {"segmentStart", p.segmentStart},
                     {"segmentEnd", p.segmentEnd}};
}

void to_json(nlohmann::json& j, const RemitFile& f) {
  j = nlohmann::json{{"id", f.id},
                     {"name", f.name},
                     {"size", f.size},
                     {"kind", f.kind},
                     {"payments", f.payments},
                     {"issues", f.issues},
                     {"segments", f.segments},
                     {"delimiters", f.delimiters}};
}

}  // namespace quorvial::readers
