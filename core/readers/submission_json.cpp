#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {

void to_json(nlohmann::json& j, const SubmittedLine& line) {
  j = nlohmann::json{{"procedure", line.procedure},
                     {"modifiers", line.modifiers},
                     {"charge", line.charge},
                     {"units", line.units},
                     {"serviceDate", line.serviceDate},
                     {"controlNumber", line.controlNumber},
                     {"revenueCode", line.revenueCode}};
  if (line.tooth) j["tooth"] = *line.tooth;
}

void to_json(nlohmann::json& j, const SubmittedClaim& claim) {
  j = nlohmann::json{{"id", claim.id},
                     {"source", claim.source},
                     {"sourceFile", claim.sourceFile},
                     {"pcn", claim.pcn},
                     {"charge", claim.charge},
                     {"submittedDate", claim.submittedDate},
                     {"payerName", claim.payerName},
                     {"payerId", claim.payerId},
                     {"patient", claim.patient},
                     {"billingNpi", claim.billingNpi},
                     {"billingTin", claim.billingTin},
                     {"frequency", claim.frequency},
                     {"serviceDate", claim.serviceDate},
                     {"lines", claim.lines}};
  if (claim.billType) j["billType"] = *claim.billType;
  if (claim.gsControl) j["gsControl"] = *claim.gsControl;
  if (claim.stControl) j["stControl"] = *claim.stControl;
  if (claim.originalIcn) j["originalIcn"] = *claim.originalIcn;
}

void to_json(nlohmann::json& j, const SubmissionFile& file) {
  j = nlohmann::json{{"id", file.id},
                     {"name", file.name},
                     {"kind", file.kind},
                     {"claims", file.claims},
                     {"issues", file.issues}};
}

}  // namespace quorvial::readers
