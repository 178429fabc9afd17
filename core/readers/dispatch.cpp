#include "core/readers/dispatch.hpp"

#include <exception>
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

std::string readFile(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  try {
    std::string text = decodeText(bytes);
    const std::string_view type = sniffFileType(text);
    if (type == "835") {
      const std::string id = "r" + std::to_string(++counter);
      // Written straight to text: a large remittance's records as a JSON
      // tree would take several times the file in memory.
      const RemitFile file = parse835(text, name, {id, static_cast<std::int64_t>(bytes.size())});
      // The records hold their own copies; the decoded text is not needed
      // while their JSON is written.
      std::string().swap(text);
      std::string entry = "{\"type\":\"835\",\"file\":";
      appendRemitFileJson(entry, file);
      entry += '}';
      return entry;
    }
    if (type == "837") {
      const std::string id = "s" + std::to_string(++counter);
      return dumpJson(nlohmann::json{{"type", "837"}, {"file", parse837(text, name, {id})}});
    }
    if (type == "ack") {
      const std::string id = "a" + std::to_string(++counter);
      return dumpJson(nlohmann::json{{"type", "ack"}, {"file", parseAck(text, name, {id})}});
    }
    // NUL characters never stand in a CSV export: text that holds them is
    // binary, or UTF-16/32 without a byte-order mark, and read as CSV it
    // would give thousands of rows of garbage.
    if (type == "csv" && text.find('\0') == std::string::npos) {
      // The rows come from a second, lenient UTF-8 reading: a windows-1252
      // export shows U+FFFD where its accented letters were, as the page
      // would show them.
      std::vector<std::string> warnings;
      nlohmann::json entry{
          {"type", "csv"}, {"name", name}, {"rows", parseCsv(decodeCsvText(bytes), warnings)}};
      if (!warnings.empty()) entry["warnings"] = warnings;
      return dumpJson(entry);
    }
    return dumpJson(errorEntry(name, kNotRecognizedMessage));
  } catch (const X12FatalError& e) {
    return dumpJson(errorEntry(name, e.what()));
  } catch (const std::bad_alloc&) {
    return dumpJson(errorEntry(name, std::string(kParseFailedPrefix) + "out of memory"));
  } catch (const std::exception& e) {
    return dumpJson(errorEntry(name, std::string(kParseFailedPrefix) + e.what()));
  }
}

std::optional<nlohmann::json> capEntry(std::size_t expandedCount) {
  if (expandedCount <= maxFilesPerParse) return std::nullopt;
  return errorEntry(std::to_string(expandedCount - maxFilesPerParse) + " more files", kCapMessage);
}

}  // namespace quorvial::readers
