/*
 * Converts deposits and tie-out results to JSON and reads deposits back. A tie-out names deposits
 * by position, so the two builders look each position up in the deposit list and write the deposit
 * out in full. They therefore need the same list, in the same order, that matchDeposits was given.
 * Deposits become JSON through to_json, which the JSON library finds by argument type.
 */
#include "core/bank/json.hpp"

namespace quorvial::bank {
namespace {

// A missing name and a value of another kind both give the fallback. A number must be stored as an
// integer: 1250 is read, while 12.5 and "1250" give the fallback.
template <typename T>
T field(const nlohmann::json& j, const char* name, T fallback) {
  auto it = j.find(name);
  if (it == j.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->template get<std::string>() : fallback;
  } else {
    return it->is_number_integer() ? it->template get<T>() : fallback;
  }
}

}  // namespace

void to_json(nlohmann::json& j, const BankDeposit& d) {
  j = nlohmann::json{
      {"id", d.id},         {"source", d.source}, {"fileName", d.fileName},      {"date", d.date},
      {"amount", d.amount}, {"trace", d.trace},   {"description", d.description}};
}

void from_json(const nlohmann::json& j, BankDeposit& d) {
  // Cleared before the check, so a value that is not an object leaves a blank deposit instead of
  // what d held before.
  d = BankDeposit{};
  if (!j.is_object()) return;
  d.id = field(j, "id", std::string());
  d.source = field(j, "source", std::string());
  d.fileName = field(j, "fileName", std::string());
  d.date = field(j, "date", std::string());
  d.amount = field<Cents>(j, "amount", 0);
  d.trace = field(j, "trace", std::string());
  d.description = field(j, "description", std::string());
}

nlohmann::json depositMatchJson(const DepositMatch& m, const std::vector<BankDeposit>& deposits) {
  // "deposit" starts as null, so the key is there even for a payment that took no deposit.
  nlohmann::json entry{{"paymentId", m.paymentId},
                       {"deposit", nullptr},
                       {"status", m.status},
                       {"confidence", m.confidence},
                       {"diffCents", m.diffCents}};
  if (m.deposit) entry["deposit"] = deposits[*m.deposit];
  if (m.status == "multiple_candidates") {
    nlohmann::json candidates = nlohmann::json::array();
    for (std::size_t i : m.candidates) candidates.push_back(deposits[i]);
    entry["candidates"] = std::move(candidates);
  }
  return entry;
}

nlohmann::json tieOutJson(const DepositTieOut& t, const std::vector<BankDeposit>& deposits) {
  // Started as an empty object, so a tie-out without payments gives {} and not null.
  nlohmann::json matches = nlohmann::json::object();
  for (const DepositMatch& m : t.matches) matches[m.paymentId] = depositMatchJson(m, deposits);
  nlohmann::json unmatched = nlohmann::json::array();
  for (std::size_t i : t.unmatchedDeposits) unmatched.push_back(deposits[i]);
  return nlohmann::json{{"deposits", deposits},
                        {"matches", std::move(matches)},
                        {"unmatchedDeposits", std::move(unmatched)},
                        {"matchedCount", t.matchedCount},
                        {"lowConfidenceCount", t.lowConfidenceCount},
                        {"ambiguousCount", t.ambiguousCount},
                        {"missingDepositCount", t.missingDepositCount},
                        {"mismatchCount", t.mismatchCount},
                        {"duplicateDepositsCount", t.duplicateDepositsCount}};
}

}  // namespace quorvial::bank
