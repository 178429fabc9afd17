#pragma once
// Masking of identifiers with stable tokens (PCN-3, Name-12 …). With masking
// off every call hands the value back unchanged, so callers never branch.
// Tokens are numbered per kind in the order values are first asked for, so
// one instance must serve every view and writer of the page.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/engine/records.hpp"
#include "core/privacy/scope.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::privacy {

enum class TokenKind { pcn, name, member, trace, icn, payee, payer, ctrl, clinician, org };
inline constexpr std::size_t tokenKindCount = 10;

struct TokenKindInfo {
  TokenKind kind;
  const char* key;
  const char* prefix;
};
inline constexpr TokenKindInfo tokenPrefixes[tokenKindCount] = {
    {TokenKind::pcn, "pcn", "PCN"},
    {TokenKind::name, "name", "Name"},
    {TokenKind::member, "member", "MEM"},
    {TokenKind::trace, "trace", "TRN"},
    {TokenKind::icn, "icn", "ICN"},
    {TokenKind::payee, "payee", "PAYEE"},
    {TokenKind::payer, "payer", "PAYERID"},
    {TokenKind::ctrl, "ctrl", "CTRL"},
    {TokenKind::clinician, "clinician", "PROV"},
    {TokenKind::org, "org", "ORG"},
};
// The kind named `key`; throws std::invalid_argument for an unknown name.
TokenKind tokenKindFromName(std::string_view key);

struct MaskedName {
  std::string last;
  std::string first;
};

struct SegmentLine {
  int index = 0;
  std::string text;

  bool operator==(const SegmentLine&) const = default;
};

class Redactor {
 public:
  explicit Redactor(bool enabled = false) : enabled_(enabled) {}

  bool enabled() const { return enabled_; }

  std::string token(TokenKind kind, std::string_view value);
  MaskedName name(std::string_view last, std::string_view first);
  std::string displayName(std::string_view last, std::string_view first);
  // Visits the scoped identifiers in a fixed order, so the numbers follow the
  // order of the loaded files.
  void seed(const WorkspaceScope& scope);
  std::string patientKeyDisplay(std::string_view key);
  std::vector<std::string> redactSegment(const std::vector<std::string>& elements,
                                         std::string_view component);

  // A work item's identifier as views and writers show it: provider-level
  // items carry the adjustment reference, masked as a claim control number.
  std::string itemPcn(const engine::WorkItem& item);
  // A work item's reason with any identifier it quotes masked the same way
  // as the item's own fields (the provider-level reason names its reference).
  std::string itemReason(const engine::WorkItem& item);

 private:
  struct KindMap {
    std::vector<std::pair<std::string, std::string>> entries;  // insertion order
    std::unordered_map<std::string, std::size_t> index;
  };
  KindMap& map(TokenKind kind) { return maps_[static_cast<std::size_t>(kind)]; }
  void indexName(const std::string& key, const std::string& token);
  // A value's key (upper-cased) in key_, which keeps its room between calls:
  // asking for a known value makes no text but the token handed back.
  const std::string& keyOf(std::string_view trimmed);

  bool enabled_;
  std::array<KindMap, tokenKindCount> maps_;
  std::string key_;
  // Patient-key lookups without walking the name map: the first token for
  // each last name, and for each last name with a first character.
  std::unordered_map<std::string, std::string> firstByLast_;
  std::unordered_map<std::string, std::string> firstByLastInitial_;
};

// The file's segments from `first` to `last` inclusive (the whole file when
// absent), masked and written back with the file's separators.
std::vector<SegmentLine> segmentLines(const readers::RemitFile& file, Redactor& redactor,
                                      std::optional<int> first = std::nullopt,
                                      std::optional<int> last = std::nullopt);
std::string rawSegmentText(const readers::RemitFile& file, Redactor& redactor);
// Only the envelope and the kept payments' segments of a scoped file: a file
// paying several clients must not leak the other clients' transactions.
std::string rawSegmentText(const ScopedRemit& scoped, Redactor& redactor);

// The raw X12 text export: "### <name>" and the file's text per scoped file,
// the blocks joined by a blank line; empty when nothing is in scope.
std::string rawX12Export(const WorkspaceScope& scope, Redactor& redactor);
// "quorvial_raw_redacted_2026-12-16.txt" or "…_original_…".
std::string rawX12ExportName(bool masked, std::string_view utcDate);

}  // namespace quorvial::privacy
