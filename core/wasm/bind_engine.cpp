// Bindings of the engine's commands: each takes its arguments as the JSON
// text of the command map's record and answers the JSON text of its reply.
// The one EngineState of this module instance holds the loaded files, the
// scope, the analysis and the Redactor between calls.
#include <map>
#include <new>
#include <stdexcept>

#include "core/bank/exports.hpp"
#include "core/bank/payments_view.hpp"
#include "core/engine/json_read.hpp"
#include "core/queries/engine_state.hpp"
#include "core/queries/exports_query.hpp"
#include "core/readers/csv_import.hpp"
#include "core/wasm/args.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/resident.hpp"

using emscripten::val;
using nlohmann::json;
using quorvial::wasm::analysisIdOf;
using quorvial::wasm::engineState;
using quorvial::wasm::guarded;
using quorvial::wasm::jsonToJs;
using quorvial::wasm::sizeField;
namespace engine = quorvial::engine;
namespace queries = quorvial::queries;
namespace readers = quorvial::readers;

namespace {

// Gives the page its commands over one engineState(): files are ingested or confirmed, analyze
// works on them, and the page, detail and export commands then name that analysis by its id.
// Requests with several fields come as JSON text read through argsOf; file bytes, counters and
// flags come as direct arguments. Large files have a second way in, where holdBytes gives a
// buffer, the page fills it, and ingestHeld or dropHeld ends it. The stepped workbook is the other
// state kept between calls, in a static writer that begin sets, step advances and drop clears.
json argsOf(const std::string& text) {
  return engine::parseJsonText(text, "The request");
}

// A request without "states" gets an empty set of item states, so callers need no check of their
// own.
queries::ItemStates statesOf(const json& j) {
  const json* v = engine::fieldOf(j, "states");
  return v ? engine::itemStatesFromJson(*v) : queries::ItemStates{};
}

// The page owns the id counter: it comes in as a JavaScript number, is raised through the
// reference `next`, and goes back beside the entry. The page must pass the returned value to the
// next call, or ids could repeat.
val ingestFile(const std::string& name, const val& bytes, double counter, bool once) {
  return guarded([&] {
    std::int64_t next = static_cast<std::int64_t>(counter);
    std::string entry;
    // The bytes become the file's kept text when they are UTF-8: a large
    // file is not held twice.
    entry = engineState().ingestTakenFile(name, quorvial::wasm::bytesFromJs(bytes), next, once);
    val result = val::object();
    result.set("entryJson", jsonToJs(std::move(entry)));
    result.set("counter", val(static_cast<double>(next)));
    return result;
  });
}

// A buffer in the core for a file's bytes, and a view of it for the page to
// fill: a zip member is inflated straight into the text it becomes. The view
// lasts until the core next allocates (its memory may grow), so the page
// fills it at once.
val holdBytes(double size) {
  return guarded([&] {
    // Set by the engine's holdBytes through the reference; it is the number the page later gives
    // to ingestHeld.
    int held = 0;
    std::string* bytes = nullptr;
    try {
      bytes = &engineState().holdBytes(static_cast<std::size_t>(size), held);
    } catch (const std::bad_alloc&) {
      // Rethrown with a fixed text, because the message of std::bad_alloc differs between
      // libraries.
      throw std::runtime_error("out of memory");
    }
    val result = val::object();
    result.set("held", val(held));
    // The view is made from the string's own storage, without a copy, so what the page writes into
    // it lands in the held buffer. It is made after the result object and the held number are in
    // place, to keep little between it and the return.
    result.set("bytes", val(emscripten::typed_memory_view(
                            bytes->size(), reinterpret_cast<unsigned char*>(bytes->data()))));
    return result;
  });
}

// The second half of holdBytes: the bytes are already in the core, so only their number is passed.
// The reply has the same shape as that of ingestFile, and the counter follows the same rule.
val ingestHeld(const std::string& name, int held, double counter, bool once) {
  return guarded([&] {
    std::int64_t next = static_cast<std::int64_t>(counter);
    std::string entry = engineState().ingestHeld(name, held, next, once);
    val result = val::object();
    result.set("entryJson", jsonToJs(std::move(entry)));
    result.set("counter", val(static_cast<double>(next)));
    return result;
  });
}

void dropHeld() {
  engineState().dropHeld();
}

std::string confirmCsv(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    readers::CsvRows rows;
    if (const json* list = engine::fieldOf(args, "rows"); list && list->is_array())
      for (const json& row : *list) {
        std::vector<std::string> cells;
        if (row.is_array())
          for (const json& cell : row)
            cells.push_back(cell.is_string() ? cell.get<std::string>() : "");
        // A row that is not an array is still pushed, as an empty one, and a cell that is not text
        // becomes "". Rows and columns so keep the positions that the mapping refers to.
        rows.push_back(std::move(cells));
      }
    const json* mapping = engine::fieldOf(args, "mapping");
    // Stays empty unless the request carries a text id, which lets confirmCsv tell "no id given"
    // from an id that is the empty text.
    std::optional<std::string> fileId;
    if (const json* id = engine::fieldOf(args, "fileId"); id && id->is_string())
      fileId = id->get<std::string>();
    return engineState().confirmCsv(rows,
                                    readers::mappingFromJson(mapping ? *mapping : json::object()),
                                    engine::textField(args, "name"), fileId);
  });
}

void forget(const std::string& argsJson) {
  guarded([&] {
    // Entries that are not whole numbers are passed over: [3, "4", 5.5] forgets handle 3 alone. A
    // missing list gives an empty one.
    std::vector<int> handles;
    const json args = argsOf(argsJson);
    if (const json* list = engine::fieldOf(args, "handles"); list && list->is_array())
      for (const json& h : *list)
        if (h.is_number_integer()) handles.push_back(h.get<int>());
    engineState().forget(handles);
  });
}

void clearAll() {
  engineState().clear();
}

val analyze(const std::string& argsJson) {
  return guarded([&] {
    return jsonToJs(engineState().analyze(queries::analyzeRequestFromJson(argsOf(argsJson))));
  });
}

bool setMasking(bool enabled) {
  return guarded([&] {
    engineState().setMasking(enabled);
    // Answers with the state read back from the engine, not with the argument, so the page shows
    // what is really in force.
    return engineState().masking();
  });
}

std::string tokens(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    std::vector<std::string> values;
    // A value that is not text becomes "" and is not skipped, so the list handed to the engine has
    // one entry for each value in the request.
    if (const json* list = engine::fieldOf(args, "values"); list && list->is_array())
      for (const json& v : *list) values.push_back(v.is_string() ? v.get<std::string>() : "");
    return readers::dumpJson(
        json{{"tokens", engineState().tokens(engine::textField(args, "kind"), values)}});
  });
}

std::string itemStats(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    return engineState().itemStats(analysisIdOf(args), statesOf(args));
  });
}

val queuePage(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    // A missing filter is read as an empty object, so the filter reader sees the same input as for
    // a request that sets no field.
    const json* filter = engine::fieldOf(args, "filter");
    return jsonToJs(engineState().queuePage(
        analysisIdOf(args), queries::queueFilterFromJson(filter ? *filter : json::object()),
        statesOf(args), sizeField(args, "offset", 0), sizeField(args, "limit", 100)));
  });
}

// Works as queuePage does, but takes no item states, and a request without a limit asks for 200
// rows where the queue asks for 100.
val claimsPage(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    const json* filter = engine::fieldOf(args, "filter");
    return jsonToJs(engineState().claimsPage(
        analysisIdOf(args), queries::claimsFilterFromJson(filter ? *filter : json::object()),
        sizeField(args, "offset", 0), sizeField(args, "limit", 200)));
  });
}

// Takes the id as a plain number, unlike the page commands, which read it from the request's JSON.
bool prepareViews(int analysisId) {
  return guarded([&] { return engineState().prepareViews(analysisId); });
}

bool prepareSearch(int analysisId, const std::string& list) {
  return guarded([&] { return engineState().prepareSearch(analysisId, list); });
}

val claimDetail(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    // Left empty when "analysisId" is missing or null, so a claim can be asked for without naming
    // an analysis. Any other value goes through analysisIdOf, as in the other commands.
    std::optional<int> id;
    if (const json* v = engine::fieldOf(args, "analysisId"); v && !v->is_null())
      id = analysisIdOf(args);
    return jsonToJs(engineState().claimDetail(id, engine::textField(args, "claimId")));
  });
}

// Every export the page can ask for, by kind: the request's JSON in, the
// file out. An export is added with one entry here and one member of
// ExportRequest in desktop/engine/protocol.ts.
using Exporter = queries::ExportedFile (*)(queries::EngineState&, const json&);
// The table is built on the first call and kept. Its lambdas capture nothing, which is what lets
// them convert to the plain function pointer Exporter; state and arguments must therefore come in
// as parameters.
const std::map<std::string, Exporter, std::less<>>& exporters() {
  static const std::map<std::string, Exporter, std::less<>> table = {
      {"rawX12",
       [](queries::EngineState& state, const json& args) {
         // Works from the engine's state without an analysis id, and takes "today" where the
         // analysis exports take "now".
         return state.exportRawX12(engine::textField(args, "today"));
       }},
      {"workbook",
       [](queries::EngineState& state, const json& args) {
         return queries::exportWorkbook(state, analysisIdOf(args), engine::textField(args, "now"));
       }},
      {"linesCsv",
       [](queries::EngineState& state, const json& args) {
         return queries::exportLinesCsv(state, analysisIdOf(args), engine::textField(args, "now"));
       }},
      {"deadlines",
       [](queries::EngineState& state, const json& args) {
         // Item states live on the page, so this export needs them in its request, as the monthly
         // report does.
         return queries::exportDeadlines(state, analysisIdOf(args), engine::textField(args, "now"),
                                         statesOf(args));
       }},
      {"layoutCsv",
       [](queries::EngineState& state, const json& args) {
         const json* stored = engine::fieldOf(args, "layout");
         auto layout = stored ? engine::exportLayoutFromJson(*stored) : std::nullopt;
         // A layout that is missing and one that can't be read both end as an empty optional, so
         // one check covers them before it is dereferenced below.
         if (!layout) throw std::invalid_argument("The export names no readable layout.");
         return queries::exportLayoutCsv(state, analysisIdOf(args), *layout,
                                         engine::textField(args, "now"));
       }},
      {"monthlyReport",
       [](queries::EngineState& state, const json& args) {
         return queries::exportMonthlyReport(state, analysisIdOf(args),
                                             engine::textField(args, "now"),
                                             engine::textField(args, "workspaceName"),
                                             engine::textField(args, "tin"), statesOf(args));
       }},
      {"appealPdf",
       [](queries::EngineState& state, const json& args) {
         return queries::exportAppealPdf(state, analysisIdOf(args), engine::textField(args, "now"),
                                         engine::textField(args, "itemId"),
                                         engine::textField(args, "workspaceName"),
                                         engine::textField(args, "tin"));
       }},
      {"appealDocx",
       [](queries::EngineState& state, const json& args) {
         return queries::exportAppealDocx(state, analysisIdOf(args), engine::textField(args, "now"),
                                          engine::textField(args, "itemId"),
                                          engine::textField(args, "workspaceName"),
                                          engine::textField(args, "tin"));
       }},
      {"claimExtract",
       [](queries::EngineState& state, const json& args) {
         return queries::exportClaimExtract(state, analysisIdOf(args),
                                            engine::textField(args, "now"),
                                            engine::textField(args, "claimId"));
       }},
      // The deposit exports of the scope's payments are never masked.
      {"depositCsv",
       [](queries::EngineState& state, const json& args) {
         // Built from the current scope and not from an analysis id. The request's "today" is put
         // into the file name as it stands; when it is missing, the name has nothing between the
         // last underscore and ".csv", as far as textField gives empty text.
         return queries::ExportedFile{
             "quorvial_qbo_deposits_" + engine::textField(args, "today") + ".csv",
             "text/csv;charset=utf-8",
             quorvial::bank::buildDepositCsv(quorvial::bank::scopedPayments(state.scope()))};
       }},
      {"iif",
       [](queries::EngineState& state, const json& args) {
         return queries::ExportedFile{
             "quorvial_quickbooks_" + engine::textField(args, "today") + ".iif",
             "text/plain;charset=utf-8",
             quorvial::bank::buildIif(quorvial::bank::scopedPayments(state.scope()))};
       }},
  };
  return table;
}

val exportFile(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    const std::string kind = engine::textField(args, "kind");
    auto exporter = exporters().find(kind);
    // Checked before the iterator is used: calling through end() would be undefined behaviour.
    if (exporter == exporters().end())
      throw std::invalid_argument("Unknown export \"" + kind + "\".");
    // Held in a local until the return, because the views made below point into its strings while
    // they are being copied.
    queries::ExportedFile file = exporter->second(engineState(), args);
    val out = val::object();
    out.set("name", file.name);
    out.set("mediaType", file.mediaType);
    // Copied out of the module's memory at once: a view would not survive
    // the next allocation.
    auto copied = [](const std::string& bytes) {
      val view(emscripten::typed_memory_view(bytes.size(),
                                             reinterpret_cast<const unsigned char*>(bytes.data())));
      // Constructing a Uint8Array from another typed array copies the elements into a new buffer,
      // so the result no longer depends on `view`.
      return val::global("Uint8Array").new_(view);
    };
    // The reply carries either "bytes" or "parts", never both, and the page tells the two by which
    // key is there. An export with no parts is a single file even when its bytes are empty.
    if (file.parts.empty()) {
      out.set("bytes", copied(file.bytes));
    } else {
      val parts = val::array();
      for (const auto& part : file.parts) {
        val entry = val::object();
        entry.set("path", part.path);
        entry.set("bytes", copied(part.bytes));
        // Pushed in the order of file.parts, so the page receives the parts in the order the
        // export made them.
        parts.call<void>("push", entry);
      }
      out.set("parts", parts);
    }
    return out;
  });
}

// Hands each piece to the page's sink as a view of this module's memory,
// valid only during the call: the sink copies what it keeps.
class PageSink final : public quorvial::exports::PartSink {
 public:
  explicit PageSink(val sink) : sink_(std::move(sink)) {}
  // The path is copied into a std::string, which embind turns into a JavaScript string; unlike a
  // piece of bytes, the page may keep it.
  void part(std::string_view path) override { sink_.call<void>("part", std::string(path)); }
  void bytes(std::string_view piece) override {
    sink_.call<void>("bytes",
                     val(emscripten::typed_memory_view(
                         piece.size(), reinterpret_cast<const unsigned char*>(piece.data()))));
  }
  void progress(double share) override { sink_.call<void>("progress", share); }

 private:
  val sink_;
};

// The workbook written a step at a time, between other requests: begun,
// stepped until it ends, or dropped. One at a time.
std::unique_ptr<quorvial::exports::WorkbookWriter>& steppedWorkbook() {
  // Null until a workbook is begun and again after it ends or is dropped. Callers get a reference
  // to the pointer itself, so they can replace or reset what the next call will see.
  static std::unique_ptr<quorvial::exports::WorkbookWriter> writer;
  return writer;
}

val beginWorkbookSteps(const std::string& argsJson) {
  return guarded([&] {
    json args = argsOf(argsJson);
    queries::SteppedWorkbook stepped =
        queries::beginWorkbook(engineState(), analysisIdOf(args), engine::textField(args, "now"));
    // Taking the new writer destroys an unfinished earlier one. This happens only after
    // beginWorkbook has returned, so a begin that throws leaves the earlier writer as it was.
    steppedWorkbook() = std::move(stepped.writer);
    val out = val::object();
    // Only the name and media type go out here; the content follows through the sink of
    // stepWorkbook.
    out.set("name", stepped.file.name);
    out.set("mediaType", stepped.file.mediaType);
    return out;
  });
}

// One step into `sink`; false once the workbook has ended (and is dropped).
bool stepWorkbook(val sink) {
  return guarded([&] {
    auto& writer = steppedWorkbook();
    // Reached when no begin came first, and also by a step after the last one, since the writer is
    // reset at the end. The page must stop at the first false.
    if (!writer) throw std::logic_error("No workbook is being written.");
    PageSink pageSink(std::move(sink));
    const bool more = writer->step(pageSink);
    // `writer` refers to the static pointer, so this frees the finished workbook now and not at
    // the next begin.
    if (!more) writer.reset();
    return more;
  });
}

void dropWorkbook() {
  // Resetting a null pointer does nothing, so the page may call this whether or not a workbook is
  // under way.
  steppedWorkbook().reset();
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_engine) {
  emscripten::function("engineIngestFile", &ingestFile);
  emscripten::function("engineHoldBytes", &holdBytes);
  emscripten::function("engineIngestHeld", &ingestHeld);
  emscripten::function("engineDropHeld", &dropHeld);
  emscripten::function("engineConfirmCsv", &confirmCsv);
  emscripten::function("engineForget", &forget);
  emscripten::function("engineClear", &clearAll);
  emscripten::function("engineAnalyze", &analyze);
  emscripten::function("engineSetMasking", &setMasking);
  emscripten::function("engineTokens", &tokens);
  emscripten::function("engineItemStats", &itemStats);
  emscripten::function("engineQueuePage", &queuePage);
  emscripten::function("engineClaimsPage", &claimsPage);
  emscripten::function("engineClaimDetail", &claimDetail);
  emscripten::function("enginePrepareViews", &prepareViews);
  emscripten::function("enginePrepareSearch", &prepareSearch);
  emscripten::function("engineExportFile", &exportFile);
  emscripten::function("engineBeginWorkbook", &beginWorkbookSteps);
  emscripten::function("engineStepWorkbook", &stepWorkbook);
  emscripten::function("engineDropWorkbook", &dropWorkbook);
}
