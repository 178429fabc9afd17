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

namespace {

// JSON string escaping as the serializer does it (short forms, \u00xx for
// other controls); the decoded text is valid UTF-8, so other bytes pass.
void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

// A remittance's segment lists are most of its size: they are written
// straight to text instead of through a JSON tree, which for a large file
// would take several times the file in memory.
std::string remitEntryJson(RemitFile file) {
  std::vector<std::vector<std::string>> segments = std::move(file.segments);
  file.segments.clear();
  nlohmann::json j = file;
  j.erase("segments");
  std::string head = dumpJson(j);  // "{...}" without the segments
  std::size_t size = head.size() + 64;
  for (const auto& seg : segments) {
    size += 3;
    for (const auto& e : seg) size += e.size() + 3;
  }
  std::string out;
  out.reserve(size);
  out += "{\"type\":\"835\",\"file\":";
  out.append(head, 0, head.size() - 1);
  out += head.size() > 2 ? ",\"segments\":[" : "\"segments\":[";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.push_back('[');
    for (std::size_t k = 0; k < segments[i].size(); ++k) {
      if (k > 0) out.push_back(',');
      appendJsonString(out, segments[i][k]);
    }
    out.push_back(']');
  }
  out += "]}}";
  return out;
}

}  // namespace

std::string readFile(std::string_view name, std::string_view bytes, std::int64_t& counter) {
  try {
    const std::string text = decodeText(bytes);
    const std::string_view type = sniffFileType(text);
    if (type == "835") {
      const std::string id = "r" + std::to_string(++counter);
      return remitEntryJson(parse835(text, name, {id, static_cast<std::int64_t>(bytes.size())}));
    }
    if (type == "837") {
      const std::string id = "s" + std::to_string(++counter);
      return dumpJson({{"type", "837"}, {"file", parse837(text, name, {id})}});
    }
    if (type == "ack") {
      const std::string id = "a" + std::to_string(++counter);
      return dumpJson({{"type", "ack"}, {"file", parseAck(text, name, {id})}});
    }
    if (type == "csv") {
      // The rows come from a second, lenient UTF-8 reading: a windows-1252
      // export shows U+FFFD where its accented letters were, as the page
      // would show them.
      return dumpJson(
          {{"type", "csv"}, {"name", name}, {"rows", parseCsv(decodeUtf8Lenient(bytes))}});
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
