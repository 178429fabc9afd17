// The command line reads a long, mixed list of files whole: a corpus whose
// 837s sort before its 835s once gave an analysis (and a workbook) of no
// remittance at all, because only the first 200 files were read.
#include "tools/cli/loading.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/cli/commands.hpp"
#include "tools/cli/zip_archive.hpp"
#include "tools/cli/zip_writer.hpp"

namespace quorvial::cli {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(QUORVIAL_SOURCE_DIR) / "core/engine/tests/fixtures/multi";

class LongList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvial-cli-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // 200 claim files first, as a shell sorts "claims-*" before "remit-*",
    // then the remittance and an acknowledgement file.
    // Each copy differs by its trailing line ends: a byte-identical copy
    // would be read once.
    const std::string claims = readFile((kFixtures / "lakeside_claims.837").string());
    for (int i = 1; i <= 200; ++i) {
      const fs::path to = dir_ / ("claims-" + std::to_string(1000 + i) + ".837");
      std::ofstream(to, std::ios::binary)
          << claims << std::string(static_cast<std::size_t>(i), '\n');
      paths_.push_back(to.string());
    }
    fs::copy_file(kFixtures / "medicare_era.835", dir_ / "remit-1.835");
    fs::copy_file(kFixtures / "summit_277ca.277", dir_ / "status.277");
    paths_.push_back((dir_ / "remit-1.835").string());
    paths_.push_back((dir_ / "status.277").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::vector<std::string> paths_;
};

TEST_F(LongList, EveryFileIsReadInDropsOf200) {
  const Loaded loaded = loadFiles(paths_);
  EXPECT_EQ(loaded.submissions.size(), 200u);
  ASSERT_EQ(loaded.remits.size(), 1u);
  EXPECT_EQ(loaded.acks.size(), 1u);
  EXPECT_EQ(loaded.remits[0].name, "remit-1.835");
}

TEST_F(LongList, AByteIdenticalFileIsReadOnce) {
  fs::copy_file(kFixtures / "medicare_era.835", dir_ / "again.835");
  ::testing::internal::CaptureStderr();
  const Loaded loaded = loadFiles({paths_[200], (dir_ / "again.835").string(), paths_[201]});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded.remits.size(), 1u);
  EXPECT_EQ(loaded.acks.size(), 1u);
  EXPECT_NE(said.find("again.835: Already loaded: remit-1.835\n"), std::string::npos) << said;
}

TEST_F(LongList, TheWorkbookCountsTheRemittance) {
  const fs::path out = dir_ / "out.xlsx";
  std::vector<std::string> args = {"workbook", "--today", "2026-12-16", "-o", out.string()};
  args.insert(args.end(), paths_.begin(), paths_.end());
  ASSERT_EQ(commands().at("export").run(args), 0);

  const ZipContents zip = readZip("out.xlsx", readFile(out.string()));
  std::string summary;
  for (const ZipMember& member : zip.members)
    if (member.name == "out.xlsx/sheet1.xml") summary = member.bytes;
  ASSERT_FALSE(summary.empty());
  EXPECT_NE(summary.find("Files</t></is></c><c r=\"B2\"><v>1</v>"), std::string::npos);
}

// The archives of one drop share the 1 GiB bound: what the earlier ones
// inflated counts against the later ones, declared or not.
TEST(ZipDrop, TheBoundHoldsForTheWholeDrop) {
  const std::string text(5000, 'x');
  const std::string zip = writeZip({{"a.txt", text}}, 6, "2026-01-01T00:00:00Z");
  DropBudget drop{kMaxArchiveBytes - text.size() - 10};
  EXPECT_EQ(readZip("one.zip", zip, SIZE_MAX, drop).members.at(0).bytes, text);
  EXPECT_EQ(drop.inflated, kMaxArchiveBytes - 10);
  try {
    readZip("two.zip", zip, SIZE_MAX, drop);
    FAIL();
  } catch (const ZipError& e) {
    EXPECT_STREQ(e.what(), kDropTooLarge);
  }
  // A fresh drop reads it.
  EXPECT_EQ(readZip("two.zip", zip).members.size(), 1u);
}

}  // namespace
}  // namespace quorvial::cli
