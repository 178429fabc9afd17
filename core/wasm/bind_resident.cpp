// Bindings of the resident files, workspace scoping and the Redactor. Files
// are registered once and then named by handle; one Redactor at a time.
#include "core/engine/json_read.hpp"
#include "core/privacy/redactor.hpp"
#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/resident.hpp"

using emscripten::val;
using nlohmann::json;
using quorvial::wasm::guarded;
using quorvial::wasm::residentStore;
using quorvial::wasm::textToJs;
namespace privacy = quorvial::privacy;
namespace readers = quorvial::readers;
namespace engine = quorvial::engine;

namespace {

std::string dump(const json& j) {
  return readers::dumpJson(j);
}

// A missing list means no handles. Anything else must have a length and hold numbers; the order
// and any duplicates are passed on as given.
std::vector<int> handlesFrom(const val& list) {
  std::vector<int> handles;
  if (list.isUndefined() || list.isNull()) return handles;
  unsigned length = list["length"].as<unsigned>();
  for (unsigned i = 0; i < length; ++i) handles.push_back(list[i].as<int>());
  return handles;
}

// Keeps "not given" apart from 0, which is a valid number and must not be read as an absent bound.
std::optional<int> optionalInt(const val& value) {
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  return value.as<int>();
}

// The size crosses as a double because embind maps 64-bit integers to BigInt, which page code
// would have to create specially. Parsing finishes before addRemit runs, so a text that fails to
// parse registers nothing, and the page gets an Error in place of a handle.
int addRemitText(const std::string& text, const std::string& name, const std::string& fileId,
                 double size) {
  return guarded([&] {
    readers::Parse835Options options{fileId, static_cast<std::int64_t>(size)};
    return residentStore().addRemit(readers::parse835(text, name, options));
  });
}

int addSubmissionText(const std::string& text, const std::string& name, const std::string& fileId) {
  // The braces around fileId build the reader's options in place. As with remittances, a failed
  // parse leaves the store without a new entry.
  return guarded(
      [&] { return residentStore().addSubmission(readers::parse837(text, name, {fileId})); });
}

void removeFile(int handle) {
  residentStore().removeFile(handle);
}

std::string filterByWorkspaceJson(const val& remitHandles, const val& subHandles,
                                  const std::string& tin, const std::string& optionsJson) {
  return guarded([&] {
    // Empty options text stands for an empty object, because an empty string is not valid JSON and
    // could not be parsed.
    auto options = privacy::scopeOptionsFromJson(
        optionsJson.empty() ? json::object()
                            : engine::parseJsonText(optionsJson, "The scope options"));
    // The scope stays in the store under this handle after the call returns, so the page should
    // pass it to releaseScope when it is done.
    int handle =
        residentStore().makeScope(handlesFrom(remitHandles), handlesFrom(subHandles), tin, options);
    json out = privacy::scopeJson(residentStore().scope(handle));
    // The handle travels inside the scope's own JSON, so one call gives the page both the data to
    // show and the number that redactorSeed and rawX12Export ask for.
    out["scopeHandle"] = handle;
    return dump(out);
  });
}

void releaseScope(int handle) {
  residentStore().releaseScope(handle);
}

int createRedactor(bool enabled) {
  return residentStore().newRedactor(enabled);
}

// Gives a reference to the object held by the store, not a copy, so seeding through one call is
// seen by later calls with the same handle. The bindings look it up afresh in each call and keep
// no reference between calls.
privacy::Redactor& redactor(int handle) {
  return residentStore().redactor(handle);
}

// Needs both handles beforehand: the Redactor's from createRedactor and the scope's from
// filterByWorkspace.
void redactorSeed(int handle, int scopeHandle) {
  guarded([&] { redactor(handle).seed(residentStore().scope(scopeHandle)); });
}

std::string redactorToken(int handle, const std::string& kind, const std::string& value) {
  return guarded([&] { return redactor(handle).token(privacy::tokenKindFromName(kind), value); });
}

// One call for a whole column of values (the queue search asks for every
// item's token on each keystroke).
std::string redactorTokens(int handle, const std::string& kind, const std::string& valuesJson) {
  return guarded([&] {
    // The kind's name is resolved once, ahead of the loop, since it is the same for the whole
    // column.
    privacy::TokenKind k = privacy::tokenKindFromName(kind);
    json values = engine::parseJsonText(valuesJson, "The values");
    // The output lines up with the input by index, so a value that is not a string gives ""
    // instead of being skipped: ["A", 5, "B"] yields three entries with "" in the middle. Input
    // that is not an array yields [].
    json out = json::array();
    if (values.is_array())
      for (const auto& v : values)
        out.push_back(v.is_string() ? redactor(handle).token(k, v.get<std::string>()) : "");
    return dump(out);
  });
}

std::string redactorName(int handle, const std::string& last, const std::string& first) {
  return guarded([&] {
    // Both parts are masked in one call and returned together as an object, unlike
    // redactorDisplayName, which answers a single text.
    auto masked = redactor(handle).name(last, first);
    return dump(json{{"last", masked.last}, {"first", masked.first}});
  });
}

std::string redactorDisplayName(int handle, const std::string& last, const std::string& first) {
  return guarded([&] { return redactor(handle).displayName(last, first); });
}

std::string redactorPatientKeyDisplay(int handle, const std::string& key) {
  return guarded([&] { return redactor(handle).patientKeyDisplay(key); });
}

std::string redactSegmentJson(int handle, const std::string& elementsJson,
                              const std::string& component) {
  return guarded([&] {
    json elements = engine::parseJsonText(elementsJson, "The segment");
    // Elements that are not strings become "" so that the others keep their places: in X12 an
    // element's meaning comes from its position, and ["CLM", null, "5"] must stay three elements
    // long.
    std::vector<std::string> list;
    if (elements.is_array())
      for (const auto& e : elements) list.push_back(e.is_string() ? e.get<std::string>() : "");
    return dump(json(redactor(handle).redactSegment(list, component)));
  });
}

std::string redactorItemPcn(int handle, const std::string& itemJson) {
  // The page sends the whole item as JSON, and it is rebuilt here for this call only; the store
  // keeps no copy from this binding.
  return guarded([&] {
    return redactor(handle).itemPcn(
        engine::workItemFromJson(engine::parseJsonText(itemJson, "The work item")));
  });
}

std::string redactorItemReason(int handle, const std::string& itemJson) {
  return guarded([&] {
    return redactor(handle).itemReason(
        engine::workItemFromJson(engine::parseJsonText(itemJson, "The work item")));
  });
}

// Either bound may be null or undefined, which reaches segmentLines as an empty optional.
val segmentLinesJson(int handle, int fileHandle, const val& first, const val& last) {
  return guarded([&] {
    auto lines = privacy::segmentLines(residentStore().remit(fileHandle), redactor(handle),
                                       optionalInt(first), optionalInt(last));
    // Started as an array on purpose: a default json value is null, so a file with no matching
    // lines would otherwise be sent as null instead of [].
    json out = json::array();
    for (const auto& line : lines) out.push_back({{"index", line.index}, {"text", line.text}});
    return quorvial::wasm::jsonToJs(dump(out));
  });
}

val rawSegmentTextValue(int handle, int fileHandle) {
  return guarded([&] {
    // This is plain text that the page does not parse as JSON, so it goes through textToJs.
    // jsonToJs would escape non-ASCII characters, and the escapes would show up literally.
    return textToJs(privacy::rawSegmentText(residentStore().remit(fileHandle), redactor(handle)));
  });
}

// Works on a whole scope where rawSegmentText works on one file, so it takes a scope handle, not a
// file handle.
val rawX12ExportValue(int handle, int scopeHandle) {
  return guarded([&] {
    return textToJs(privacy::rawX12Export(residentStore().scope(scopeHandle), redactor(handle)));
  });
}

// Uses neither the store nor a clock: the caller supplies the masked flag and the date, and must
// pass a flag that matches the Redactor used for the export.
std::string rawX12ExportNameValue(bool masked, const std::string& utcDate) {
  return privacy::rawX12ExportName(masked, utcDate);
}

}  // namespace

// Files, scopes and Redactors appear to script as plain integers, so nothing there frees them by
// itself; the page has to call removeFile and releaseScope.
EMSCRIPTEN_BINDINGS(quorvial_resident) {
  emscripten::function("addRemitText", &addRemitText);
  emscripten::function("addSubmissionText", &addSubmissionText);
  emscripten::function("removeFile", &removeFile);
  emscripten::function("filterByWorkspace", &filterByWorkspaceJson);
  emscripten::function("releaseScope", &releaseScope);
  emscripten::function("createRedactor", &createRedactor);
  emscripten::function("redactorSeed", &redactorSeed);
  emscripten::function("redactorToken", &redactorToken);
  emscripten::function("redactorTokens", &redactorTokens);
  emscripten::function("redactorName", &redactorName);
  emscripten::function("redactorDisplayName", &redactorDisplayName);
  emscripten::function("redactorPatientKeyDisplay", &redactorPatientKeyDisplay);
  emscripten::function("redactSegment", &redactSegmentJson);
  emscripten::function("redactorItemPcn", &redactorItemPcn);
  emscripten::function("redactorItemReason", &redactorItemReason);
  emscripten::function("segmentLines", &segmentLinesJson);
  emscripten::function("rawSegmentText", &rawSegmentTextValue);
  emscripten::function("rawX12Export", &rawX12ExportValue);
  emscripten::function("rawX12ExportName", &rawX12ExportNameValue);
}
