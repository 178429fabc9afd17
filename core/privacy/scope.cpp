/*
 * Narrows the loaded remittance and submission files to one workspace by comparing normalized tax
 * keys. filterByWorkspace first counts the entries without a key, then keeps everything or lets
 * keptEntries pick positions file by file. Its result holds file pointers and positions, so
 * removing or reordering payments or claims under a live scope would make it point at the wrong
 * ones. The functions after it read those positions back, as trimmed copies of the files or as
 * JSON ids.
 */
#include "core/privacy/scope.hpp"

#include "core/engine/json_read.hpp"

namespace quorvial::privacy {

using readers::Payment;
using readers::RemitFile;
using readers::SubmissionFile;
using readers::SubmittedClaim;

// The ranges are spelled out in ASCII, so the locale plays no part and each byte of a multi-byte
// character is dropped. Text with no letter or digit gives an empty key, which the callers below
// read as "no TIN".
std::string normalizeTin(std::string_view text) {
  std::string key;
  for (char c : text) {
    if (c >= 'a' && c <= 'z')
      key += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      key += c;
  }
  return key;
}

// The NPI stands in only when the TIN field is empty, and is then compared with the workspace's
// TIN key like any other: no TIN and NPI "123456789" matches workspace "12-3456789".
std::string paymentTinKey(const Payment& payment) {
  return normalizeTin(payment.payee.tin.empty() ? payment.payee.npi : payment.payee.tin);
}

std::string submissionTinKey(const SubmittedClaim& claim) {
  return normalizeTin(claim.billingTin.empty() ? claim.billingNpi : claim.billingTin);
}

namespace {

// Which entries of one file stay: all or none when the file is assigned to a
// workspace, else those whose key is the workspace's (or empty, when asked).
template <typename Entry, typename KeyOf>
std::vector<std::size_t> keptEntries(const std::string& fileId, const std::vector<Entry>& entries,
                                     const std::string& workspaceKey, const ScopeOptions& options,
                                     KeyOf keyOf) {
  std::vector<std::size_t> kept;
  // The assignment is per file, so one lookup serves all its entries.
  auto assigned = options.assignedFileWs.find(fileId);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool keep;
    // An assignment overrides the keys both ways: the active workspace keeps entries of other
    // TINs, and any other workspace loses even matching ones. includeUnknownTin has no say here.
    if (assigned != options.assignedFileWs.end()) {
      keep = assigned->second == options.activeWsId;
    } else {
      std::string key = keyOf(entries[i]);
      keep = key == workspaceKey || (key.empty() && options.includeUnknownTin);
    }
    if (keep) kept.push_back(i);
  }
  return kept;
}

// The positions 0 to count - 1; a file without entries gets an empty list.
std::vector<std::size_t> allPositions(std::size_t count) {
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  return all;
}

}  // namespace

WorkspaceScope filterByWorkspace(const std::vector<const RemitFile*>& remits,
                                 const std::vector<const SubmissionFile*>& subs,
                                 std::string_view tin, const ScopeOptions& options) {
  WorkspaceScope scope;
  // Counted over all files before any filtering, so these totals do not change with the TIN, the
  // assignments or includeUnknownTin.
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments)
      if (paymentTinKey(payment).empty()) ++scope.unknownTinPayments;
  for (const SubmissionFile* file : subs)
    for (const SubmittedClaim& claim : file->claims)
      if (submissionTinKey(claim).empty()) ++scope.unknownTinSubmissions;

  std::string workspaceKey = normalizeTin(tin);
  // Tested after normalizing, so a TIN of "--" also means no TIN. File assignments are not
  // consulted on this path.
  if (workspaceKey.empty()) {
    // No TIN: everything, files without payments or claims included.
    for (const RemitFile* file : remits)
      scope.remits.push_back({file, allPositions(file->payments.size())});
    for (const SubmissionFile* file : subs)
      scope.subs.push_back({file, allPositions(file->claims.size())});
    return scope;
  }
  for (const RemitFile* file : remits) {
    auto kept = keptEntries(file->id, file->payments, workspaceKey, options, paymentTinKey);
    // Must run before kept is moved from. A file with 3 payments and 1 kept adds 2; a file with
    // none kept leaves the scope, but its payments still count.
    scope.excludedRemitPayments += static_cast<long long>(file->payments.size() - kept.size());
    if (!kept.empty()) scope.remits.push_back({file, std::move(kept)});
  }
  for (const SubmissionFile* file : subs) {
    auto kept = keptEntries(file->id, file->claims, workspaceKey, options, submissionTinKey);
    scope.excludedSubmissions += static_cast<long long>(file->claims.size() - kept.size());
    if (!kept.empty()) scope.subs.push_back({file, std::move(kept)});
  }
  return scope;
}

std::vector<RemitFile> scopedRemitFiles(const WorkspaceScope& scope) {
  std::vector<RemitFile> files;
  for (const ScopedRemit& entry : scope.remits) {
    RemitFile copy;
    copy.id = entry.file->id;
    copy.name = entry.file->name;
    copy.size = entry.file->size;
    copy.kind = entry.file->kind;
    copy.issues = entry.file->issues;
    copy.delimiters = entry.file->delimiters;
    copy.delimiterChanges = entry.file->delimiterChanges;
    // Payments are copied whole, so the segment positions in their claims still refer to the
    // loaded file's segments, not to this copy.
    for (std::size_t i : entry.payments) copy.payments.push_back(entry.file->payments[i]);
    files.push_back(std::move(copy));
  }
  return files;
}

std::vector<SubmissionFile> scopedSubmissionFiles(const WorkspaceScope& scope) {
  std::vector<SubmissionFile> files;
  for (const ScopedSubmission& entry : scope.subs) {
    // Filled by position, so this depends on the member order of SubmissionFile; the empty braces
    // are the claims added below.
    SubmissionFile copy{entry.file->id, entry.file->name, entry.file->kind, {}, entry.file->issues};
    for (std::size_t i : entry.claims) copy.claims.push_back(entry.file->claims[i]);
    files.push_back(std::move(copy));
  }
  return files;
}

nlohmann::json scopeJson(const WorkspaceScope& scope) {
  // Made an array explicitly: a default json value is null, and an empty scope would otherwise
  // print null instead of [].
  nlohmann::json remits = nlohmann::json::array();
  for (const ScopedRemit& entry : scope.remits) {
    nlohmann::json ids = nlohmann::json::array();
    for (std::size_t i : entry.payments) ids.push_back(entry.file->payments[i].id);
    remits.push_back({{"fileId", entry.file->id}, {"paymentIds", ids}});
  }
  nlohmann::json subs = nlohmann::json::array();
  for (const ScopedSubmission& entry : scope.subs) {
    nlohmann::json ids = nlohmann::json::array();
    for (std::size_t i : entry.claims) ids.push_back(entry.file->claims[i].id);
    subs.push_back({{"fileId", entry.file->id}, {"claimIds", ids}});
  }
  return nlohmann::json{{"remits", remits},
                        {"subs", subs},
                        {"excludedRemitPayments", scope.excludedRemitPayments},
                        {"excludedSubmissions", scope.excludedSubmissions},
                        {"unknownTinPayments", scope.unknownTinPayments},
                        {"unknownTinSubmissions", scope.unknownTinSubmissions}};
}

ScopeOptions scopeOptionsFromJson(const nlohmann::json& j) {
  ScopeOptions options;
  options.includeUnknownTin = engine::boolField(j, "includeUnknownTin").value_or(false);
  options.activeWsId = engine::textField(j, "activeWsId");
  const nlohmann::json* assigned = engine::fieldOf(j, "assignedFileWs");
  // Values that are not strings are skipped: {"r1": 5} leaves r1 unassigned, so its payments are
  // judged by TIN.
  if (assigned != nullptr && assigned->is_object())
    for (auto it = assigned->begin(); it != assigned->end(); ++it)
      if (it.value().is_string()) options.assignedFileWs[it.key()] = it.value().get<std::string>();
  return options;
}

}  // namespace quorvial::privacy
