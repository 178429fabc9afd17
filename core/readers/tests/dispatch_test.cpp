#include "core/readers/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/readers/csv.hpp"
#include "core/readers/json_writer.hpp"
#include "core/readers/tests/support.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {
namespace {

nlohmann::json read(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  return nlohmann::json::parse(readFile(name, bytes, counter));
}

const std::string kIsa =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
    "*240105*1200*^*00501*000000001*0*P*:~";
const std::string k835 =
    kIsa +
    "GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~"
    "BPR*I*100*C*CHK************20240105~TRN*1*123*1~"
    "N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~"
    "CLP*P1*1*100*100**MC*ICN1~NM1*QC*1*DO\xC9*JOS\xC9~SE*8*0001~GE*1*1~IEA*1*1~";
const std::string k837 = kIsa +
                         "GS*HC*S*R*20240105*1200*1*X*005010X222A1~ST*837*0001*005010X222A1~"
                         "BHT*0019*00*1*20240105*1200*CH~CLM*P1*100***11:B:1~SE*4*0001~";

TEST(Dispatch, EntriesAndIdsAcrossCalls) {
  std::int64_t counter = 0;
  auto a = read("a.835", k835, counter);
  auto b = read("b.837", k837, counter);
  auto c = read("c.csv", "Claim,DOS\nP1,2024-01-05\n", counter);
  auto d = read("d.835", k835, counter);
  EXPECT_EQ(a["type"], "835");
  EXPECT_EQ(a["file"]["id"], "r1");
  EXPECT_EQ(a["file"]["size"], k835.size());  // bytes, not characters
  EXPECT_EQ(b["type"], "837");
  EXPECT_EQ(b["file"]["id"], "s2");
  EXPECT_EQ(c, (nlohmann::json{{"type", "csv"},
                               {"name", "c.csv"},
                               {"rows", CsvRows{{"Claim", "DOS"}, {"P1", "2024-01-05"}}}}));
  EXPECT_EQ(d["file"]["id"], "r3");
  // The counter belongs to the caller: a later call goes on from it.
  EXPECT_EQ(read("e.835", k835, counter)["file"]["id"], "r4");
  EXPECT_EQ(counter, 4);
}

TEST(Dispatch, ErrorsNameTheFile) {
  std::int64_t counter = 10;
  // Sniffed as an 835 (the ST is within 4,000 characters) but refused by the
  // segment reader (no header within 2,000): the number is used up.
  auto refused = read("late.835", std::string(2500, 'x') + "\nST*835*0001~", counter);
  EXPECT_EQ(refused, errorEntry("late.835", kNotX12Message));
  EXPECT_EQ(refused["type"], "error");
  EXPECT_EQ(counter, 11);
  auto unknown = read("x.270", "ST*270*0001~a,b\n", counter);
  EXPECT_EQ(unknown["message"], "Not recognized as an 835, 837, 277CA, 999 or CSV file.");
  EXPECT_EQ(read("p.txt", "a|b\n", counter)["type"], "error");
  EXPECT_EQ(read("one-line.csv", "a,b", counter)["type"], "error");
  EXPECT_EQ(counter, 11);
}

TEST(Dispatch, DecodingPerKind) {
  std::int64_t counter = 0;
  // One byte that is not UTF-8 makes the whole 835 windows-1252.
  auto remit = read("w.835", k835, counter);
  const std::string segments = remit["file"].dump();
  EXPECT_NE(segments.find("DO\xC3\x89"), std::string::npos);
  // The segment lists are written without a JSON tree; they must read back
  // exactly, control-character separators included.
  const std::string odd = "ST*835*1~N1*PR*A\"B\\C\x1D\tD~SE*3*1~";
  auto oddEntry = read("odd.835", odd, counter);
  if (oddEntry["type"] == "835") {
    EXPECT_EQ(oddEntry["file"]["segments"][1],
              (std::vector<std::string>{"N1", "PR", "A\"B\\C\x1D\tD"}));
  }
  // A windows-1252 CSV is still a CSV, but its rows show U+FFFD.
  auto csv = read("w.csv", "\xEF\xBB\xBFName,DOS\nJos\xE9,1\n", counter);
  EXPECT_EQ(csv["rows"], nlohmann::json(CsvRows{{"Name", "DOS"}, {"Jos\xEF\xBF\xBD", "1"}}));
}

// The bytes of `text` (ASCII or Latin-1 only) as UTF-16 or UTF-32.
std::string wide(std::string_view text, int width, bool little, bool mark) {
  std::string out;
  auto put = [&](std::uint32_t cp) {
    for (int k = 0; k < width; ++k) {
      int shift = 8 * (little ? k : width - 1 - k);
      out.push_back(static_cast<char>((cp >> shift) & 0xFF));
    }
  };
  if (mark) put(0xFEFF);
  for (char c : text) put(static_cast<unsigned char>(c));
  return out;
}

// Text in other encodings and binary junk: what each becomes, and that a
// good file read beside it in the same counter is unchanged.
TEST(Dispatch, HostileText) {
  const std::string csv = "Claim,DOS\nP1,2024-01-05\n";
  const nlohmann::json rows = CsvRows{{"Claim", "DOS"}, {"P1", "2024-01-05"}};
  struct Case {
    std::string name;
    std::string bytes;
    std::string type;  // "error" cases carry the message instead of a file
    std::string message;
  };
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk.push_back(static_cast<char>((i * 37 + 11) % 256));
  junk += "\n,,\n";
  const Case cases[] = {
      {"utf16le.835", wide(k835.substr(0, k835.size()), 2, true, true), "835", ""},
      {"utf16be.837", wide(k837, 2, false, true), "837", ""},
      {"utf32le.csv", wide(csv, 4, true, true), "csv", ""},
      {"utf32be.csv", wide(csv, 4, false, true), "csv", ""},
      {"utf16-no-mark.csv", wide(csv, 2, true, false), "error", kNotRecognizedMessage},
      {"utf32-no-mark.csv", wide(csv, 4, false, false), "error", kNotRecognizedMessage},
      {"junk.bin", junk, "error", kNotRecognizedMessage},
      // An X12 file with a stray NUL is read as before.
      {"nul.835", k835.substr(0, 200) + std::string(1, '\0') + k835.substr(200), "835", ""},
  };
  std::int64_t counter = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = read(c.name, c.bytes, counter);
    EXPECT_EQ(entry["type"], c.type);
    if (c.type == "error") EXPECT_EQ(entry["message"], c.message);
    if (c.type == "csv") EXPECT_EQ(entry["rows"], rows);
    if (c.type == "835") EXPECT_EQ(entry["file"]["payments"][0]["claims"][0]["pcn"], "P1");
    if (c.type == "837") EXPECT_EQ(entry["file"]["claims"][0]["pcn"], "P1");
  }
  // The Latin-1 letters of the 835 survive the UTF-16 reading.
  std::int64_t again = 0;
  auto latin = read("l.835", wide(k835, 2, true, true), again);
  EXPECT_EQ(latin["file"]["payments"][0]["claims"][0]["patient"]["last"], "DO\u00c9");
  EXPECT_EQ(read("good.csv", csv, counter)["rows"], rows);
}

TEST(Dispatch, AmountsPastExactSumsLeaveTheFileOut) {
  // Ten claims of the largest charge each add up past 2^53 cents.
  auto remitWith = [](int claims, const char* charge) {
    std::string text = kIsa +
                       "GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~"
                       "BPR*I*100*C*CHK************20240105~TRN*1*123*1~N1*PR*ACME~";
    for (int i = 0; i < claims; ++i)
      text += "CLP*P" + std::to_string(i) + "*1*" + charge + "*1**MC*ICN" + std::to_string(i) + "~";
    return text + "SE*9*0001~GE*1*1~IEA*1*1~";
  };
  std::int64_t counter = 0;
  EXPECT_EQ(read("huge.835", remitWith(10, "9999999999999.99"), counter),
            errorEntry("huge.835", kInexactSumsMessage));
  EXPECT_EQ(read("nine.835", remitWith(9, "9999999999999.99"), counter)["type"], "835");
  EXPECT_EQ(read("good.835", k835, counter)["file"]["id"], "r3");
}

// A file wrapped at a fixed width reads as its unwrapped form, with a
// warning; one with a segment per line is read as it is.
TEST(Dispatch, LineWrappedFilesReadUnwrapped) {
  auto wrap = [](const std::string& text, std::size_t width, const std::string& lineEnd) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += width)
      out += text.substr(at, width) + (at + width < text.size() ? lineEnd : "");
    return out + lineEnd;
  };
  // Each file read as the first of its reader, so the ids agree.
  auto first = [](const std::string& name, const std::string& text) {
    std::int64_t counter = 0;
    return read(name, text, counter);
  };
  const auto plain835 = first("a.835", k835)["file"];
  const auto plain837 = first("a.837", k837)["file"];
  for (std::size_t width : {64, 80, 100})
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(std::to_string(width) + (lineEnd == "\n"   ? " LF"
                                            : lineEnd == "\r" ? " CR"
                                                              : " CR LF"));
      const auto remit = first("a.835", wrap(k835, width, lineEnd));
      ASSERT_EQ(remit["type"], "835");
      EXPECT_EQ(remit["file"]["payments"], plain835["payments"]);
      EXPECT_EQ(remit["file"]["issues"][0]["code"], "LINE_WRAPPED");
      EXPECT_EQ(remit["file"]["issues"][0]["message"],
                "This file was wrapped at " + std::to_string(width) +
                    " characters a line; the line breaks inside its segments were dropped before "
                    "it was read.");
      const auto claims = first("a.837", wrap(k837, width, lineEnd));
      ASSERT_EQ(claims["type"], "837");
      EXPECT_EQ(claims["file"]["claims"], plain837["claims"]);
      EXPECT_EQ(claims["file"]["issues"][0]["code"], "LINE_WRAPPED");
    }
  std::string perLine = k835;
  for (std::size_t at = perLine.find('~'); at != std::string::npos; at = perLine.find('~', at + 2))
    perLine.insert(at + 1, "\n");
  const auto lines = first("a.835", perLine);
  EXPECT_EQ(lines["file"]["payments"], plain835["payments"]);
  for (const auto& issue : lines["file"]["issues"]) EXPECT_NE(issue["code"], "LINE_WRAPPED");
}

// What a read record holds, as JSON, to compare two readings.
nlohmann::json recordJson(const ReadRecord& r) {
  switch (r.type) {
    case ReadRecord::Type::remit:
      return nlohmann::json::parse(remitFileJson(*r.remit));
    case ReadRecord::Type::submission:
      return *r.submission;
    case ReadRecord::Type::ack:
      return *r.ack;
    case ReadRecord::Type::csv:
      return {{"name", r.name}, {"rows", r.rows}, {"warnings", r.warnings}};
    case ReadRecord::Type::error:
      break;
  }
  return {{"name", r.name}, {"message", r.message}};
}

// Handing the reader the bytes themselves (they become the text when they
// are UTF-8) reads every kind of file exactly as reading a view of them.
TEST(Dispatch, TakenBytesReadAsTheirView) {
  std::string utf8 = k835;
  utf8.replace(utf8.find("DO\xC9*JOS\xC9"), 10, "DO\xC3\x89*JOS\xC3\x89");
  const std::string bom = "\xEF\xBB\xBF";
  std::string wrapped;
  for (std::size_t at = 0; at < utf8.size(); at += 64) wrapped += utf8.substr(at, 64) + "\r\n";
  std::string wrappedCsv;
  const std::string csvText = "GS,Claim,DOS,Paid,Note\nP1,2024-01-05,10.00,ok\nP2,2024-01-06,5,x\n";
  for (std::size_t at = 0; at < csvText.size(); at += 24)
    wrappedCsv += csvText.substr(at, 24) + "\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"utf8.835", utf8},
      {"bom.835", bom + utf8},
      {"two-boms.835", bom + bom + utf8},
      {"latin.835", k835},
      {"wrapped.835", wrapped},
      {"a.837", k837},
      {"a.999", kIsa + "GS*FA*S*R*20240105*1200*1*X*005010X231A1~ST*999*0001~AK1*HC*1~"
                       "AK9*A*1*1*1~SE*4*0001~"},
      {"bom.csv", bom + "Claim,DOS\nP1,2024-01-05\n"},
      {"two-boms.csv", bom + bom + "Claim,DOS\nP1,2024-01-05\n"},
      {"latin.csv", "Name,DOS\nJos\xE9,1\n"},
      {"wrapped.csv", wrappedCsv},
      {"utf16.csv", wide("Claim,DOS\nP1,2024-01-05\n", 2, true, true)},
      {"utf16.835", wide(utf8, 2, false, true)},
      {"latin-wrapped.835",
       [&] {
         std::string w;
         for (std::size_t at = 0; at < k835.size(); at += 80) w += k835.substr(at, 80) + "\n";
         return w;
       }()},
      {"notes.txt", "hello"},
      {"empty.835", ""},
  };
  std::int64_t viewCounter = 0, takenCounter = 0, textCounter = 0, writtenCounter = 0;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const ReadRecord viewed = readFileRecord(name, bytes, viewCounter);
    std::string copy = bytes;
    const ReadRecord taken = readTakenFileRecord(name, std::move(copy), takenCounter);
    EXPECT_EQ(taken.type, viewed.type);
    EXPECT_EQ(recordJson(taken), recordJson(viewed));
    EXPECT_EQ(takenCounter, viewCounter);
    // Written out as it is made, the entry is the same text.
    std::ostringstream written;
    writeFile(written, name, std::string(bytes), writtenCounter);
    EXPECT_EQ(written.str(), readFile(name, bytes, textCounter));
    EXPECT_EQ(writtenCounter, textCounter);
  }
}

// An 835 written out as its payments are read is, byte for byte, the entry
// of the file read whole, for good files and damaged ones alike; so are the
// counters. Files whose amounts may add up past the exact bound take the
// whole-file road and are refused as before.
TEST(Dispatch, WrittenPaymentByPaymentAsReadWhole) {
  const std::string gs = "GS*HP*S*R*20240105*1200*1*X*005010X221A1~";
  const std::string body =
      "BPR*I*90*C*CHK************20240105~TRN*1*123*1~N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~"
      "CLP*P1*1*100*90**MC*ICN1~CAS*CO*45*10~NM1*QC*1*DOE*JANE~SVC*HC:99213*100*90~"
      "DTM*472*20240105~CAS*CO*45*10~";
  const std::string one = "ST*835*0001~" + body + "SE*11*0001~";
  const std::string two = "ST*835*0002~" + body + "SE*11*0002~";
  // `count` times the largest amount, in claims' charges or in CAS segments
  // before any claim (which the reader passes over).
  const auto huge = [&](int count, bool inClaims) {
    std::string text = kIsa + gs + "ST*835*0001~BPR*I*100*C*CHK************20240105~";
    for (int i = 0; i < count; ++i)
      text += inClaims ? "CLP*P*1*9999999999999.99*0~" : "CAS*CO*45*9999999999999.99~";
    return text + "SE*9*0001~GE*1*1~IEA*1*1~";
  };
  std::string piped = kIsa + gs + two + "GE*1*1~IEA*1*1~";
  for (char& c : piped)
    if (c == '*') c = '|';
  std::string wrapped;
  const std::string flat = kIsa + gs + one + two + "GE*1*2~IEA*1*1~";
  for (std::size_t at = 0; at < flat.size(); at += 80) wrapped += flat.substr(at, 80) + "\r\n";
  std::vector<std::pair<std::string, std::string>> files = {
      {"two payments", kIsa + gs + one + two + "GE*1*2~IEA*1*1~"},
      {"the same trace twice", kIsa + gs + one + one + "GE*1*2~IEA*1*1~"},
      {"no SE", kIsa + gs + "ST*835*0001~" + body + two + "GE*1*2~IEA*1*1~"},
      {"cut off inside a claim", (kIsa + gs + one + two).substr(0, kIsa.size() + gs.size() + 300)},
      {"no IEA, then another interchange with other separators",
       kIsa + gs + one + "GE*1*1~" + piped},
      {"a foreign set without SE first",
       kIsa + gs + "ST*999*1~AK1*HP*1~" + one + "GE*1*1~IEA*1*1~"},
      {"a claim after SE", kIsa + gs + one + "CLP*X*1*1*1~GE*1*1~IEA*1*1~"},
      {"no envelope", one + two},
      {"line-wrapped", wrapped},
      {"windows-1252", k835},
      {"no 835 in it", kIsa + gs + "ST*999*1~AK1*HP*1~SE*3*1~GE*1*1~IEA*1*1~"},
      {"bad amounts", kIsa + gs + "ST*835*1~BPR*I*1x*C~CLP*P*1*2,5*1~SE*4*1~"},
      {"charges just under the exact bound", huge(9, true)},
      {"charges past the exact bound", huge(10, true)},
      {"unread amounts past the exact bound", huge(10, false)},
  };
  for (const char* name :
       {"balanced.835", "no-envelope.835", "only-999.835", "reversal-correction.835",
        "truncated-then-complete.835", "variant-isa16-gt.835", "variant-pipe.835",
        "variant-rewrapped.835", "variant-two-interchanges.835"})
    files.emplace_back(name, testing_support::readerFixture("835", name));
  std::int64_t wholeCounter = 0, writtenCounter = 0;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    std::ostringstream written;
    writeFile(written, name, std::string(bytes), writtenCounter);
    EXPECT_EQ(written.str(), readFile(name, bytes, wholeCounter));
    EXPECT_EQ(writtenCounter, wholeCounter);
  }
  std::ostringstream past;
  writeFile(past, "past.835", huge(10, true), writtenCounter);
  EXPECT_EQ(nlohmann::json::parse(past.str()), errorEntry("past.835", kInexactSumsMessage));
}

// A text written out in pieces between list items joins into the text held
// whole, however small the pieces.
TEST(Dispatch, SpilledJsonJoinsIntoTheWholeText) {
  std::string many = kIsa +
                     "GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~"
                     "BPR*I*100*C*CHK************20240105~TRN*1*123*1~"
                     "N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~";
  for (int i = 0; i < 40; ++i)
    many += "CLP*P" + std::to_string(i) +
            "*1*100*90**MC*ICN~CAS*CO*45*10~NM1*QC*1*DOE*JANE~"
            "SVC*HC:99213*100*90~DTM*472*20240105~CAS*CO*45*10~";
  many += "SE*9*0001~GE*1*1~IEA*1*1~";
  std::int64_t counter = 0;
  const ReadRecord record = readFileRecord("many.835", many, counter);
  ASSERT_EQ(record.type, ReadRecord::Type::remit);
  for (std::size_t at : {std::size_t{1}, std::size_t{100}, std::size_t{5000}}) {
    SCOPED_TRACE(at);
    std::ostringstream out;
    std::string buffer = "[";
    {
      jsonout::Spill spill(buffer, out, at);
      appendRemitFileJson(buffer, *record.remit);
      EXPECT_TRUE(spill.spilled());
      // Nothing above the threshold is held but the last item written.
      EXPECT_LT(buffer.size(), at + 2000);
      spill.flush();
    }
    EXPECT_EQ(out.str(), "[" + remitFileJson(*record.remit));
    // A spill lasts as long as its scope: the same buffer is not written out
    // after it.
    buffer.clear();
    appendRemitFileJson(buffer, *record.remit);
    EXPECT_EQ(buffer, remitFileJson(*record.remit));
  }
}

// The digest that tells a dropped file from one already loaded takes the
// bytes a word at a time: a change to any one byte, in a whole word or in
// the few bytes after the last, and two words trading places, all make
// another file.
TEST(Dispatch, ContentDigestSeesEveryByteAndItsPlace) {
  const std::string base = k835.substr(0, 45);
  std::set<std::string> digests{contentDigest(base)};
  for (std::size_t i = 0; i < base.size(); ++i) {
    std::string changed = base;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_TRUE(digests.insert(contentDigest(changed)).second) << i;
  }
  for (std::size_t word : {8u, 16u}) {
    const std::string swapped = base.substr(word, 8) + base.substr(0, word) + base.substr(word + 8);
    EXPECT_TRUE(digests.insert(contentDigest(swapped)).second) << word;
  }
  EXPECT_EQ(contentDigest(base), contentDigest(std::string(base)));
  EXPECT_NE(contentDigest(base), contentDigest(base + '\0'));
}

TEST(Dispatch, CapEntry) {
  EXPECT_EQ(capEntry(200), std::nullopt);
  EXPECT_EQ(capEntry(250), errorEntry("50 more files", "Only the first 200 files were read."));
}

}  // namespace
}  // namespace quorvial::readers
