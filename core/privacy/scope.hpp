#pragma once
// Workspace scoping: of everything loaded, only the payments and submitted
// claims of the active workspace's TIN. A scope refers to the loaded files
// (which outlive it) and lists what it keeps of each, so nothing is copied.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::privacy {

struct ScopedRemit {
  const readers::RemitFile* file = nullptr;
  std::vector<std::size_t> payments;  // positions in file->payments, in order

  bool operator==(const ScopedRemit&) const = default;
};

struct ScopedSubmission {
  const readers::SubmissionFile* file = nullptr;
  std::vector<std::size_t> claims;  // positions in file->claims, in order

  bool operator==(const ScopedSubmission&) const = default;
};

struct WorkspaceScope {
  std::vector<ScopedRemit> remits;
  std::vector<ScopedSubmission> subs;
  long long excludedRemitPayments = 0;
  long long excludedSubmissions = 0;
  long long unknownTinPayments = 0;
  long long unknownTinSubmissions = 0;
};

struct ScopeOptions {
  bool includeUnknownTin = false;
  std::map<std::string, std::string> assignedFileWs;  // file id → workspace id
  std::string activeWsId;
};

// ASCII letters and digits, upper-cased: "12-3456789" → "123456789".
std::string normalizeTin(std::string_view text);
std::string paymentTinKey(const readers::Payment& payment);
std::string submissionTinKey(const readers::SubmittedClaim& claim);

WorkspaceScope filterByWorkspace(const std::vector<const readers::RemitFile*>& remits,
                                 const std::vector<const readers::SubmissionFile*>& subs,
                                 std::string_view tin, const ScopeOptions& options = {});

// Copies of the scoped files holding only their kept payments or claims (the
// segment lists stay behind: raw text is always read from the loaded file).
std::vector<readers::RemitFile> scopedRemitFiles(const WorkspaceScope& scope);
std::vector<readers::SubmissionFile> scopedSubmissionFiles(const WorkspaceScope& scope);

// {remits:[{fileId, paymentIds}], subs:[{fileId, claimIds}], and the counts}.
nlohmann::json scopeJson(const WorkspaceScope& scope);
ScopeOptions scopeOptionsFromJson(const nlohmann::json& j);

}  // namespace quorvial::privacy
