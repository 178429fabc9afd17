// The reason-code table. Each row gives code, title and action category;
// the group codes default to CO, and the action and CORE scenario are
// given only where a code has one.
#include <cstdint>
#include <vector>

#include "core/codes/carc.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::codes {

namespace {

// Short names for the enum class values, so that a row can say patient instead of
// CarcCategory::patient. They live in the unnamed namespace and are not visible to other source
// files. The category a row names selects its label and its standard next step through
// categoryLabel() and categoryGuidance().
constexpr CarcCategory patient = CarcCategory::patient;
// A new CarcEntry starts with this category as well, but row() requires a category argument and
// overwrites that default, so a contractual row has to say so.
constexpr CarcCategory contractual = CarcCategory::contractual;
// The choice between rebill and appeal shows most in rows without an action of their own. Row 6
// has none, so the guidance for rebill stands in, which asks for a corrected claim; row 38 is an
// appeal and falls back to gathering documentation before a deadline.
constexpr CarcCategory rebill = CarcCategory::rebill;
constexpr CarcCategory appeal = CarcCategory::appeal;
constexpr CarcCategory cob = CarcCategory::cob;
// The category cannot be worked out from the scenario. Rows 1, 22 and 27 all cite S2, yet they are
// patient, cob and eligibility, so each row states both.
constexpr CarcCategory eligibility = CarcCategory::eligibility;
// The enumerator info has to stay the last one, because the static_assert in the header measures
// the list of key texts against it. A category added after it would pass that check without having
// a key text.
constexpr CarcCategory info = CarcCategory::info;

// Rows use named constants for the group codes, so a misspelled name fails to compile, where a
// misspelled string would go unnoticed into the table. CO is also what row() fills in when a row
// lists no groups.
constexpr const char* CO = "CO";
// Listing groups replaces the CO default and does not add to it. {PR} gives PR alone, so a code
// used with both has to list both, as row 26 does with {PR, CO}.
constexpr const char* PR = "PR";
// The order inside the braces is kept in the entry and in its JSON array. Row 18 has {CO, OA} and
// row B13 has {OA, CO}, and the two come out differently.
constexpr const char* OA = "OA";
// Row 45 lists this one beside CO. The group CR has a text in groupCodeTexts(), but no row here
// lists it, and it has no constant.
constexpr const char* PI = "PI";

// These must spell the ids in coreScenarios() exactly, since coreScenario() compares the full
// text. Nothing ties the two lists together at build time: an id that differs would still be
// stored in the entry, and the lookup of its scenario would return null.
constexpr const char* S1 = "S1";
constexpr const char* S2 = "S2";
constexpr const char* S3 = "S3";
constexpr const char* S4 = "S4";

// Builds one entry from the arguments a row gives. The three optional ones are positional, so a
// row that skips one must still hold its place: {} for the groups and nullptr for the action. Row
// 6 passes {}, nullptr, S4 and becomes an entry with group CO, no action and scenario S4. Row 25
// stops after the category and gets group CO and neither of the others.
CarcEntry row(const char* code, const char* title, CarcCategory category,
              std::vector<std::string> groups = {}, const char* action = nullptr,
              const char* scenario = nullptr) {
  CarcEntry entry;
  // The text is copied into the entry, which then owns it. The code has to be written in upper
  // case: carcLookup() maps its argument to upper case before the search, so a code stored as b7
  // could never be found.
  entry.code = code;
  entry.title = title;
  entry.category = category;
  // An empty list means the row said nothing about groups, so no entry can be left with none, as
  // the header promises. Row 4 passes {} and gets one group, CO; row 45 passes {CO, PI} and keeps
  // both. The list was taken by value, so it can be moved into the entry instead of copied.
  entry.groups = groups.empty() ? std::vector<std::string>{CO} : std::move(groups);
  // The test is needed because a string must not be built from a null pointer. It also keeps "no
  // action" apart from an empty text: the optional stays unset, to_json leaves the key out, and a
  // reader can fall back to the guidance of the category.
  if (action != nullptr) entry.action = action;
  // Same rule as for the action. Row 45 has an action but no scenario and row 6 the reverse, so
  // the two are tested separately.
  if (scenario != nullptr) entry.coreScenario = scenario;
  return entry;
}

// One row per code, kept on one line each so the table reads like the list it is.
// clang-format off
std::vector<CarcEntry> buildTable() {
  // The order of the rows is the order in which the table is shown, and nothing sorts it later:
  // the numeric codes come first, then A, B, D and P. A new row goes where it should appear. Each
  // code should occur once, since a repeated one would be listed twice while carcLookup() returned
  // only the first. Rows marked legacy stay in the table, so a remittance citing an old code still
  // gets a title. The braces copy the entries into the vector, a cost paid once because
  // carcTable() keeps the result.
  return {
      row("1", "Deductible amount", patient, {PR}, "Bill the patient; confirm the deductible accumulator matches the payer portal.", S2),
      row("2", "Coinsurance amount", patient, {PR}, "Bill the patient the coinsurance percentage shown.", S2),
      row("3", "Copayment amount", patient, {PR}, "Collect the copay; check whether it was already collected at check-in.", S2),
      row("4", "Procedure code is inconsistent with the modifier used, or a required modifier is missing", rebill, {}, "Review modifier rules (e.g. 25, 59/X{EPSU}, GP/GN/GO, 95) and send a corrected claim.", S4),
      row("5", "Procedure code or bill type is inconsistent with the place of service", rebill, {}, "Verify POS (e.g. 02/10 telehealth, 11 office) and resubmit as a corrected claim.", S4),
      row("6", "Procedure or revenue code is inconsistent with the patient's age", rebill, {}, nullptr, S4),
      row("7", "Procedure or revenue code is inconsistent with the patient's gender", rebill, {}, nullptr, S4),
      row("8", "Procedure code is inconsistent with the provider type or specialty (taxonomy)", rebill, {}, "Check the rendering taxonomy and payer enrollment for this provider.", S4),
      row("9", "Diagnosis is inconsistent with the patient's age", rebill, {}, nullptr, S4),
      row("10", "Diagnosis is inconsistent with the patient's gender", rebill, {}, nullptr, S4),
      row("11", "Diagnosis is inconsistent with the procedure", rebill, {}, "Re-check ICD-10 linkage (pointer) and medical-necessity crosswalks; correct and resubmit or appeal with notes.", S4),
      row("12", "Diagnosis is inconsistent with the provider type", rebill, {}, nullptr, S4),
      row("13", "Date of death precedes the date of service", rebill, {}, nullptr, S1),
      row("14", "Date of birth follows the date of service", rebill, {}, nullptr, S1),
      row("15", "Authorization number is missing, invalid, or does not apply to the billed services or provider", rebill, {}, "Add the correct authorization number; if none was obtained, request a retro-authorization.", S3),
      row("16", "Claim lacks information or has submission/billing errors", rebill, {}, "Read the attached RARC (e.g. M76, N290, MA130) — it names the missing field. Correct it and resubmit; this is not an appeal.", S1),
      row("17", "Requested information was not provided or was insufficient (legacy)", rebill, {}, nullptr, S1),
      row("18", "Exact duplicate claim or service", info, {CO, OA}, "Confirm the original was paid. If this is actually a different service, resubmit with frequency code 7 or modifier 76/77/59.", S4),
      row("19", "Work-related injury or illness — liability of the workers' compensation carrier", cob, {}, nullptr, S2),
      row("20", "Injury or illness is covered by the liability carrier", cob, {}, nullptr, S2),
      row("21", "Injury or illness is the liability of the no-fault carrier", cob, {}, nullptr, S2),
      row("22", "May be covered by another payer per coordination of benefits", cob, {CO, OA}, "Update COB with the patient, bill the primary first, then resubmit with the primary EOB.", S2),
      row("23", "Impact of prior payer adjudication (payments and/or adjustments)", cob, {OA}, "Usually informational on secondary claims; verify the primary's allowed amount was applied correctly.", S2),
      row("24", "Charges covered under a capitation agreement or managed care plan", contractual, {}, nullptr, S2),
      row("25", "Stop-loss deductible has not been met", contractual),
      row("26", "Expenses incurred before coverage began", eligibility, {PR, CO}, nullptr, S2),
      row("27", "Services incurred after coverage terminated", eligibility, {PR, CO}, "Re-verify eligibility for the DOS; find the new plan and bill it, or bill the patient.", S2),
      row("28", "Coverage not in effect when the service was provided (legacy — see 26, 27)", eligibility, {PR, CO}, nullptr, S2),
      row("29", "Time limit for filing has expired", appeal, {}, "Appeal only with proof of timely filing (999/277CA acceptance reports, clearinghouse logs). Otherwise write off — you usually cannot bill the patient.", S4),
      row("30", "Patient has not met eligibility, spend-down, waiting, or residency requirements (legacy — see 177, 178, 179, 180)", eligibility, {PR}),
      row("31", "Patient cannot be identified as the payer's insured", eligibility, {}, "Check member ID, name spelling and DOB against the card; resubmit corrected.", S2),
      row("32", "Patient is not an eligible dependent per the payer's records", eligibility, {PR, CO}, nullptr, S2),
      row("33", "Insured has no dependent coverage", eligibility, {PR}, nullptr, S2),
      row("34", "Insured has no coverage for newborns", eligibility, {PR}, nullptr, S2),
      row("35", "Lifetime benefit maximum has been reached", patient, {PR}, nullptr, S2),
      row("36", "Balance does not exceed the copayment amount", patient, {PR}),
      row("37", "Balance does not exceed the deductible", patient, {PR}),
      row("38", "Services not provided or authorized by designated network or primary care providers", appeal, {}, nullptr, S3),
      row("39", "Services denied when authorization/precertification was requested", appeal, {}, nullptr, S3),
      row("40", "Charges do not meet the qualifications for emergent or urgent care", appeal, {}, nullptr, S4),
      row("41", "Discount agreed to in preferred provider contract (legacy — see 45)", contractual),
      row("42", "Charges exceed fee schedule or maximum allowable (legacy — see 45)", contractual),
      row("43", "Gramm-Rudman reduction (legacy)", contractual),
      row("44", "Prompt-pay discount", contractual),
      row("45", "Charge exceeds the fee schedule, maximum allowable, or contracted amount", contractual, {CO, PI}, "Normally a contractual write-off — but audit it: compare the allowed amount to your contract or to this payer's usual allowed for the same CPT. A zero-pay CO-45 on the whole line is almost always worth a call."),
      row("46", "Service is not covered (legacy — see 96)", appeal),
      row("47", "Diagnosis is not covered, missing, or invalid (legacy — see 16, 167)", appeal),
      row("48", "Procedure is not covered (legacy — see 96)", appeal),
      row("49", "Routine or preventive exam, or a screening done with one, is not covered", patient, {PR, CO}, nullptr, S4),
      row("50", "Non-covered: not deemed medically necessary by the payer", appeal, {CO, PR}, "Appeal with clinical notes and the applicable LCD/NCD or payer policy. Check whether an ABN/waiver was signed (PR vs CO).", S4),
      row("51", "Non-covered because of a pre-existing condition", appeal, {CO, PR}, nullptr, S2),
      row("52", "Referring, prescribing, or rendering provider not eligible for the service billed (legacy — see 183, 184, 185)", rebill),
      row("53", "Services by an immediate relative or household member are not covered", patient, {PR}),
      row("54", "Multiple physicians or assistants are not covered in this case", appeal, {}, nullptr, S4),
      row("55", "Procedure, treatment, or drug is considered experimental or investigational by the payer", appeal, {}, nullptr, S4),
      row("56", "Procedure or treatment has not been deemed proven effective by the payer", appeal, {}, nullptr, S4),
      row("57", "Information does not support this level, number, length, dosage, or supply of service (legacy — see 150, 151, 152, 153, 154)", appeal),
      row("58", "Treatment was rendered in an inappropriate or invalid place of service", rebill, {}, nullptr, S4),
      row("59", "Processed under multiple or concurrent procedure rules", contractual, {}, "Check that the multiple-procedure reduction ranks the highest-RVU code first; mis-ranking is a common underpayment.", S4),
      row("60", "Outpatient services within a set period before or after an inpatient stay are not covered", contractual, {}, nullptr, S4),
      row("61", "Reduced for failure to obtain a second surgical opinion", contractual),
      row("62", "Authorization absent or exceeded (legacy — see 197, 198)", appeal),
      row("63", "Correction to a prior claim", info),
      row("64", "Denial reversed per medical review", info),
      row("65", "Procedure code was incorrect; payment reflects the correct code (legacy)", rebill),
      row("66", "Blood deductible", patient, {PR}),
      row("67", "Lifetime reserve days (legacy)", patient, {PR}),
      row("68", "DRG weight adjustment", contractual),
      row("69", "Day outlier amount", info),
      row("70", "Cost outlier — adjustment for additional costs", info),
      row("71", "Primary payer amount (legacy — see 23)", cob),
      row("72", "Coinsurance day", patient, {PR}),
      row("73", "Administrative days", contractual),
      row("74", "Indirect medical education adjustment", info),
      row("75", "Direct medical education adjustment", info),
      row("76", "Disproportionate share adjustment", info),
      row("77", "Covered days", info),
      row("78", "Non-covered days or room charge adjustment", contractual),
      row("79", "Cost report days", info),
      row("80", "Outlier days", info),
      row("81", "Discharges", info),
      row("82", "Periodic interim payment (PIP) days", info),
      row("83", "Total visits", info),
      row("84", "Capital adjustment", info),
      row("85", "Patient interest adjustment", info),
      row("86", "Statutory adjustment", contractual),
      row("87", "Transfer amount", info),
      row("88", "Collection against a receivable created by a prior overpayment", info),
      row("89", "Professional fees removed from charges", contractual),
      row("90", "Ingredient cost adjustment", contractual),
      row("91", "Dispensing fee adjustment", contractual),
      row("92", "Claim paid in full (legacy)", info),
      row("93", "No claim-level adjustments (legacy)", info),
      row("94", "Processed in excess of charges", info),
      row("95", "Plan procedures were not followed", appeal, {}, nullptr, S3),
      row("96", "Non-covered charge(s)", appeal, {CO, PR}, "Look at the RARC for the reason. If PR, bill the patient; if CO, appeal only if the benefit should apply.", S2),
      row("97", "Payment is included in the allowance for another service already adjudicated (bundled)", appeal, {}, "Check NCCI edits. If the service was distinct, resubmit with modifier 59/XS/XU or 25 and supporting notes.", S4),
      row("98", "Hospital must file the Medicare claim for this inpatient non-physician service", cob),
      row("99", "Medicare secondary payer adjustment amount (legacy — see 23)", cob),
      row("100", "Payment made to the patient, insured, or responsible party", patient, {PR, OA}),
      row("101", "Predetermination — anticipated payment once services are completed or the claim is adjudicated", info),
      row("102", "Major medical adjustment", contractual),
      row("103", "Provider promotional discount (e.g. senior citizen discount)", contractual),
      row("104", "Managed care withholding", contractual),
      row("105", "Tax withholding", contractual),
      row("106", "Patient payment option or election not in effect", eligibility, {PR}),
      row("107", "Related or qualifying claim or service was not identified on this claim", rebill, {}, nullptr, S1),
      row("108", "Rent/purchase guidelines were not met", appeal, {}, nullptr, S4),
      row("109", "Not covered by this payer or contractor — send to the correct payer", cob, {}, "Find the correct payer/contractor (e.g. MA plan instead of traditional Medicare) and bill them.", S2),
      row("110", "Billing date precedes the service date", rebill, {}, nullptr, S1),
      row("111", "Not covered unless the provider accepts assignment", rebill),
      row("112", "Service not furnished directly to the patient and/or not documented", appeal, {}, nullptr, S4),
      row("113", "Service provided outside the United States or as a result of war", appeal),
      row("114", "Procedure or product not approved by the Food and Drug Administration", appeal, {}, nullptr, S4),
      row("115", "Procedure postponed, canceled, or delayed", info),
      row("116", "Advance indemnification notice signed by the patient did not meet requirements", contractual),
      row("117", "Transportation is covered only to the closest facility that can provide the necessary care", appeal),
      row("118", "ESRD network support adjustment", contractual),
      row("119", "Benefit maximum for this time period or occurrence has been reached", patient, {PR, CO}, "Verify visit counts (common for PT/OT/behavioral health). If the count is wrong, appeal with your visit log.", S2),
      row("120", "Patient is covered by a managed care plan (legacy — see 24)", cob),
      row("121", "Indemnification adjustment — compensation for outstanding member responsibility", info),
      row("122", "Psychiatric reduction", contractual),
      row("123", "Payer refund due to overpayment (legacy)", info),
      row("124", "Payer refund — not our patient (legacy)", info),
      row("125", "Submission or billing error(s)", rebill, {}, nullptr, S1),
      row("126", "Major medical deductible (legacy — see 1)", patient, {PR}),
      row("127", "Major medical coinsurance (legacy — see 2)", patient, {PR}),
      row("128", "Newborn's services are covered in the mother's allowance", contractual),
      row("129", "Prior processing information appears incorrect", rebill, {}, nullptr, S1),
      row("130", "Claim submission fee", contractual),
      row("131", "Claim-specific negotiated discount", contractual),
      row("132", "Prearranged demonstration project adjustment", contractual),
      row("133", "Claim or service is pending further review", info, {OA}, "No action yet. Track it; if no follow-up remittance arrives within 30–45 days, call."),
      row("134", "Technical fees removed from charges", contractual),
      row("135", "Interim bills cannot be processed", rebill, {}, nullptr, S1),
      row("136", "Prior payer's coverage rules were not followed", cob, {}, nullptr, S2),
      row("137", "Regulatory surcharges, assessments, allowances, or health-related taxes", contractual),
      row("138", "Appeal procedures not followed or appeal time limits not met", info),
      row("139", "Contracted funding agreement — subscriber is employed by the provider of services", contractual),
      row("140", "Patient/insured health ID number and name do not match", rebill, {}, nullptr, S2),
      row("141", "Claim spans eligible and ineligible periods of coverage (legacy — see 238, 239)", rebill),
      row("142", "Monthly Medicaid patient liability amount", patient, {PR}),
      row("143", "Portion of payment deferred", info),
      row("144", "Incentive adjustment", info),
      row("145", "Premium payment withholding", contractual),
      row("146", "Diagnosis was invalid for the date of service", rebill, {}, "Update to a valid ICD-10 code for the DOS (codes change every October 1) and resubmit.", S4),
      row("147", "Provider's contracted rate has expired or is not on file", appeal, {}, "Contact provider relations — the contract load is wrong, which can underpay every claim until fixed."),
      row("148", "Information from another provider was not provided or was insufficient", rebill, {}, nullptr, S1),
      row("149", "Lifetime benefit maximum reached for this service or benefit category", patient, {PR}, nullptr, S2),
      row("150", "Information submitted does not support this level of service", appeal, {}, "Appeal with documentation supporting the billed level (e.g. MDM or time for E/M).", S4),
      row("151", "Information submitted does not support this many services or this frequency", appeal, {}, "Appeal with notes showing necessity for the frequency/units billed.", S4),
      row("152", "Information submitted does not support this length of service", appeal, {}, nullptr, S4),
      row("153", "Information submitted does not support this dosage", appeal, {}, nullptr, S4),
      row("154", "Information submitted does not support this day's supply", appeal, {}, nullptr, S4),
      row("155", "Patient refused the service or procedure", info),
      row("156", "Flexible spending account payments (legacy — see 187)", patient, {PR}),
      row("157", "Service provided as a result of an act of war", appeal),
      row("158", "Service provided outside the United States", appeal),
      row("159", "Service provided as a result of terrorism", appeal),
      row("160", "Injury or illness resulted from an activity that is a benefit exclusion", appeal),
      row("161", "Provider performance bonus", info),
      row("162", "State-mandated requirement for property and casualty — see the claim payment remarks", info),
      row("163", "Attachment or documentation referenced on the claim was not received", rebill, {}, nullptr, S1),
      row("164", "Attachment or documentation referenced on the claim was not received in time", rebill, {}, nullptr, S1),
      row("165", "Referral absent or exceeded (legacy — see 287, 288)", appeal, {}, nullptr, S3),
      row("166", "Services submitted after this payer's responsibility for the plan ended", cob, {}, nullptr, S2),
      row("167", "Diagnosis is not covered", appeal, {CO, PR}, nullptr, S4),
      row("168", "Services were considered under the patient's medical plan; not available under this dental plan", cob),
      row("169", "Alternate benefit has been provided", contractual),
      row("170", "Not paid when performed or billed by this type of provider", appeal, {}, nullptr, S4),
      row("171", "Not paid when performed or billed by this type of provider in this type of facility", appeal, {}, nullptr, S4),
      row("172", "Payment adjusted when performed or billed by a provider of this specialty", appeal, {}, nullptr, S4),
      row("173", "Service or equipment was not prescribed by a physician", rebill, {}, nullptr, S1),
      row("174", "Service was not prescribed before delivery", appeal),
      row("175", "Prescription is incomplete", rebill, {}, nullptr, S1),
      row("176", "Prescription is not current", rebill, {}, nullptr, S1),
      row("177", "Patient has not met the required eligibility requirements", eligibility, {PR, CO}, nullptr, S2),
      row("178", "Patient has not met the required spend-down requirements", eligibility, {PR}, nullptr, S2),
      row("179", "Patient has not met the required waiting requirements", eligibility, {PR}, nullptr, S2),
      row("180", "Patient has not met the required residency requirements", eligibility, {PR}, nullptr, S2),
      row("181", "Procedure code was invalid on the date of service", rebill, {}, nullptr, S4),
      row("182", "Procedure modifier was invalid on the date of service", rebill, {}, nullptr, S4),
      row("183", "Referring provider is not eligible to refer the service billed", rebill, {}, nullptr, S1),
      row("184", "Prescribing or ordering provider is not eligible to prescribe or order the service billed", rebill, {}, nullptr, S1),
      row("185", "Rendering provider is not eligible to perform the service billed", rebill, {}, "Check credentialing/enrollment effective dates for the rendering provider with this payer.", S1),
      row("186", "Level of care change adjustment", appeal, {}, "Often signals a payer downcode (e.g. 99214 paid as 99213). Compare SVC06 (billed code) to SVC01 (paid code) and appeal with documentation supporting the original level.", S4),
      row("187", "Consumer spending account payments (FSA, HSA, HRA)", patient, {PR}),
      row("188", "Product or procedure is covered only when used according to FDA recommendations", appeal, {}, nullptr, S4),
      row("189", "Unlisted or \"not otherwise classified\" code billed when a specific code exists", rebill, {}, nullptr, S4),
      row("190", "Included in the allowance for a qualified skilled nursing facility (SNF) stay", contractual),
      row("191", "Not a work-related injury or illness — not the workers' compensation carrier's liability", cob),
      row("192", "Non-standard adjustment code from a paper remittance", info),
      row("193", "Original payment decision is being maintained after review", info, {}, "The payer upheld its decision. Consider the next appeal level or external review if the amount justifies it."),
      row("194", "Anesthesia performed by the operating physician, assistant surgeon, or attending physician", contractual),
      row("195", "Refund issued to an erroneous priority payer for this claim or service", cob),
      row("196", "Denied based on the prior payer's coverage determination", cob),
      row("197", "Precertification/authorization/notification absent", appeal, {}, "Request retro-authorization if the payer allows it, then appeal. Fix front-desk auth workflow.", S3),
      row("198", "Precertification/authorization exceeded", appeal, {}, "Request an authorization extension covering the extra visits/units and appeal.", S3),
      row("199", "Revenue code and procedure code do not match", rebill, {}, nullptr, S4),
      row("200", "Expenses incurred during a lapse in coverage", eligibility, {PR}, nullptr, S2),
      row("201", "Patient responsible through a set-aside arrangement or other agreement", patient, {PR}),
      row("202", "Non-covered personal comfort or convenience services", patient, {PR}),
      row("203", "Discontinued or reduced service", contractual),
      row("204", "Service, equipment, or drug is not covered under the patient's current benefit plan", patient, {PR, CO}, nullptr, S2),
      row("205", "Pharmacy discount card processing fee", contractual),
      row("206", "National Provider Identifier (NPI) missing", rebill, {}, nullptr, S1),
      row("207", "National Provider Identifier (NPI) in an invalid format", rebill, {}, nullptr, S1),
      row("208", "NPI not matched", rebill, {}, "Confirm the NPI is enrolled with this payer and matches the name/taxonomy on file.", S1),
      row("209", "Provider cannot collect this amount from the patient but may bill a subsequent payer; refund the patient if collected", cob),
      row("210", "Precertification/authorization was not received in a timely fashion", appeal, {}, nullptr, S3),
      row("211", "National Drug Codes (NDC) not eligible for rebate are not covered", appeal),
      row("212", "Administrative surcharges are not covered", contractual),
      row("213", "Non-compliance with physician self-referral prohibition law or payer policy", appeal),
      row("214", "Workers' compensation claim adjudicated as non-compensable; payer not liable", cob),
      row("215", "Based on subrogation of a third-party settlement", cob),
      row("216", "Based on the findings of a review organization", appeal),
      row("217", "Based on payer reasonable and customary fees; no legislated maximum allowable (legacy — see P5)", contractual),
      row("218", "Based on entitlement to benefits (legacy — see P6)", eligibility),
      row("219", "Based on extent of injury", appeal),
      row("220", "Applicable fee schedule or fee database does not contain the billed code", appeal),
      row("221", "Claim is under investigation", info),
      row("222", "Exceeds the contracted maximum hours, days, or units for this provider in this period", appeal, {}, nullptr, S4),
      row("223", "Adjustment mandated by federal, state, or local law not covered by another code", contractual),
      row("224", "Patient identity compromised by identity theft; identity verification required", eligibility, {}, nullptr, S2),
      row("225", "Penalty or interest payment by payer", info, {CO, OA}, "Informational. Interest is revenue — make sure it is posted, not lost in an adjustment."),
      row("226", "Information requested from the provider was not provided, late, or incomplete", rebill, {}, "Send the requested records; many payers reopen the claim without a formal appeal.", S1),
      row("227", "Information requested from the patient was not provided or was incomplete", patient, {PR, CO}, "Ask the patient to complete the payer's questionnaire (often COB or accident info), then request reprocessing.", S1),
      row("228", "Denied because requested information was not supplied to a previous payer for its adjudication", rebill, {}, nullptr, S1),
      row("229", "Partial charge not considered by Medicare because the initial claim's bill type was 12X", contractual),
      row("230", "No available or correlating CPT/HCPCS code describes this service", rebill),
      row("231", "Mutually exclusive procedures cannot be done on the same day or in the same setting", appeal, {}, nullptr, S4),
      row("232", "Institutional transfer amount", contractual),
      row("233", "Charges related to a hospital-acquired condition or preventable medical error", contractual),
      row("234", "This procedure is not paid separately", appeal, {}, "Check NCCI/payer bundling. Appeal or use an appropriate modifier only if the service was truly distinct.", S4),
      row("235", "Sales tax", contractual),
      row("236", "Procedure/modifier combination is not compatible with another procedure on the same day (NCCI)", appeal, {}, "Review NCCI PTP edits; append 59/X-modifier only when documentation supports a separate service.", S4),
      row("237", "Legislated or regulatory penalty", contractual),
      row("238", "Claim spans eligible and ineligible coverage periods; this is the reduction for the ineligible period", rebill, {}, nullptr, S2),
      row("239", "Claim spans eligible and ineligible coverage periods — rebill as separate claims", rebill, {}, nullptr, S2),
      row("240", "Diagnosis is inconsistent with the patient's birth weight", rebill),
      row("241", "Low income subsidy (LIS) copayment amount", patient, {PR}),
      row("242", "Services not provided by network or primary care providers", appeal, {CO, PR}, nullptr, S2),
      row("243", "Services not authorized by network or primary care providers", appeal, {}, nullptr, S3),
      row("244", "Payment reduced to zero due to litigation; more information will follow when it concludes", info),
      row("245", "Provider performance program withhold", contractual),
      row("246", "Non-payable code reported for required reporting only", info),
      row("247", "Deductible for a professional service rendered in an institutional setting and billed on an institutional claim", patient, {PR}),
      row("248", "Coinsurance for a professional service rendered in an institutional setting and billed on an institutional claim", patient, {PR}),
      row("249", "Claim identified as a readmission", appeal),
      row("250", "Attachment or documentation received was the wrong one", rebill, {}, nullptr, S1),
      row("251", "Attachment or documentation received was incomplete or deficient", rebill, {}, nullptr, S1),
      row("252", "An attachment or other documentation is required", rebill, {}, "Submit the requested documentation (via the payer portal or PWK) referencing the original claim number.", S1),
      row("253", "Sequestration — reduction in federal payment", contractual, {}, "Medicare 2% sequestration. Expected; do not appeal. Exclude it when measuring underpayments."),
      row("254", "Dental plan received the claim but benefits are not available — submit to the medical plan", cob, {}, nullptr, S2),
      row("255", "Related property and casualty claim is pending due to litigation", info),
      row("256", "Service not payable under the managed care contract", contractual),
      row("257", "Claim disposition undetermined during the premium payment grace period (Health Insurance Exchange)", info, {OA}, nullptr, S2),
      row("258", "Not covered while the patient is in custody or incarcerated", eligibility, {PR, CO}),
      row("259", "Additional payment for dental or vision service utilization", info),
      row("260", "Processed under the Medicaid ACA enhanced fee schedule", info),
      row("261", "Procedure or service is inconsistent with the patient's history", appeal, {}, nullptr, S4),
      row("262", "Adjustment for delivery cost", contractual),
      row("263", "Adjustment for shipping cost", contractual),
      row("264", "Adjustment for postage cost", contractual),
      row("265", "Adjustment for administrative cost", contractual),
      row("266", "Adjustment for compound preparation cost", contractual),
      row("267", "Claim or service spans multiple months — rebill separately", rebill, {}, nullptr, S1),
      row("268", "Claim spans two calendar years — resubmit one claim per calendar year", rebill, {}, nullptr, S1),
      row("269", "Anesthesia not covered for this service or procedure", appeal),
      row("270", "Medical plan received the claim but benefits are not available — submit to the dental plan", cob, {}, nullptr, S2),
      row("271", "Prior contractual reductions tied to a current periodic payment under a payment schedule", contractual),
      row("272", "Coverage or program guidelines were not met", appeal, {}, nullptr, S4),
      row("273", "Coverage or program guidelines were exceeded", appeal, {}, nullptr, S4),
      row("274", "Fee or service not payable under the patient's care coordination arrangement", contractual),
      row("275", "Prior payer's patient responsibility (deductible, coinsurance, copay) not covered", patient, {PR, OA}),
      row("276", "Services denied by the prior payer are not covered by this payer", cob),
      row("277", "Claim disposition undetermined during the premium payment grace period (SHOP Exchange)", info, {OA}, nullptr, S2),
      row("278", "Performance program proficiency requirements not met", contractual),
      row("279", "Services not provided by preferred network providers", appeal, {CO, PR}),
      row("280", "Medical plan received the claim but benefits are not available — submit to the pharmacy plan", cob, {}, nullptr, S2),
      row("281", "Deductible waived per contractual agreement", contractual),
      row("282", "Procedure or revenue code is inconsistent with the type of bill", rebill, {}, nullptr, S4),
      row("283", "Attending provider is not eligible to provide direction of care", rebill),
      row("284", "Authorization number may be valid but does not apply to the billed services", rebill, {}, nullptr, S3),
      row("285", "Appeal procedures not followed", info),
      row("286", "Appeal time limits not met", info),
      row("287", "Referral exceeded", appeal, {}, nullptr, S3),
      row("288", "Referral absent", rebill, {}, nullptr, S3),
      row("289", "Services considered under both the dental and medical plans; benefits not available", appeal),
      row("290", "Dental plan received the claim; benefits not available — forwarded to the medical plan", cob),
      row("291", "Medical plan received the claim; benefits not available — forwarded to the dental plan", cob),
      row("292", "Medical plan received the claim; benefits not available — forwarded to the pharmacy plan", cob),
      row("293", "Payment made to the employer", info),
      row("294", "Payment made to the attorney", info),
      row("295", "Pharmacy direct/indirect remuneration (DIR)", contractual),
      row("296", "Authorization number may be valid but does not apply to this provider", rebill, {}, nullptr, S3),
      row("297", "Medical plan received the claim but benefits are not available — submit to the vision plan", cob),
      row("298", "Medical plan received the claim; benefits not available — forwarded to the vision plan", cob),
      row("299", "Billing provider is not eligible to receive payment for the service billed", rebill, {}, nullptr, S1),
      row("300", "Medical plan received the claim; benefits not available — forwarded to the behavioral health plan", cob, {}, nullptr, S2),
      row("301", "Medical plan received the claim but benefits are not available — submit to the behavioral health plan", cob, {}, nullptr, S2),
      row("302", "Precertification/authorization/notification time limit has expired", appeal, {}, nullptr, S3),
      row("303", "Prior payer's patient responsibility not covered for Qualified Medicare Beneficiaries (QMB)", patient, {PR}),
      row("304", "Medical plan received the claim but benefits are not available — submit to the hearing plan", patient, {PR}),
      row("305", "Medical plan received the claim; benefits not available — forwarded to the hearing plan", patient, {PR}),
      row("A0", "Patient refund amount", info),
      row("A1", "Claim/service denied — see the remark code", appeal, {}, "A1 never stands alone; the RARC carries the actual reason."),
      row("A5", "Medicare claim PPS capital cost outlier amount", info),
      row("A6", "Prior hospitalization or 30-day transfer requirement not met", appeal),
      row("A7", "Presumptive payment adjustment", info),
      row("A8", "Ungroupable DRG", rebill),
      row("B1", "Non-covered visits", appeal),
      row("B4", "Late filing penalty", contractual),
      row("B5", "Coverage or program guidelines were not met or were exceeded (legacy — see 272, 273)", appeal),
      row("B7", "Provider was not certified/eligible to be paid for this service on this date", rebill, {}, "Check enrollment effective dates; if enrollment was retroactive, request reprocessing.", S1),
      row("B8", "Alternative services were available and should have been used", appeal),
      row("B9", "Patient is enrolled in hospice", cob, {}, nullptr, S2),
      row("B10", "Allowance reduced because a component of the basic procedure or test was paid separately", contractual),
      row("B11", "Claim transferred to the proper payer or processor; not covered by this payer", info),
      row("B12", "Services not documented in the patient's medical records", appeal, {}, nullptr, S4),
      row("B13", "Previously paid — payment may have been provided in a prior remittance", info, {OA, CO}, "Search earlier ERAs for the same PCN; if the prior payment cannot be found, call with the ICN."),
      row("B14", "Only one visit or consultation per physician per day is covered", appeal, {}, nullptr, S4),
      row("B15", "Qualifying service or procedure has not been received or adjudicated", appeal, {}, nullptr, S4),
      row("B16", "'New patient' qualifications were not met", rebill, {}, "Rebill with the established-patient code if the patient was seen by the same group/specialty within 3 years.", S4),
      row("B17", "Service not prescribed by a physician, not prescribed before delivery, or prescription incomplete or not current", appeal),
      row("B18", "Procedure code and modifier were invalid on the date of service (legacy — see 181, 182)", rebill),
      row("B20", "Procedure or service was partly or fully furnished by another provider", appeal),
      row("B22", "Payment adjusted based on the diagnosis", appeal),
      row("B23", "Procedure not authorized under the lab's CLIA certification or proficiency test", rebill),
      row("D16", "Claim lacks prior payer payment information", rebill, {}, nullptr, S2),
      row("D17", "Claim or service has invalid non-covered days", rebill),
      row("D18", "Claim or service is missing diagnosis information", rebill, {}, nullptr, S1),
      row("D19", "Claim or service lacks physician, operative, or other supporting documentation", rebill, {}, nullptr, S1),
      row("D20", "Claim or service is missing service or product information", rebill, {}, nullptr, S1),
      row("D21", "Diagnosis is missing or invalid", rebill, {}, nullptr, S1),
      row("D22", "Reimbursement adjusted for reasons given in separate correspondence", info),
      row("D23", "Dual-eligible Medicare/Medicaid adjustment", cob),
      row("P1", "State-mandated requirement for Property and Casualty — see claim payment remarks", info),
      row("P2", "Not a work-related injury or illness — not the workers' compensation carrier's liability (property & casualty claim)", cob),
      row("P3", "Workers' compensation case settled; patient responsible through a set-aside arrangement", patient, {PR}),
      row("P4", "Workers' compensation claim adjudicated as non-compensable; this property & casualty payer is not liable", cob),
      row("P5", "Based on payer reasonable and customary fees; no legislated maximum allowable", contractual),
      row("P6", "Based on entitlement to benefits", eligibility),
      row("P7", "Jurisdiction fee schedule does not contain the billed code — resubmit with a code it lists", appeal),
      row("P8", "Property & casualty claim is under investigation", info),
      row("P9", "No available or correlating CPT/HCPCS code describes this service (property & casualty claim)", rebill),
      row("P10", "Payment reduced to zero due to litigation", info),
      row("P11", "Disposition of the related property & casualty injury claim is pending due to litigation", info),
      row("P12", "Workers' compensation jurisdictional fee schedule adjustment", contractual),
      row("P13", "Reduced or denied under workers' compensation jurisdictional rules or payment policy", appeal),
      row("P14", "Benefit included in the allowance for another service performed the same day", appeal),
      row("P15", "Workers' compensation medical treatment guideline adjustment", appeal),
      row("P16", "Provider not authorized or certified to treat injured workers in this jurisdiction", appeal),
      row("P17", "Referral not authorized by the attending physician as regulation requires", appeal),
      row("P18", "Procedure not in the jurisdiction fee schedule; allowance made for a comparable service", appeal),
      row("P19", "Procedure has a relative value of zero in the jurisdiction fee schedule; no payment due", contractual),
      row("P20", "Service not paid under the jurisdiction's outpatient facility fee schedule", appeal),
      row("P21", "Denied under medical payments coverage (MPC) or personal injury protection (PIP) rules", cob),
      row("P22", "Adjusted under medical payments coverage (MPC) or personal injury protection (PIP) rules", cob),
      row("P23", "Medical payments coverage (MPC) or PIP jurisdictional fee schedule adjustment", contractual),
      row("P24", "Payment adjusted based on a preferred provider organization (PPO) agreement", contractual),
      row("P25", "Payment adjusted based on a medical provider network (MPN)", contractual),
      row("P26", "Payment adjusted based on a voluntary provider network (VPN)", contractual),
      row("P27", "Denied under liability coverage jurisdictional rules or payment policy", appeal),
      row("P28", "Adjusted under liability coverage jurisdictional rules or payment policy", appeal),
      row("P29", "Liability coverage jurisdictional fee schedule adjustment", contractual),
      row("P30", "Exacerbation denied — supporting documentation was not complete", cob),
      row("P31", "Exacerbation denied — treatment exceeds the time allowed", cob),
      row("P32", "Payment adjusted per Property & Casualty fee schedule or state rule", contractual),
  };
}
// clang-format on

}  // namespace

// The first call builds the table and every later call returns a reference to the same vector.
// Callers may keep pointers to its entries for the life of the program; the CodeIndex below does
// so.
const std::vector<CarcEntry>& carcTable() {
  // A local static is initialised on first use, and by one thread only if several arrive together.
  // Being const, the vector cannot grow, so its entries never move and the addresses stored in the
  // index stay valid.
  static const std::vector<CarcEntry> table = buildTable();
  return table;
}

namespace {

// Codes are a few ASCII characters: up to seven of them pack with their
// length into one integer, so a lookup hashes a number instead of making a
// string. Any other code (none in the table today) is found by a scan.
constexpr std::size_t packedChars = 7;

// Gives each code of up to seven bytes a number of its own, with the length above the characters.
// For "45" the key starts as 2, becomes 0x0234 after the '4' and 0x023435 after the '5'; "A1"
// gives 0x024131 in the same way. Equal keys therefore mean equal codes, and find() needs no
// string comparison afterwards. Callers must keep to the limit: seven characters and the length
// fill the eight bytes exactly, and with an eighth character the length would be shifted out.
std::uint64_t packCode(std::string_view code) {
  // Starting from the length keeps codes apart that differ only in leading zero bytes, which would
  // otherwise add nothing to the number. It also means that a code that is not empty never has the
  // key 0.
  std::uint64_t key = code.size();
  // The cast matters where char is signed. A byte of 0x80 or more would be widened as a negative
  // number, and its high one bits would overwrite the length and the characters already packed.
  for (char c : code) key = (key << 8) | static_cast<unsigned char>(c);
  return key;
}

// A hash table with open addressing, filled once in the constructor and only read afterwards. A
// code is packed into a number, the number gives a first slot, and a search walks on from there
// until it meets the key or an empty slot. Codes that do not pack go to a plain list instead, and
// the length test that sends them there is the same in the constructor and in find(). The index
// holds pointers to the entries of carcTable() and owns none of them, so that table has to outlive
// it.
class CodeIndex {
 public:
  // Calling carcTable() here completes the table before the index. Local statics are destroyed in
  // the reverse order of completion, so the index also goes first at program exit and its pointers
  // never outlast the entries.
  CodeIndex() {
    for (const auto& entry : carcTable()) {
      // Searching the half-built index is fine, because both members are initialised before the
      // constructor body runs and find() sees just the entries added so far. A later row with the
      // same code stays in carcTable() but cannot be reached by lookup.
      if (find(entry.code) != nullptr) continue;  // the first of a code wins
      // An empty code is kept out of the slots as well, so that find() can send both odd cases
      // down one path.
      if (entry.code.empty() || entry.code.size() > packedChars) {
        others_.push_back(&entry);
        continue;
      }
      // On a collision the entry moves to the next free slot, and the mask wraps 2047 round to 0.
      // The loop ends only because free slots remain: 369 rows leave most of the 2048 empty. If
      // the table ever filled them all, it would run forever.
      std::size_t i = slotOf(packCode(entry.code));
      while (slots_[i].entry != nullptr) i = (i + 1) & mask;
      // The key is stored beside the pointer so that a search can compare numbers within the slot
      // and reach for the entry only on a match.
      slots_[i] = {packCode(entry.code), &entry};
    }
  }

  // Expects the code in the form the table uses; the mapping to upper case is done by
  // carcLookup(). It allocates nothing, and the pointer it returns leads into carcTable(), not to
  // anything tied to the argument.
  const CarcEntry* find(std::string_view code) const {
    // This must stay the same test as in the constructor. If the two differed, a code could be
    // stored in one place and searched for in the other. It also keeps packCode() within the
    // length it can hold.
    if (code.empty() || code.size() > packedChars) {
      // Comparing full texts is affordable here, as the list holds only codes that are empty or
      // longer than seven characters. With none of those in the table, the loop does nothing and
      // the answer is null.
      for (const CarcEntry* entry : others_)
        if (entry->code == code) return entry;
      return nullptr;
    }
    const std::uint64_t key = packCode(code);
    // Follows the same path as the insertion. Nothing is ever removed, so the first empty slot
    // proves that the key is absent: had it been added, it would have taken that slot or an
    // earlier one. Emptiness is judged by the pointer, not by the key. Like the insertion loop,
    // this one relies on at least one slot being free, or an unknown code would circle without
    // end.
    for (std::size_t i = slotOf(key); slots_[i].entry != nullptr; i = (i + 1) & mask)
      if (slots_[i].key == key) return slots_[i].entry;
    return nullptr;
  }

 private:
  // Eleven bits give 2048 slots, more than five for each of the 369 rows, so runs of occupied
  // slots stay short. Raising the number keeps everything consistent, as the mask, the shift and
  // the size of the vector all derive from it.
  static constexpr unsigned slotBits = 11;  // well over twice the table's rows
  // With 11 bits this is 2047, eleven ones in binary. An AND with it wraps an index only because
  // the number of slots is a power of two.
  static constexpr std::size_t mask = (std::size_t{1} << slotBits) - 1;
  static std::size_t slotOf(std::uint64_t key) {
    // The product wraps modulo 2 to the 64, which unsigned arithmetic defines, and the shift by 53
    // keeps its top eleven bits, so the result is always a valid index from 0 to 2047. The top
    // bits are used because every byte of the key can influence them, while the low bits depend
    // only on the last characters. For "45" the key is 144437 and the search starts at slot 1997;
    // "A1", with key 147761, starts at slot 655.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
  }
  struct Slot {
    // Means something only when entry is set. An unused slot also has a key of 0, so the key alone
    // is no sign of whether the slot is taken.
    std::uint64_t key = 0;
    const CarcEntry* entry = nullptr;
  };
  // One more than the mask, so that each index from slotOf() and each wrapped step lands inside
  // the vector. All slots start with a null entry, which is what the probing loops take as free.
  // The size never changes after this.
  std::vector<Slot> slots_ = std::vector<Slot>(mask + 1);
  // Entries whose code is empty or too long to pack, in table order. The constructor skips repeats
  // here too, so the first of a code wins in this list as it does in the slots.
  std::vector<const CarcEntry*> others_;
};

}  // namespace

// Returns a pointer into the static table or null, so the caller may keep it but must test it
// first. Input of any length is accepted: an empty code passes the loop below untouched, goes to
// the list of unpackable codes and gives null. "CO-45" contains no lower-case letter, is packed as
// five characters and matches no key, since the group in front is not stripped.
const CarcEntry* carcLookup(std::string_view code) {
  // Built on the first lookup, which also builds the table if nothing has asked for it yet. The
  // language lets only one thread run the constructor, and afterwards the index is const, so
  // lookups only read it.
  static const CodeIndex index;
  // Codes arrive upper case almost always; only the others are mapped.
  bool upper = true;
  // Digits, punctuation and capitals leave the flag set, so "45" and "B13" take the direct path. A
  // byte of 0x80 or more clears it, because this loop can judge only ASCII letters. The cast is
  // needed where char is signed, as such a byte would otherwise be negative and pass as less than
  // 0x80.
  for (char c : code)
    upper = upper && !(c >= 'a' && c <= 'z') && static_cast<unsigned char>(c) < 0x80;
  // The view is searched as it came, so the usual lookup creates no string.
  if (upper) return index.find(code);
  // For "a1" this searches for "A1". The mapped text need only last until find() returns, because
  // the result points into the table and not into that text. Its length is judged afresh inside
  // find(), so it does not matter here whether the mapping changed the number of bytes.
  return index.find(text::toUpper(code));
}

}  // namespace quorvial::codes
