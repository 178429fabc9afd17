#include "tools/cli/loading.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <unordered_map>

#include "core/readers/csv_import.hpp"
#include "core/readers/dispatch.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/inputs.hpp"

namespace quorvial::cli {
namespace {

// A record kept by kind, a claim CSV export mapped automatically (or left
// out when a required column is not found), a file the dispatcher could not
// read reported.
void load(const std::string& name, readers::ReadRecord& record, Loaded& out) {
  switch (record.type) {
    case readers::ReadRecord::Type::remit:
      out.remits.push_back(std::move(*record.remit));
      return;
    case readers::ReadRecord::Type::submission:
      out.submissions.push_back(std::move(*record.submission));
      return;
    case readers::ReadRecord::Type::ack:
      out.acks.push_back(std::move(*record.ack));
      return;
    case readers::ReadRecord::Type::csv: {
      if (record.rows.empty()) return;
      readers::ColumnMapping mapping = readers::autoMapColumns(record.rows.front());
      for (const auto& field : readers::csvClaimFields)
        if (field.required && mapping.find(field.key) == mapping.end()) {
          std::cerr << name << ": no column found for \"" << field.label << "\"; file left out\n";
          return;
        }
      out.submissions.push_back(readers::buildCsvClaims(
          record.rows, mapping, name, "csv" + std::to_string(out.submissions.size() + 1)));
      return;
    }
    case readers::ReadRecord::Type::error:
      std::cerr << name << ": " << record.message << "\n";
      return;
  }
}

}  // namespace

bool isIsoDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  return readers::isCalendarDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)),
                                 std::stoi(s.substr(8, 2)));
}

void readInputs(const std::vector<std::string>& paths,
                const std::function<void(const std::string&, readers::ReadRecord&)>& use) {
  // A long list is read as the page takes a corpus: one drop after another,
  // each of at most 200 files, so that every file named is read (a list of
  // 837s sorted before their 835s would otherwise fill the one request).
  std::int64_t counter = 0;
  // An X12 file given twice, byte for byte, is read once, as on the page.
  std::unordered_map<std::string, std::string> keptByDigest;
  for (std::size_t start = 0; start < paths.size(); start += readers::maxFilesPerParse) {
    const std::size_t end = std::min(paths.size(), start + readers::maxFilesPerParse);
    Inputs inputs = expandInputs({paths.begin() + static_cast<std::ptrdiff_t>(start),
                                  paths.begin() + static_cast<std::ptrdiff_t>(end)});
    for (const auto& [name, reason] : inputs.archiveErrors)
      std::cerr << name << ": " << readers::kZipFailedPrefix << reason << "\n";
    for (auto& file : inputs.files) {
      if (!file.error.empty()) {
        std::cerr << file.name << ": " << readers::kZipFailedPrefix << file.error << "\n";
        continue;
      }
      std::string digest = readers::contentDigest(file.bytes);
      if (auto kept = keptByDigest.find(digest); kept != keptByDigest.end()) {
        std::cerr << file.name << ": " << readers::kAlreadyLoadedPrefix << kept->second << "\n";
        continue;
      }
      // Handed over: a UTF-8 file's bytes become its kept text.
      readers::ReadRecord record =
          readers::readTakenFileRecord(file.name, std::move(file.bytes), counter);
      if (record.type == readers::ReadRecord::Type::remit ||
          record.type == readers::ReadRecord::Type::submission ||
          record.type == readers::ReadRecord::Type::ack)
        keptByDigest.emplace(std::move(digest), file.name);
      file.bytes.clear();
      file.bytes.shrink_to_fit();
      use(file.name, record);
    }
    if (inputs.beyond > 0)
      std::cerr << inputs.beyond << " more files: " << readers::kCapMessage << "\n";
  }
}

Loaded loadFiles(const std::vector<std::string>& paths) {
  Loaded loaded;
  readInputs(paths, [&](const std::string& name, readers::ReadRecord& record) {
    load(name, record, loaded);
  });
  return loaded;
}

namespace {

nlohmann::json readSettings(const std::string& settingsPath) {
  nlohmann::json settings = nlohmann::json::object();
  if (!settingsPath.empty()) {
    settings = nlohmann::json::parse(readFile(settingsPath), nullptr, false);
    if (!settings.is_object())
      throw std::invalid_argument(settingsPath + " is not a JSON object of analysis settings");
  }
  return settings;
}

}  // namespace

engine::AnalysisOptions readAnalysisOptions(const std::string& settingsPath,
                                            const std::string& today) {
  nlohmann::json settings = readSettings(settingsPath);
  settings["today"] = today;
  return engine::analysisOptionsFromJson(settings);
}

engine::Workspace readWorkspace(const std::string& settingsPath) {
  const nlohmann::json settings = readSettings(settingsPath);
  nlohmann::json stored = nlohmann::json::object();
  if (auto found = settings.find("workspace"); found != settings.end())
    stored = {{"v", 2}, {"workspaces", nlohmann::json::array({*found})}};
  return engine::normalizePersistedState(stored).workspaces.front();
}

}  // namespace quorvial::cli
