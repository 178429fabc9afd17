#pragma once
// The ERA payments as deposit entries for accounting: a deposit CSV (one row
// per payment) and an IIF file (one DEPOSIT transaction per payment). Both
// list every payment whether or not the bank shows it, and are never masked:
// they hold only payer names, dates, traces, methods and amounts.
#include <string>
#include <vector>

#include "core/bank/matching.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::bank {

struct IifAccounts {
  std::string bank = "Operating Bank";
  std::string income = "Insurance Payments";
  std::string providerAdjustments = "Provider Adjustments (PLB)";
};

// UTF-8 with a byte-order mark, CR LF after every line.
std::string buildDepositCsv(const std::vector<const readers::Payment*>& payments);
std::string buildDepositCsv(const std::vector<const readers::RemitFile*>& remits);
// Tab-separated, CR LF after every line, no byte-order mark.
std::string buildIif(const std::vector<const readers::Payment*>& payments,
                     const IifAccounts& accounts = {});
std::string buildIif(const std::vector<const readers::RemitFile*>& remits,
                     const IifAccounts& accounts = {});

}  // namespace quorvial::bank
