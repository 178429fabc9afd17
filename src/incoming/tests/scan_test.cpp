/*
 * Checks how a folder scan chooses files, from the small tests up to the whole walk.
 * has_edi_extension judges the name and looks_like_edi the first 4096 bytes, while scan_folder
 * combines such checks with limits on depth, file size and number of results. The trees are built
 * on disk with decoys beside the wanted files, and results are compared as paths relative to the
 * folder, in order.
 */
#include "src/incoming/scan.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "src/incoming/tests/helpers.hpp"

namespace quorvial::incoming {
namespace {

using testing::TempDir;

// The "ST*835" part is what makes this pass the content test; an ISA and GS header without it is
// refused below.
const std::string kRemit = "ISA*00*          *00*          *ZZ*SENDER~GS*HP~ST*835*0001~";

// The extra 1 drops the separator after the folder. Each path must start with the folder's own
// path, or the cut falls in the wrong place.
std::vector<std::string> relative(const TempDir& dir, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(p.substr(dir.path().size() + 1));
  return out;
}

TEST(EdiExtension, TheFourteenAndNothingElse) {
  // Case is ignored and only the last extension of the last component counts, so a dot in a folder
  // name has no effect.
  for (const char* name : {"a.835", "a.837", "a.277", "a.999", "a.era", "a.edi", "a.x12", "a.txt",
                           "a.dat", "a.rsp", "a.ack", "a.zip", "a.rmt", "a.out", "A.EDI", "x.Rmt",
                           ".hidden.835", "/d.ir/a.835", "a.b.835"})
    EXPECT_TRUE(has_edi_extension(name)) << name;
  // ".835" is a bare hidden name without an extension, unlike ".hidden.835" above. A trailing
  // space also makes a different extension.
  for (const char* name : {"a.csv", "a.pdf", "x.edi.bak", "noext", ".835", "a.", "a.8355",
                           "/dir.835/file", "a.835 ", "a.x 12"})
    EXPECT_FALSE(has_edi_extension(name)) << name;
}

TEST(LooksLikeEdi, SignatureAndTransactionHeaders) {
  TempDir dir;
  struct Case {
    std::string content;
    bool expected;
  };
  // A header such as "ST*835" is 6 bytes. After 4091 bytes it would end at byte 4097, one too far;
  // after 4090 it ends at 4096 and still counts.
  const std::string padding(4091, 'x');
  // A transaction header may stand anywhere in the window, even after bytes that are not text, but
  // the zip signature counts only at the very start.
  const std::vector<Case> cases = {
      {kRemit, true},
      {"ST|835|0001", true},
      {"ST^999^0001", true},
      {"ST*837*0001", true},
      {"ST*277*0001", true},
      {"ST|277", true},
      {std::string("PK\x03\x04", 4), true},
      {std::string("\xFF\xFE\x80ST*999", 9), true},
      {"ISA*00~GS*HP~", false},
      {"ST*836*0001", false},
      {"ST-835", false},
      {"st*835", false},
      {"S T*835", false},
      {std::string("PK\x03", 3), false},
      {std::string("xPK\x03\x04", 5), false},
      {padding + "ST*8", false},
      {padding + "ST*835", false},  // header crosses byte 4096
      {std::string(4096, ' ') + "ST*835", false},
      {std::string(4090, ' ') + "ST*835", true},  // ends exactly at byte 4096
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string path = testing::write(dir / ("f" + std::to_string(i) + ".txt"), cases[i].content);
    EXPECT_EQ(looks_like_edi(path), cases[i].expected)
        << i << ": " << cases[i].content.substr(0, 40);
  }
  EXPECT_FALSE(looks_like_edi(dir / "missing.835"));
  EXPECT_FALSE(looks_like_edi(testing::fifo(dir / "pipe.835"))) << "a FIFO is never read";
  EXPECT_FALSE(looks_like_edi(dir.path()));
}

TEST(FolderScan, DepthNamesLinksAndContent) {
  TempDir dir;
  // This folder is four levels below the root, the deepest one scanned; the file in "e", at level
  // five, must be missing from the result.
  testing::write(dir / "a/b/c/d/x.835", kRemit);
  testing::write(dir / "a/b/c/d/e/x.835", kRemit);
  // A .csv file is taken by its name in either case, without a look at its content, but the empty
  // one below is left out.
  testing::write(dir / "Claims.CSV", "anything at all");
  testing::write(dir / "claims.csv", "");
  testing::write(dir / "remit.txt", kRemit);
  testing::write(dir / "notes.txt", "meeting notes");
  // Despite its name this is a regular file, with "|" as its separator; the real FIFOs are made
  // further down.
  testing::write(dir / "pipe.835", "ST|835|0001");
  testing::write(dir / "batch.zip", std::string("PK\x03\x04rest", 8));
  testing::write(dir / "fake/batch.zip", "not a zip");
  testing::write(dir / "report.pdf", kRemit);
  testing::write(dir / "x.edi.bak", kRemit);
  testing::write(dir / "noext", kRemit);
  testing::write(dir / ".hidden.835", kRemit);
  // Hidden files and hidden folders are passed over, although the extension test alone accepts
  // ".hidden.835".
  testing::write(dir / ".git/objects/remit.835", kRemit);
  testing::write(dir / "elsewhere/inner.835", kRemit);
  // Links are not followed, so inner.835 is found once, under its real folder, and remit.txt is
  // not listed again as linked-file.835.
  testing::symlink(dir / "elsewhere", dir / "linked-folder");
  testing::symlink(dir / "remit.txt", dir / "linked-file.835");
  testing::fifo(dir / "fifo.835");
  testing::fifo(dir / "fifo.csv");
  testing::sparse(dir / "sizes/exact.835", 209'715'200);
  testing::sparse(dir / "sizes/over.csv", 209'715'201);
  testing::sparse(dir / "sizes/exact.csv", 209'715'200);

  EXPECT_EQ(
      relative(dir, scan_folder(dir.path())),
      (std::vector<std::string>{"Claims.CSV", "a/b/c/d/x.835", "batch.zip", "elsewhere/inner.835",
                                "pipe.835", "remit.txt", "sizes/exact.csv"}))
      << "a sparse file of zeros has no header, so only exact.csv (taken by name) is kept";
}

TEST(FolderScan, ExactSizeBoundForContentTestedFiles) {
  TempDir dir;
  // A header at the front and the rest sparse: the limit is on size alone.
  for (const auto& [name, size] : {std::pair<std::string, off_t>{"exact.835", 209'715'200},
                                   std::pair<std::string, off_t>{"over.835", 209'715'201}}) {
    testing::sparse(dir / name, size);
    // "r+" writes over the start and keeps the length; "w" would cut the file to nothing and lose
    // the size under test.
    FILE* f = std::fopen((dir / name).c_str(), "r+");
    std::fputs("ST*835*0001~", f);
    std::fclose(f);
  }
  EXPECT_EQ(relative(dir, scan_folder(dir.path())), std::vector<std::string>{"exact.835"});
}

TEST(FolderScan, StopsAt500InByteOrderDepthFirst) {
  TempDir dir;
  // 600 qualifying files: 100 in an early subfolder, 500 beside it.
  for (int i = 0; i < 100; ++i) testing::write(dir / ("A-sub/" + std::to_string(i) + ".csv"), "x");
  // Starting at 1000 gives every number four digits, so byte order and numeric order agree for
  // these names.
  for (int i = 0; i < 500; ++i)
    testing::write(dir / ("f" + std::to_string(1000 + i) + ".csv"), "x");
  testing::write(dir / "B.835", kRemit);
  testing::write(dir / "a.835", kRemit);
  std::vector<std::string> found = relative(dir, scan_folder(dir.path()));
  ASSERT_EQ(found.size(), 500u);
  // "0.csv", "1.csv", "10.csv", ... "99.csv" in byte order come first.
  EXPECT_EQ(found[0], "A-sub/0.csv");
  EXPECT_EQ(found[1], "A-sub/1.csv");
  EXPECT_EQ(found[2], "A-sub/10.csv");
  EXPECT_EQ(found[99], "A-sub/99.csv");
  EXPECT_EQ(found[100], "B.835") << "upper case sorts before lower case";
  EXPECT_EQ(found[101], "a.835");
  EXPECT_EQ(found[102], "f1000.csv");
  // 100 from the subfolder plus B.835 and a.835 leave 398 places, filled by f1000 to f1397.
  EXPECT_EQ(found.back(), "f1397.csv");

  // Entries already in the list count towards the cap: 499 + 1 = 500, so just one file is added.
  std::vector<std::string> partial(499, "already");
  collect_files(dir.path(), 0, partial);
  EXPECT_EQ(partial.size(), 500u);
  std::vector<std::string> too_deep;
  // The depth argument is where the walk starts, and 5 is already past the deepest level scanned.
  collect_files(dir.path(), 5, too_deep);
  EXPECT_TRUE(too_deep.empty());

  // A scan cancelled part way (the program closing) ends with what it has.
  int asked = 0;
  // Ten questions are answered "go on" and the eleventh stops the walk. Nine files come back, so
  // questions and files do not match one to one; a change in where the scan asks will change this
  // number.
  EXPECT_EQ(scan_folder(dir.path(), [&asked] { return ++asked > 10; }).size(), 9u);
  EXPECT_TRUE(scan_folder(dir.path(), [] { return true; }).empty());
}

TEST(FolderScan, UnreadableOrMissingFolderFindsNothing) {
  TempDir dir;
  EXPECT_TRUE(scan_folder(dir / "missing").empty());
  EXPECT_TRUE(scan_folder(testing::write(dir / "file.835", kRemit)).empty());
  // The one file found is the file.835 written by the line above, so these two lines must stay in
  // this order.
  EXPECT_TRUE(scan_folder(dir.path() + "/").size() == 1u) << "a trailing separator is fine";
}

}  // namespace
}  // namespace quorvial::incoming
