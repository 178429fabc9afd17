#pragma once
// What the payments and bank view shows of each ERA payment: the card's
// fields with every identifier through the Redactor, the provider-level
// adjustments with their reason labels, and the balancing journal entry.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::bank {

// The label of a PLB reason code ("WO" → "Overpayment recovery"), or empty
// for a code outside the table.
std::string_view plbReasonLabel(std::string_view code);

using TokenFn = std::function<std::string(privacy::TokenKind, std::string_view)>;

// Lines joined by LF: the bank line (BPR02), the claim payments line (ΣCLP04)
// and one line per provider-level adjustment, amounts as "$" and their
// absolute value. Trace and references come from `token`, so the entry
// holds tokens while masking is on. A payment that ties out has equal debits
// and credits.
std::string journalEntry(const readers::Payment& payment, const TokenFn& token);

// One payment card: {id, fileName, controlNumber, version, method,
// creditDebit, amount, netAmount, paymentDate, payerName, trace, payeeName,
// payeeId, payeeTin, claims, totals, plbs:[{reason, label, reference,
// fiscalPeriodDate, amount}], issues, journal (null without adjustments)}.
nlohmann::json paymentCardJson(const readers::Payment& payment, const TokenFn& token);

// The scoped payments in order (none without a scope).
std::vector<const readers::Payment*> scopedPayments(const privacy::WorkspaceScope* scope);

// [{fileName, message}]: the scoped files' own issues, file by file.
nlohmann::json fileNotesJson(const privacy::WorkspaceScope& scope);

// {payments: the cards of the scoped payments in order, fileNotes: [{fileName,
// message}] of the scoped files' own issues}.
nlohmann::json bankPaymentsJson(const privacy::WorkspaceScope& scope, privacy::Redactor& redactor);

}  // namespace quorvial::bank
