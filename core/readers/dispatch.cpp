#include "core/readers/dispatch.hpp"

#include <exception>
#include <memory>
#include <new>

#include "core/readers/ack.hpp"
#include "core/readers/csv.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/sniff.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {

nlohmann::json errorEntry(std::string_view name, std::string_view message) {
  return nlohmann::json{{"type", "error"}, {"name", name}, {"message", message}};
}

namespace {

ReadRecord errorRecord(std::string_view name, std::string message) {
  ReadRecord r;
  r.type = ReadRecord::Type::error;
  r.name = std::string(name);
  r.message = std::move(message);
  return r;
}

}  // namespace

ReadRecord readFileRecord(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  try {
    std::string text = decodeText(bytes);
    const std::string_view type = sniffFileType(text);
    ReadRecord r;
    if (type == "835") {
      const std::string id = "r" + std::to_string(++counter);
      r.type = ReadRecord::Type::remit;
      // The file keeps the decoded text: its segments are ranges into it.
      r.remit = parse835(std::make_shared<const std::string>(std::move(text)), name,
                         {id, static_cast<std::int64_t>(bytes.size())});
    } else if (type == "837") {
      const std::string id = "s" + std::to_string(++counter);
      r.type = ReadRecord::Type::submission;
      r.submission = parse837(text, name, {id});
    } else if (type == "ack") {
      const std::string id = "a" + std::to_string(++counter);
      r.type = ReadRecord::Type::ack;
      r.ack = parseAck(text, name, {id});
    } else if (type == "csv" && text.find('\0') == std::string::npos) {
      // NUL characters never stand in a CSV export: text that holds them is
      // binary, or UTF-16/32 without a byte-order mark, and read as CSV it
      // would give thousands of rows of garbage. The rows come from a
      // second, lenient UTF-8 reading: a windows-1252 export shows U+FFFD
      // where its accented letters were, as the page would show them.
      r.type = ReadRecord::Type::csv;
      r.name = std::string(name);
      r.rows = parseCsv(decodeCsvText(bytes), r.warnings);
    } else {
      return errorRecord(name, kNotRecognizedMessage);
    }
    return r;
  } catch (const X12FatalError& e) {
    return errorRecord(name, e.what());
  } catch (const std::bad_alloc&) {
    return errorRecord(name, std::string(kParseFailedPrefix) + "out of memory");
  } catch (const std::exception& e) {
    return errorRecord(name, std::string(kParseFailedPrefix) + e.what());
  }
}

std::string readFile(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  ReadRecord r = readFileRecord(name, bytes, counter);
  try {
    switch (r.type) {
      case ReadRecord::Type::remit: {
        // Written straight to text: a large remittance's records as a JSON
        // tree would take several times the file in memory.
        std::string entry = "{\"type\":\"835\",\"file\":";
        appendRemitFileJson(entry, *r.remit);
        entry += '}';
        return entry;
      }
      case ReadRecord::Type::submission:
        return dumpJson(nlohmann::json{{"type", "837"}, {"file", *r.submission}});
      case ReadRecord::Type::ack:
        return dumpJson(nlohmann::json{{"type", "ack"}, {"file", *r.ack}});
      case ReadRecord::Type::csv: {
        nlohmann::json entry{{"type", "csv"}, {"name", r.name}, {"rows", r.rows}};
        if (!r.warnings.empty()) entry["warnings"] = r.warnings;
        return dumpJson(entry);
      }
      case ReadRecord::Type::error:
        break;
    }
    return dumpJson(errorEntry(r.name, r.message));
  } catch (const std::bad_alloc&) {
    return dumpJson(errorEntry(name, std::string(kParseFailedPrefix) + "out of memory"));
  }
}

std::optional<nlohmann::json> capEntry(std::size_t expandedCount) {
  if (expandedCount <= maxFilesPerParse) return std::nullopt;
  return errorEntry(std::to_string(expandedCount - maxFilesPerParse) + " more files", kCapMessage);
}

}  // namespace quorvial::readers
