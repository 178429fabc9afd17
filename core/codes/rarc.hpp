#pragma once
// The remittance advice remark codes (RARC) that LQ, MOA and MIA segments
// cite. The table holds the codes with texts of their own; N codes up to
// N885 that it lacks get the text of their number band, so any of those a
// payer sends still reads sensibly. Static data, built once on first use.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::codes {

struct RarcEntry {
  std::string code;  // "M15", "MA01", "N290"
  std::string text;
  bool alert = false;  // a notice rather than a reason; its text begins "Alert:"
};

// One row of the compiled table.
struct RarcRow {
  const char* code;
  bool alert;
  const char* text;
};

// An N-code number band: numbers up to `upTo` that the table lacks take `text`.
struct RarcBand {
  int upTo;
  const char* text;
};

// The 878 rows: M codes, then MA codes, then N codes, each in rising number.
const std::vector<RarcRow>& rarcTable();
// The bands in the order they are tried.
const std::vector<RarcBand>& rarcBands();
// The highest N number that the bands fill.
constexpr int kLastBandFilledNumber = 885;
// Every table row in table order, then the band-filled N codes in rising number.
const std::vector<RarcEntry>& rarcEntries();
// The entry whose code equals `code` upper-cased, or null. No trimming and no
// padding: "ma130" finds MA130, "MA1" does not find MA01.
const RarcEntry* rarcLookup(std::string_view code);

template <typename Json>
void to_json(Json& j, const RarcEntry& e) {
  j = Json::object();
  j["code"] = e.code;
  j["text"] = e.text;
  if (e.alert) j["alert"] = true;
}

}  // namespace quorvial::codes
