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

nlohmann::json readFile(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  try {
    const std::string text = decodeText(bytes);
    const std::string_view type = sniffFileType(text);
    if (type == "835") {
      const std::string id = "r" + std::to_string(++counter);
      RemitFile file = parse835(text, name, {id, static_cast<std::int64_t>(bytes.size())});
      return nlohmann::json{{"type", "835"}, {"file", file}};
    }
    if (type == "837") {
      const std::string id = "s" + std::to_string(++counter);
      return nlohmann::json{{"type", "837"}, {"file", parse837(text, name, {id})}};
    }
    if (type == "ack") {
      const std::string id = "a" + std::to_string(++counter);
      return nlohmann::json{{"type", "ack"}, {"file", parseAck(text, name, {id})}};
    }
    if (type == "csv") {
      // The rows come from a second, lenient UTF-8 reading: a windows-1252
      // export shows U+FFFD where its accented letters were, as the page
      // would show them.
      return nlohmann::json{
          {"type", "csv"}, {"name", name}, {"rows", parseCsv(decodeUtf8Lenient(bytes))}};
    }
    return errorEntry(name, kNotRecognizedMessage);
  } catch (const X12FatalError& e) {
    return errorEntry(name, e.what());
  } catch (const std::bad_alloc&) {
    return errorEntry(name, std::string(kParseFailedPrefix) + "out of memory");
  } catch (const std::exception& e) {
    return errorEntry(name, std::string(kParseFailedPrefix) + e.what());
  }
}

std::optional<nlohmann::json> capEntry(std::size_t expandedCount) {
  if (expandedCount <= maxFilesPerParse) return std::nullopt;
  return errorEntry(std::to_string(expandedCount - maxFilesPerParse) + " more files", kCapMessage);
}

}  // namespace quorvial::readers
