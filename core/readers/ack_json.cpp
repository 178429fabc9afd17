#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"

namespace quorvial::readers {

void to_json(nlohmann::json& j, const AckPatient& patient) {
  j = nlohmann::json{{"last", patient.last}, {"first", patient.first}};
}

void to_json(nlohmann::json& j, const ClaimAck& claim) {
  j = nlohmann::json{{"id", claim.id},
                     {"fileName", claim.fileName},
                     {"pcn", claim.pcn},
                     {"payerName", claim.payerName},
                     {"payerId", claim.payerId},
                     {"providerNpi", claim.providerNpi},
                     {"providerTin", claim.providerTin},
                     {"patient", claim.patient},
                     {"category", claim.category},
                     {"statusCode", claim.statusCode},
                     {"entity", claim.entity},
                     {"level", claim.level},
                     {"statusDate", claim.statusDate},
                     {"charge", claim.charge ? nlohmann::json(*claim.charge) : nlohmann::json(nullptr)},
                     {"payerClaimNumber", claim.payerClaimNumber},
                     {"clearinghouseTrace", claim.clearinghouseTrace},
                     {"serviceDate", claim.serviceDate},
                     {"messages", claim.messages},
                     {"segmentIndex", claim.segmentIndex}};
}

void to_json(nlohmann::json& j, const BatchAck& batch) {
  j = nlohmann::json{{"id", batch.id},
                     {"fileName", batch.fileName},
                     {"gsControl", batch.gsControl},
                     {"stControl", batch.stControl},
                     {"transactionSet", batch.transactionSet},
                     {"result", batch.result},
                     {"rejected", batch.rejected},
                     {"ackDate", batch.ackDate},
                     {"errors", batch.errors}};
}

void to_json(nlohmann::json& j, const AckFile& file) {
  j = nlohmann::json{{"id", file.id},
                     {"name", file.name},
                     {"kind", file.kind},
                     {"claims", file.claims},
                     {"batches", file.batches},
                     {"issues", file.issues}};
}

}  // namespace quorvial::readers
