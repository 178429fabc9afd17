#pragma once
// Submitted claims: what an 837 file (or a claims CSV export) says was billed.
// Only what matching and follow-up need is kept.
#include <atomic>
#include <compare>
#include <cstdint>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/money/money.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {

// A text that many records hold the same of: the file a claim was read
// from, the payer a transaction names. The text is one heap block with a
// count of its holders, so giving it to another record copies a pointer,
// not the text. An empty text holds no block. Reads like std::string for
// what callers do with these fields: compare, view, test for emptiness.
class SharedText {
 public:
  SharedText() noexcept = default;
  SharedText(std::string_view text) : block_(make(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
  SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(); }
  SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedText& operator=(const SharedText& other) noexcept {
    SharedText copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText taken(std::move(other));
    std::swap(block_, taken.block_);
    return *this;
  }
  ~SharedText() { release(); }

  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  bool empty() const noexcept { return block_ == nullptr; }
  const char* data() const noexcept { return block_ ? block_->text() : ""; }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const SharedText& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
    const int c = a.view().compare(b);
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) {
    return out << t.view();
  }

 private:
  struct Block {
    std::atomic<std::uint32_t> holders;
    std::uint32_t size;
    const char* text() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };

  static Block* make(std::string_view text) {
    if (text.empty()) return nullptr;
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = new (memory) Block{{1}, static_cast<std::uint32_t>(text.size())};
    std::memcpy(static_cast<char*>(memory) + sizeof(Block), text.data(), text.size());
    return block;
  }
  void hold() noexcept {
    if (block_) block_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      block_->~Block();
      ::operator delete(block_);
    }
  }

  Block* block_ = nullptr;
};

// One SV1, SV2 or SV3 (or one CSV row). A month of claim files holds
// hundreds of thousands of these and of the claims below: their codes, ids
// and dates are kept inside the record (ShortText, ShortCode), not each in a
// heap block of its own, and what few records carry (a tooth, a corrected
// claim's number) costs one pointer where it is absent.
struct SubmittedLine {
  ShortText procedure;
  CodeList modifiers;
  money::Cents charge = 0;
  ShortCode units;        // "1" when the file leaves it empty
  ShortText serviceDate;  // ISO date or ""
  ShortText controlNumber;
  ShortCode revenueCode;       // institutional lines only
  RareValue<ShortText> tooth;  // dental lines only, when given

  bool operator==(const SubmittedLine&) const = default;
};

// One CLM.
struct SubmittedClaim {
  ShortText id;           // "<file id>:c<position>"
  ShortCode source;       // "837P", "837I", "837D" or "CSV"
  SharedText sourceFile;  // the one text of the file's name
  ShortText pcn;
  money::Cents charge = 0;
  ShortText submittedDate;
  SharedText payerName;  // the one text of the transaction's payer
  ShortText payerId;
  PersonName patient;
  ShortText billingNpi;
  ShortText billingTin;
  ShortCode frequency;
  std::optional<ShortText> billType;   // present only when CLM05-1 is not empty
  std::optional<ShortText> gsControl;  // present only when not empty
  std::optional<ShortText> stControl;  // present only when not empty
  ShortText serviceDate;
  std::vector<SubmittedLine> lines;
  RareValue<ShortText> originalIcn;  // a corrected claim's, when given

  bool operator==(const SubmittedClaim&) const = default;
};

struct SubmissionFile {
  std::string id;
  std::string name;
  std::string kind;  // "837P", "837I", "837D" or "CSV"
  std::vector<SubmittedClaim> claims;
  std::vector<Issue> issues;

  bool operator==(const SubmissionFile&) const = default;
};

struct Parse837Options {
  std::string fileId;
};

inline constexpr const char* kNot837Message = "Not an 837 file (ST01 must be 837).";
inline constexpr const char* kNoClaimsMessage = "No CLM segments found in 837 file.";
inline constexpr const char* kClaimsTruncatedHint =
    "Export the claim file again from your billing system; claims cut off in a partial file are "
    "missing and the last one may be incomplete.";

// Reads every 837 transaction of the text; other transaction sets are passed
// over. Throws X12FatalError when the text holds no 837 at all.
SubmissionFile parse837(std::string_view text, std::string_view name,
                        const Parse837Options& options);

// The file's JSON text as the page receives it (the same values as dumpJson
// of the tree form, written directly).
std::string submissionFileJson(const SubmissionFile& file);
void to_json(nlohmann::json& j, const SubmittedLine& line);
void to_json(nlohmann::json& j, const SubmittedClaim& claim);
void to_json(nlohmann::json& j, const SubmissionFile& file);

}  // namespace quorvial::readers
