#pragma once
// What the page's core keeps between calls: the loaded files (registered
// once, used by handle), the scopes made of them, and the one Redactor every
// view and writer shares. Handles are never reused, so a stale one is
// refused instead of reaching another file.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"
#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::resident {

class ResidentStore {
 public:
  int addRemit(readers::RemitFile file);
  int addSubmission(readers::SubmissionFile file);
  int addAck(readers::AckFile file);
  // Forgets a file; scopes made earlier keep their own reference to it.
  void removeFile(int handle);
  // Forgets every file, scope, the analysis and the Redactor. Handles are
  // still never reused.
  void clear();

  const readers::RemitFile& remit(int handle) const;
  const readers::SubmissionFile& submission(int handle) const;
  const readers::AckFile& ack(int handle) const;

  int makeScope(const std::vector<int>& remitHandles, const std::vector<int>& subHandles,
                const std::string& tin, const privacy::ScopeOptions& options);
  const privacy::WorkspaceScope& scope(int handle) const;
  void releaseScope(int handle);
  // The scoped file at `position` of the scope's remittances.
  const privacy::ScopedRemit& scopedRemit(int scopeHandle, std::size_t position) const;

  // Analyses a scope's payments and claims with these acknowledgement
  // files, and keeps the result for the writers until the next analysis.
  // Analysing the same scope again (a settings change) reuses its matched
  // claims and built lines.
  const engine::AnalysisResult& analyzeScope(int scopeHandle, engine::AnalysisOptions options,
                                             const std::vector<int>& ackHandles);
  // The last analysis; throws when there has been none.
  const engine::AnalysisResult& lastAnalysis() const;

  // Replaces the shared Redactor; the previous handle stops working.
  int newRedactor(bool enabled);
  privacy::Redactor& redactor(int handle);

 private:
  struct Scope {
    privacy::WorkspaceScope scope;
    std::vector<std::shared_ptr<const readers::RemitFile>> remits;
    std::vector<std::shared_ptr<const readers::SubmissionFile>> subs;
  };
  int next_ = 1;
  std::map<int, std::shared_ptr<const readers::RemitFile>> remits_;
  std::map<int, std::shared_ptr<const readers::SubmissionFile>> subs_;
  std::map<int, std::shared_ptr<const readers::AckFile>> acks_;
  // The analyses of one scope. It keeps its own copy of the scope, whose
  // files it holds, so that releasing the scope or forgetting a file cannot
  // pull them from under it.
  struct Session {
    int scopeHandle = 0;
    Scope scope;
    std::unique_ptr<engine::AnalysisSession> analyses;
  };
  Session session_;
  std::map<int, Scope> scopes_;
  int redactorHandle_ = 0;
  std::unique_ptr<privacy::Redactor> redactor_;
};

}  // namespace quorvial::resident
