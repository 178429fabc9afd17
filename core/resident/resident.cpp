/*
 * Keeps parsed remittance, submission and acknowledgement files in memory and hands out integer
 * handles for them. A scope is filtered from chosen files and shares their ownership, and an
 * analysis then runs on that scope. One analysis session and one redactor exist at a time, each
 * replaced by its successor. Files, scopes and redactors draw handles from one counter: if a
 * remittance gets 5, the scope made next gets 6. Lookups of an unknown handle throw
 * std::invalid_argument, while removals ignore it.
 */
#include "core/resident/resident.hpp"

#include <stdexcept>

namespace quorvial::resident {

namespace {

// Being noreturn, it lets callers dereference their iterator straight after the end() test.
[[noreturn]] void unknown(const char* what, int handle) {
  throw std::invalid_argument(std::string("No loaded ") + what + " has handle " +
                              std::to_string(handle) + ".");
}

}  // namespace

int ResidentStore::addRemit(readers::RemitFile file) {
  int handle = next_++;
  // The file is moved to the heap and const from then on, so pointers into its payments hold while
  // the map grows or the entry is erased, as long as some scope or session shares it.
  remits_[handle] = std::make_shared<const readers::RemitFile>(std::move(file));
  return handle;
}

int ResidentStore::addSubmission(readers::SubmissionFile file) {
  int handle = next_++;
  subs_[handle] = std::make_shared<const readers::SubmissionFile>(std::move(file));
  return handle;
}

int ResidentStore::addAck(readers::AckFile file) {
  int handle = next_++;
  acks_[handle] = std::make_shared<const readers::AckFile>(std::move(file));
  return handle;
}

// Since the file maps share one counter, erasing from all three hits at most one entry. Scopes
// already made from a remittance or submission keep it alive.
void ResidentStore::removeFile(int handle) {
  remits_.erase(handle);
  subs_.erase(handle);
  acks_.erase(handle);
}

// The handle counter is not reset, so a handle from before the call is not given to something new.
void ResidentStore::clear() {
  remits_.clear();
  subs_.clear();
  acks_.clear();
  scopes_.clear();
  session_ = Session{};
  redactor_.reset();
  redactorHandle_ = 0;
}

const readers::AckFile& ResidentStore::ack(int handle) const {
  auto found = acks_.find(handle);
  if (found == acks_.end()) unknown("acknowledgement file", handle);
  return *found->second;
}

// Handles are looked up before the session is touched, so an unknown one throws and leaves the
// last analysis in place. Repeating a scope with other options or acknowledgements reuses its
// session and only runs analyze again.
const engine::AnalysisResult& ResidentStore::analyzeScope(int scopeHandle,
                                                          engine::AnalysisOptions options,
                                                          const std::vector<int>& ackHandles) {
  auto found = scopes_.find(scopeHandle);
  if (found == scopes_.end()) unknown("scope", scopeHandle);
  // The files are held where they were read; the analysis points at them.
  for (int handle : ackHandles) options.acks.push_back(&ack(handle));
  if (!session_.analyses || session_.scopeHandle != scopeHandle) {
    engine::AnalysisInput input;
    for (const privacy::ScopedRemit& r : found->second.scope.remits) {
      input.remitFiles.push_back(r.file);
      for (std::size_t p : r.payments) input.payments.push_back(&r.file->payments[p]);
    }
    for (const privacy::ScopedSubmission& sub : found->second.scope.subs) {
      input.submissionFiles.push_back(sub.file);
      for (std::size_t c : sub.claims) input.submittedClaims.push_back(&sub.file->claims[c]);
    }
    // Compares the files, payments and claims gathered from both scopes, not their handles.
    if (session_.analyses && session_.analyses->input() == input) {
      // Another scope of the very same payments and claims (a workspace
      // change that leaves every one of them in): the session's matched
      // claims and built lines hold for it as they are.
      session_.scopeHandle = scopeHandle;
      session_.scope = found->second;
    } else {
      // The old session (and the result it holds) goes before the new one
      // is built, so two analyses never take memory at once.
      session_ = Session{scopeHandle, found->second, nullptr};
      // Built after the session has taken its copy of the scope, whose shares keep the pointers in
      // `input` valid even once the scope is released. If this throws, `analyses` stays null and
      // the next call builds again.
      session_.analyses = std::make_unique<engine::AnalysisSession>(std::move(input));
    }
  }
  return session_.analyses->analyze(options);
}

const engine::AnalysisResult& ResidentStore::lastAnalysis() const {
  if (!session_.analyses) throw std::invalid_argument("No analysis has been run yet.");
  return session_.analyses->result();
}

const readers::RemitFile& ResidentStore::remit(int handle) const {
  auto found = remits_.find(handle);
  if (found == remits_.end()) unknown("remittance file", handle);
  return *found->second;
}

const readers::SubmissionFile& ResidentStore::submission(int handle) const {
  auto found = subs_.find(handle);
  if (found == subs_.end()) unknown("submission file", handle);
  return *found->second;
}

int ResidentStore::makeScope(const std::vector<int>& remitHandles,
                             const std::vector<int>& subHandles, const std::string& tin,
                             const privacy::ScopeOptions& options) {
  Scope made;
  std::vector<const readers::RemitFile*> remits;
  std::vector<const readers::SubmissionFile*> subs;
  for (int handle : remitHandles) {
    // Called for its check alone, so that a bad handle gives the "No loaded" message rather than
    // the exception of at().
    remit(handle);
    made.remits.push_back(remits_.at(handle));
    remits.push_back(made.remits.back().get());
  }
  for (int handle : subHandles) {
    submission(handle);
    made.subs.push_back(subs_.at(handle));
    subs.push_back(made.subs.back().get());
  }
  made.scope = privacy::filterByWorkspace(remits, subs, tin, options);
  int handle = next_++;
  // Stored only once filtering has succeeded, so a throw leaves no half-made scope.
  scopes_[handle] = std::move(made);
  return handle;
}

const privacy::WorkspaceScope& ResidentStore::scope(int handle) const {
  auto found = scopes_.find(handle);
  if (found == scopes_.end()) unknown("scope", handle);
  return found->second.scope;
}

// A session running on this scope has its own copy, so lastAnalysis still works afterwards, but
// analyzeScope refuses the handle.
void ResidentStore::releaseScope(int handle) {
  scopes_.erase(handle);
}

const privacy::ScopedRemit& ResidentStore::scopedRemit(int scopeHandle,
                                                       std::size_t position) const {
  // `position` counts within the filtered scope's remittances, from 0.
  const privacy::WorkspaceScope& s = scope(scopeHandle);
  if (position >= s.remits.size())
    throw std::invalid_argument("The scope holds no remittance file at position " +
                                std::to_string(position) + ".");
  return s.remits[position];
}

// Destroys the previous redactor, which ends its handle and any reference got from it.
int ResidentStore::newRedactor(bool enabled) {
  redactor_ = std::make_unique<privacy::Redactor>(enabled);
  redactorHandle_ = next_++;
  return redactorHandle_;
}

privacy::Redactor& ResidentStore::redactor(int handle) {
  // After clear the stored handle is 0, so the null test is what turns away a caller passing 0.
  if (!redactor_ || handle != redactorHandle_)
    throw std::invalid_argument("This redactor has been replaced; use the current one.");
  return *redactor_;
}

}  // namespace quorvial::resident
