// The resident store's analyses: one scope analysed again reuses its built
// lines, another scope starts over, and neither may give anything but what a
// fresh analysis of the same files gives.
#include "core/resident/resident.hpp"

#include <gtest/gtest.h>

#include "core/demo/demo.hpp"
#include "core/engine/analysis.hpp"

namespace quorvial::resident {
namespace {

TEST(ResidentAnalysis, ScopesAndSettingsChangesGiveFreshResults) {
  auto files = demo::generateDemoFiles("2026-12-16");
  std::vector<readers::RemitFile> remitFiles;
  for (std::size_t i = 1; i < files.size(); ++i)
    remitFiles.push_back(
        readers::parse835(files[i].text, files[i].name, {"r" + std::to_string(i), 0}));
  readers::SubmissionFile claims = readers::parse837(files[0].text, files[0].name, {"s1"});

  ResidentStore store;
  EXPECT_THROW(store.lastAnalysis(), std::invalid_argument);
  std::vector<int> remits;
  for (const auto& f : remitFiles) remits.push_back(store.addRemit(f));
  int subs = store.addSubmission(claims);
  int all = store.makeScope(remits, {subs}, "", {});
  int first = store.makeScope({remits[0]}, {subs}, "", {});
  // Another scope of every file (as a workspace change that keeps them all).
  int again = store.makeScope(remits, {subs}, "", {});

  engine::AnalysisOptions plain;
  plain.today = "2026-12-16";
  engine::AnalysisOptions changed = plain;
  changed.minSamples = 2;
  changed.ghostDays = 90;
  changed.feeSchedule = {{"f1", "*", "99213", std::nullopt, 9000}};

  auto fresh = [&](const std::vector<const readers::RemitFile*>& r,
                   const engine::AnalysisOptions& o) {
    return engine::analysisResultJson(engine::analyzeRemits(r, {&claims}, o));
  };
  std::vector<const readers::RemitFile*> everyFile;
  for (const auto& f : remitFiles) everyFile.push_back(&f);

  struct Step {
    int scope;
    const engine::AnalysisOptions* options;
  };
  for (const Step& step :
       {Step{all, &plain}, Step{all, &changed}, Step{first, &changed}, Step{all, &plain},
        Step{again, &changed}, Step{all, &plain}, Step{all, &changed}}) {
    std::string got = engine::analysisResultJson(store.analyzeScope(step.scope, *step.options, {}));
    EXPECT_EQ(got, step.scope != first ? fresh(everyFile, *step.options)
                                       : fresh({&remitFiles[0]}, *step.options));
    EXPECT_EQ(engine::analysisResultJson(store.lastAnalysis()), got);
  }

  // The files of the last analysis stay with it when they are forgotten;
  // a released scope cannot be analysed again.
  for (int h : remits) store.removeFile(h);
  store.releaseScope(all);
  EXPECT_EQ(engine::analysisResultJson(store.lastAnalysis()), fresh(everyFile, changed));
  EXPECT_THROW(store.analyzeScope(all, plain, {}), std::invalid_argument);
  EXPECT_EQ(engine::analysisResultJson(store.analyzeScope(first, plain, {})),
            fresh({&remitFiles[0]}, plain));
}

}  // namespace
}  // namespace quorvial::resident
