#pragma once
// The engine's state between the page's requests: the loaded files, the
// scope of the active workspace, the last analysis (named by an id), the one
// Redactor, and the indexes that answer the views' pages. Every answer is
// the JSON text of one record of the page's command map.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/engine/workspace.hpp"
#include "core/exports/package.hpp"
#include "core/readers/csv.hpp"
#include "core/readers/csv_import.hpp"
#include "core/readers/dispatch.hpp"
#include "core/resident/resident.hpp"

namespace quorvial::queries {

// A request named an analysis that a newer one has replaced.
class StaleAnalysisError : public std::runtime_error {
 public:
  static constexpr const char* name = "StaleAnalysisError";
  StaleAnalysisError()
      : std::runtime_error(
            "This analysis has been replaced by a newer one; ask again with the current one.") {}
};

struct QueueFilter {
  std::string type = "all";
  std::string payer = "all";
  std::string status = "open";  // "open", "all" or one of the six statuses
  std::string search;
};

struct ClaimsFilter {
  std::string outcome = "all";
  std::string search;
};

struct AnalyzeRequest {
  std::vector<int> remits;
  std::vector<int> submissions;
  std::vector<int> acks;
  std::string tin;
  privacy::ScopeOptions scope;
  engine::AnalysisOptions options;
};

struct ExportedFile {
  std::string name;
  std::string mediaType;
  std::string bytes;
  // A package (a workbook, a word-processor document) comes as its parts in
  // their order instead, for the page to zip.
  exports::PackageParts parts;
};

using ItemStates = std::map<std::string, engine::WorkItemState>;

class QueueIndex;
class ClaimsIndex;

class EngineState {
 public:
  EngineState();
  ~EngineState();
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  // Reads one file (out of its archive), keeps what it read and answers its
  // entry: a summary with the file's handle, raw CSV rows, or an error.
  // With `once`, an X12 file byte for byte like one still kept from an
  // earlier such call is not read again (it would count every figure twice):
  // its entry is {"type": "info", name, "Already loaded: " and the kept
  // file's name}, and it takes no id number.
  std::string ingestFile(std::string_view name, std::string_view bytes, std::int64_t& counter,
                         bool once = false);
  // The same, taking the bytes: a UTF-8 file keeps them as its text.
  std::string ingestTakenFile(std::string_view name, std::string&& bytes, std::int64_t& counter,
                              bool once = false);
  // A buffer of `size` bytes that the page fills with a file's bytes where
  // they will stay (a member inflated straight into it), and its number:
  // ingestHeld then reads it as ingestTakenFile reads taken bytes, so the
  // file is never copied on its way in. Buffers never read are freed by
  // dropHeld (and clear).
  std::string& holdBytes(std::size_t size, int& held);
  // Throws std::invalid_argument when no buffer is held under that number.
  std::string ingestHeld(std::string_view name, int held, std::int64_t& counter, bool once = false);
  void dropHeld();
  std::size_t heldCount() const { return held_.size(); }
  // The claims of a mapped CSV file, kept as a submission file.
  std::string confirmCsv(const readers::CsvRows& rows, const readers::ColumnMapping& mapping,
                         const std::string& name, std::optional<std::string> fileId);
  void forget(const std::vector<int>& handles);
  void clear();

  // {scope, analysis}: the scope summary and the analysis head, or null.
  std::string analyze(const AnalyzeRequest& request);
  void setMasking(bool enabled);
  bool masking() const { return masking_; }
  std::vector<std::string> tokens(std::string_view kind, const std::vector<std::string>& values);

  std::string itemStats(int analysisId, const ItemStates& states);
  std::string queuePage(int analysisId, const QueueFilter& filter, const ItemStates& states,
                        std::size_t offset, std::size_t limit);
  std::string claimsPage(int analysisId, const ClaimsFilter& filter, std::size_t offset,
                         std::size_t limit);
  // Builds the queue's and the claims list's rows, as their first pages would
  // (the queue's masked tokens are numbered then); false when the analysis
  // was replaced meanwhile.
  bool prepareViews(int analysisId);
  // Builds the search lines of the queue ("queue") or the claims list
  // ("claims"), as their first search would; they hold no new token, so
  // when this runs changes no answer. False when the analysis was replaced.
  bool prepareSearch(int analysisId, std::string_view list);
  // "null" when no claim of the scope has that id.
  std::string claimDetail(std::optional<int> analysisId, std::string_view claimId);

  ExportedFile exportRawX12(std::string_view today);

  // For tests and benchmarks: the records behind the answers.
  resident::ResidentStore& store() { return store_; }
  int currentAnalysisId() const { return analysisId_; }
  const engine::AnalysisResult& analysis(int analysisId) const;
  const privacy::WorkspaceScope* scope() const;
  privacy::Redactor& redactor();

 private:
  // With `once`: `digest` set to the bytes' digest, and the entry of a file
  // already kept with the same bytes, if there is one.
  std::optional<std::string> alreadyLoaded(std::string_view name, std::string_view bytes, bool once,
                                           std::string& digest) const;
  // Keeps what was read of one file and answers its entry.
  std::string keep(readers::ReadRecord record, std::string_view name, std::string digest,
                   bool once);
  const QueueIndex& queueIndex(int analysisId);
  const ClaimsIndex& claimsIndex(int analysisId);
  void dropIndexes();

  resident::ResidentStore store_;
  int scopeHandle_ = 0;
  std::string scopeKey_;
  // The handle each file of the scope was loaded under.
  std::unordered_map<const void*, int> handleOf_;
  int analysisId_ = 0;
  bool hasAnalysis_ = false;
  bool masking_ = false;
  int redactorHandle_ = 0;
  long long csvCounter_ = 0;
  // Buffers handed out by holdBytes and not read yet, by number.
  std::map<int, std::string> held_;
  int lastHeld_ = 0;
  // The X12 files read with `once` and still kept, by their bytes' digest.
  struct KeptFile {
    int handle;
    std::string name;
  };
  std::unordered_map<std::string, KeptFile> keptByDigest_;
  std::unique_ptr<QueueIndex> queue_;
  std::unique_ptr<ClaimsIndex> claims_;
  int claimsAnalysis_ = 0;  // the analysis whose outcomes claims_ holds
};

// The filters and the analysis request as the page sends them.
QueueFilter queueFilterFromJson(const nlohmann::json& j);
ClaimsFilter claimsFilterFromJson(const nlohmann::json& j);
AnalyzeRequest analyzeRequestFromJson(const nlohmann::json& j);

}  // namespace quorvial::queries
