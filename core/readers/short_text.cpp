#include "core/readers/short_text.hpp"

#include <atomic>
#include <new>
#include <nlohmann/json.hpp>

namespace quorvial::readers {

void to_json(nlohmann::json& j, const ShortText& t) {
  j = t.str();
}

void from_json(const nlohmann::json& j, ShortText& t) {
  t = ShortText(j.get_ref<const std::string&>());
}

void to_json(nlohmann::json& j, const ShortCode& t) {
  j = t.str();
}

void from_json(const nlohmann::json& j, ShortCode& t) {
  t = ShortCode(j.get_ref<const std::string&>());
}

void to_json(nlohmann::json& j, const KeptText& t) {
  j = t.str();
}

void from_json(const nlohmann::json& j, KeptText& t) {
  t = KeptText(j.get_ref<const std::string&>());
}

void to_json(nlohmann::json& j, const CodeList& list) {
  j = nlohmann::json::array();
  for (std::string_view item : list) j.push_back(std::string(item));
}

void from_json(const nlohmann::json& j, CodeList& list) {
  list.clear();
  for (const nlohmann::json& item : j) list.push_back(item.get_ref<const std::string&>());
}

void to_json(nlohmann::json& j, const RareCodeList& list) {
  to_json(j, CodeList(list));
}

void from_json(const nlohmann::json& j, RareCodeList& list) {
  CodeList read;
  from_json(j, read);
  list = read;
}

namespace {

// One block per year: the text of each month and day slot (12 × 31), sixteen
// bytes apart, made the first time a date of that year is held and kept for
// the life of the process (about 6 KB a year). Only the years a bill can
// plausibly carry are shared, so a file of odd years costs the process at
// most a few megabytes; a date of another year is owned like any text.
constexpr std::size_t kSlot = 16;
constexpr std::size_t kSlotsPerYear = 12 * 31;
constexpr int kFirstSharedYear = 1800;
constexpr int kLastSharedYear = 2299;
std::atomic<char*> years[kLastSharedYear - kFirstSharedYear + 1];

// "YYYY-MM-DD" at `t`, the year in four digits.
void writeIsoDate(char* t, int year, int month, int day) {
  t[0] = static_cast<char>('0' + year / 1000);
  t[1] = static_cast<char>('0' + year / 100 % 10);
  t[2] = static_cast<char>('0' + year / 10 % 10);
  t[3] = static_cast<char>('0' + year % 10);
  t[4] = '-';
  t[5] = static_cast<char>('0' + month / 10);
  t[6] = static_cast<char>('0' + month % 10);
  t[7] = '-';
  t[8] = static_cast<char>('0' + day / 10);
  t[9] = static_cast<char>('0' + day % 10);
}

const char* yearBlock(int year) {
  std::atomic<char*>& held = years[year - kFirstSharedYear];
  char* block = held.load(std::memory_order_acquire);
  if (block != nullptr) return block;
  char* made = static_cast<char*>(::operator new(kSlot* kSlotsPerYear, std::align_val_t(kSlot)));
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 31; ++day) {
      char* t = made + kSlot * static_cast<std::size_t>((month - 1) * 31 + (day - 1));
      writeIsoDate(t, year, month, day);
    }
  if (held.compare_exchange_strong(block, made, std::memory_order_acq_rel)) return made;
  ::operator delete(made, std::align_val_t(kSlot));  // another thread made it first
  return block;
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

const char* DateText::sharedDate(std::string_view t) {
  if (t.size() != kDateLength || t[4] != '-' || t[7] != '-') return nullptr;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!digit(t[i])) return nullptr;
  const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
  const int month = (t[5] - '0') * 10 + (t[6] - '0');
  const int day = (t[8] - '0') * 10 + (t[9] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
  if (year < kFirstSharedYear || year > kLastSharedYear) return nullptr;
  return yearBlock(year) + kSlot * static_cast<std::size_t>((month - 1) * 31 + (day - 1));
}

DateText DateText::calendarDay(int year, int month, int day) {
  DateText date;
  const std::size_t slot = static_cast<std::size_t>((month - 1) * 31 + (day - 1));
  if (year >= kFirstSharedYear && year <= kLastSharedYear) {
    date.bits_ = reinterpret_cast<std::uintptr_t>(yearBlock(year) + kSlot * slot) | kShared;
    return date;
  }
  char t[kDateLength];
  writeIsoDate(t, year, month, day);
  date.assign(std::string_view(t, kDateLength));
  return date;
}

void to_json(nlohmann::json& j, const DateText& t) {
  j = t.str();
}

void from_json(const nlohmann::json& j, DateText& t) {
  t = DateText(j.get_ref<const std::string&>());
}

}  // namespace quorvial::readers
