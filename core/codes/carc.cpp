// The fixed records that explain the reason codes: the CORE scenarios, the
// action categories with their labels and standard next steps, and the CAS
// group codes.
#include "core/codes/carc.hpp"

namespace quorvial::codes {

// Scans in table order and compares exactly, case included. The pointer leads into items_, so it
// lasts as long as this object; for the static tables below that is until the program ends.
const std::string* KeyedTexts::find(std::string_view key) const {
  for (const auto& item : items_)
    if (item.key == key) return &item.text;
  return nullptr;
}

const std::vector<CoreScenario>& coreScenarios() {
  static const std::vector<CoreScenario> scenarios = {
      {"S1", "CORE Scenario 1: Additional Info",
       "Missing or incomplete claim data, records, or attachments required to adjudicate."},
      {"S2", "CORE Scenario 2: Eligibility / Coverage",
       "Member coverage, benefit plan eligibility, or coordination-of-benefits mismatch."},
      {"S3", "CORE Scenario 3: Prior Auth / Referral",
       "Missing, expired, exceeded, or mismatched precertification, authorization, or referral."},
      {"S4", "CORE Scenario 4: Billed / Bundled Service",
       "Procedure, modifier, frequency, bundling, or medical-necessity edit on the billed line."},
  };
  return scenarios;
}

// Ids must match exactly, so s1 finds nothing. The caller gets null for an unknown id and must
// test for it.
const CoreScenario* coreScenario(std::string_view id) {
  for (const auto& scenario : coreScenarios())
    if (scenario.id == id) return &scenario;
  return nullptr;
}

const KeyedTexts& categoryLabels() {
  // The position of each row is its meaning for categoryLabel(), which indexes by enum value and
  // never looks at the key. A row moved here without the enum would give categories each other's
  // labels.
  static const KeyedTexts labels({
      {"patient", "Bill patient"},
      {"contractual", "Contractual — audit for underpayment"},
      {"rebill", "Fix & rebill"},
      {"appeal", "Appealable"},
      {"cob", "Other payer / COB"},
      {"eligibility", "Eligibility"},
      {"info", "Informational"},
  });
  return labels;
}

const KeyedTexts& categoryGuidance() {
  static const KeyedTexts guidance({
      {"patient", "Transfer the balance to patient responsibility and send a statement."},
      {"contractual",
       "Usually a contractual write-off. Compare the allowed amount to your contract or to this "
       "payer's historical allowed before writing it off."},
      {"rebill",
       "Correct the data on the claim and submit a corrected/replacement claim (frequency code 7). "
       "This normally does not require a formal appeal."},
      {"appeal",
       "Gather documentation (notes, authorization, policy citation) and file an "
       "appeal/reconsideration before the payer's deadline."},
      {"cob",
       "Verify coordination of benefits with the patient and bill the correct primary payer "
       "first."},
      {"eligibility",
       "Re-verify eligibility for the date of service; correct member info or locate active "
       "coverage."},
      {"info", "Informational — no action needed unless the amount is unexpected."},
  });
  return guidance;
}

// The tables list the categories in enum order.
const std::string& categoryLabel(CarcCategory category) {
  // For example, CarcCategory::cob has the value 4, and items()[4] is "Other payer / COB". The
  // index is not range-checked, so the table needs one row for each enumerator.
  return categoryLabels().items()[static_cast<std::size_t>(category)].text;
}

const std::string& categoryGuidance(CarcCategory category) {
  // The call without an argument picks the other overload, which returns the whole table; its rows
  // must keep enum order just as the labels do.
  return categoryGuidance().items()[static_cast<std::size_t>(category)].text;
}

const KeyedTexts& groupCodeTexts() {
  // Unlike the two category tables, this one is not indexed by an enum. Its order matters only
  // where the whole table is listed, as in the JSON object.
  static const KeyedTexts texts({
      {"CO", "Contractual Obligation — provider write-off, cannot bill patient"},
      {"PR", "Patient Responsibility — may bill the patient"},
      {"OA", "Other Adjustment — neither party specifically"},
      {"PI", "Payer Initiated reduction"},
      {"CR", "Correction / reversal of a prior claim"},
  });
  return texts;
}

}  // namespace quorvial::codes
