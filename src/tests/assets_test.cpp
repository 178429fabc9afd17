/*
 * Checks how a request path is matched to a Brotli-packed embedded file, which body, type and
 * policy come back, and how inline scripts are cut out of HTML. Lookup and serving tests build
 * their own table with sample(), so a test may damage its entries without touching another. Policy
 * text goes through parse_policy, which turns it into ordered lists of sources. The last test
 * leaves the small table and compares the real embedded one with the page folder on disk, in both
 * directions.
 */
#include "src/app/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "src/app/config.hpp"
#include "tools/embed_assets/csp_hash.hpp"
#include "tools/embed_assets/inline_scripts.hpp"

namespace quorvial::app {
namespace {

// size is the buffer's capacity going in and the number of bytes written coming out, so the resize
// afterwards cuts off the unused tail.
std::string compress(const std::string& plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 64;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small table built the way the generator builds the real one.
struct FakeTable {
  std::vector<std::pair<std::string, std::string>> plain;  // key, bytes (sorted)
  std::vector<std::string> packed;
  // The data pointers in here point into packed. A copied FakeTable would still point at the
  // strings of the original, so keep the object that was built and do not copy it.
  AssetTable table;
  explicit FakeTable(std::vector<std::pair<std::string, std::string>> files)
      : plain(std::move(files)) {
    // Sorting has to come before packing, because plain[i] and packed[i] are paired by index from
    // here on.
    std::sort(plain.begin(), plain.end());
    packed.reserve(plain.size());
    for (const auto& [key, bytes] : plain) packed.push_back(compress(bytes));
    // Entries are made only once packed is complete. A short string keeps its bytes inside the
    // string object, so a later reallocation of the vector would leave data pointing at freed
    // memory.
    for (std::size_t i = 0; i < plain.size(); ++i) {
      table.files.push_back({plain[i].first,
                             reinterpret_cast<const unsigned char*>(packed[i].data()),
                             packed[i].size(), plain[i].second.size()});
    }
    // These hashes belong in the policy of each page, while those in page_script_hashes apply to
    // their own page alone.
    table.global_script_hashes = {"'sha256-worker='", "'sha256-main='"};
    table.page_script_hashes["/index.html"] = {"'sha256-inline='"};
  }
};

// The wasm bytes start with a zero, so their length is given as 4; built from the bare literal the
// string would be empty.
FakeTable sample() {
  return FakeTable({{"/index.html", "<html>page</html>"},
                    {"/report.html", "<html>report</html>"},
                    {"/docs/index.html", "<html>docs</html>"},
                    {"/assets/main.js", "console.log(1)"},
                    {"/assets/core.wasm", std::string("\0asm", 4)},
                    {"/assets/app.css", "body{}"},
                    {"/favicon.svg", "<svg/>"},
                    {"/app-icon.png", "\x89PNG"},
                    {"/ipc.html", "<html>not a command</html>"}});
}

TEST(AssetLookup, FindsTheFileOrFallsBackToThePage) {
  FakeTable fake = sample();
  // Query and fragment are cut off before matching, so "/report?x=/docs" is looked up as
  // "/report". A name without extension can match either its .html file or the index.html of a
  // folder, with or without a closing slash. What matches nothing, the empty path included, gets
  // the page.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/x/y", "/index.html"},
      {"/no/such", "/index.html"},
      {"/report", "/report.html"},
      {"/report/", "/report.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/main.js", "/assets/main.js"},
      {"/assets/main.js?v=3", "/assets/main.js"},
      {"/assets/main.js#top", "/assets/main.js"},
      {"/report?x=/docs", "/report.html"},
      {"/ipc", "/ipc.html"},  // only the /ipc/ folder is reserved
  };
  for (const auto& [path, key] : cases) {
    const EmbeddedFile* file = find_asset(fake.table, path);
    // ASSERT ends the test here on null, so the next line can read file->key.
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(file->key, key) << path;
  }
}

TEST(AssetLookup, CommandPathsNeverFindThePage) {
  FakeTable fake = sample();
  // The last path would lead to the page if its dots were resolved. It starts with /ipc/ and so
  // must find nothing, just like the others.
  for (const char* path : {"/ipc/", "/ipc/take_incoming", "/ipc/x?y", "/ipc/../index.html"}) {
    EXPECT_EQ(find_asset(fake.table, path), nullptr) << path;
    EXPECT_EQ(serve_asset(fake.table, configured_csp(), path).status, 404) << path;
  }
}

// The type follows from the key alone, so no table is needed; a name without a dot, like
// "/LICENSE", gets the general binary type.
TEST(AssetLookup, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-B1DSafpC.js", "text/javascript; charset=utf-8"},
      {"/assets/w.mjs", "text/javascript; charset=utf-8"},
      {"/assets/index.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/app-icon.png", "image/png"},
      {"/assets/core.wasm", "application/wasm"},
      {"/manifest.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(AssetServe, ScriptsComeWithoutPolicyAndPagesWithIt) {
  FakeTable fake = sample();
  AssetResponse js = serve_asset(fake.table, configured_csp(), "/assets/main.js");
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(js.body, "console.log(1)");
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
  EXPECT_FALSE(js.csp.has_value());

  AssetResponse wasm = serve_asset(fake.table, configured_csp(), "/assets/core.wasm");
  EXPECT_EQ(wasm.body, std::string("\0asm", 4));

  // No key matches this path, so the reply is the index page, and it must carry a policy just as a
  // direct request would.
  AssetResponse page = serve_asset(fake.table, configured_csp(), "/deep/link");
  EXPECT_EQ(page.body, "<html>page</html>");
  ASSERT_TRUE(page.csp.has_value());
  AssetResponse report = serve_asset(fake.table, configured_csp(), "/report");
  ASSERT_TRUE(report.csp.has_value());
  // Only index.html has inline scripts.
  EXPECT_EQ(report.csp->find("'sha256-inline='"), std::string::npos);
  EXPECT_NE(report.csp->find("'sha256-main='"), std::string::npos);
}

TEST(AssetServe, ABrokenFileCountsAsMissing) {
  FakeTable fake = sample();
  static const unsigned char garbage[] = {1, 2, 3, 4, 5};
  for (EmbeddedFile& file : fake.table.files) {
    // Only the packed bytes and their size change; the key stays, so the lookup still finds the
    // entry and the failure shows up when unpacking.
    if (file.key == "/report.html") file.data = garbage, file.size = sizeof garbage;
  }
  // The file cannot be unpacked, so the request is answered as for an unknown path, with the page.
  EXPECT_EQ(serve_asset(fake.table, configured_csp(), "/report").body, "<html>page</html>");
  // Now the page itself is broken too. Nothing is left to fall back to, which gives 500 and not
  // the 404 of a command path.
  for (EmbeddedFile& file : fake.table.files) file.data = garbage, file.size = sizeof garbage;
  EXPECT_EQ(serve_asset(fake.table, configured_csp(), "/").status, 500);
}

// Splits at semicolons, then at blanks; the first word is the name and the rest are its sources in
// order. "font-src 'self' data:" becomes font-src with the two entries 'self' and data:.
Directives parse_policy(const std::string& text) {
  Directives out;
  std::stringstream in(text);
  std::string directive;
  while (std::getline(in, directive, ';')) {
    std::stringstream words(directive);
    std::string name, source;
    words >> name;
    // Must run before out[name], which creates the entry; after it, the count would be 1 for a
    // first occurrence too.
    EXPECT_EQ(out.count(name), 0u) << name;
    auto& sources = out[name];
    while (words >> source) sources.push_back(source);
  }
  return out;
}

TEST(ContentSecurityPolicy, TenDirectivesWithHashesInOrderInlineLast) {
  FakeTable fake = sample();
  Directives policy = parse_policy(build_csp(configured_csp(), fake.table, "/index.html"));
  // The size is checked before the lookups below, since policy[...] adds an empty entry for a name
  // that is absent.
  ASSERT_EQ(policy.size(), 10u);
  using V = std::vector<std::string>;
  // Configured sources come first, then the global hashes in table order, then the hashes of the
  // requested page.
  EXPECT_EQ(policy["script-src"], (V{"'self'", "'wasm-unsafe-eval'", "'sha256-worker='",
                                     "'sha256-main='", "'sha256-inline='"}));
  EXPECT_EQ(policy["style-src"], (V{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(policy["connect-src"], (V{"quorvial://localhost/ipc/"}));
  EXPECT_EQ(policy["default-src"], (V{"'self'"}));
  EXPECT_EQ(policy["base-uri"], (V{"'self'"}));
  EXPECT_EQ(policy["font-src"], (V{"'self'", "data:"}));
  EXPECT_EQ(policy["frame-src"], (V{"'none'"}));
  EXPECT_EQ(policy["img-src"], (V{"'self'", "data:", "blob:"}));
  EXPECT_EQ(policy["object-src"], (V{"'none'"}));
  EXPECT_EQ(policy["worker-src"], (V{"'self'", "blob:"}));
}

// A policy hash covers the exact script text, so line breaks and indentation must survive. Tag
// names match in any case, "scripts" is another tag, a script with src is skipped, and a body of
// one line break still counts.
TEST(InlineScripts, ExactTextBetweenTagsOfScriptsWithoutSource) {
  std::string html =
      "<head>\n    <script>\n      var a = 1;\n    </script>\n"
      "<script type=\"module\" crossorigin src=\"./assets/index.js\"></script>"
      "<SCRIPT data-x='1'>b()</SCRIPT><scripts>no</scripts><script>\n</script>";
  std::vector<std::string> expected = {"\n      var a = 1;\n    ", "b()", "\n"};
  EXPECT_EQ(tools::inline_scripts(html), expected);
}

// --- the table this build embeds ------------------------------------------

std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened gives an empty string, not an error, so the comparisons in the
  // caller have to notice it.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

TEST(EmbeddedPage, TableIsExactlyThePageBuild) {
  const AssetTable& table = embedded_assets();
  std::filesystem::path dist = QUORVIAL_PAGE_DIST;
  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) {
      // Brings disk paths into the form of the table's keys: assets/main.js below dist becomes
      // "/assets/main.js".
      on_disk.insert("/" + std::filesystem::relative(entry.path(), dist).generic_string());
    }
  }
  std::set<std::string> embedded;
  std::vector<std::string> script_hashes;
  for (const EmbeddedFile& file : table.files) {
    embedded.insert(std::string(file.key));
    // The leading slash must go, because joining a path with an absolute one would discard dist.
    std::string plain = read_file(dist / std::string(file.key.substr(1)));
    AssetResponse served = serve_asset(table, configured_csp(), file.key);
    EXPECT_EQ(served.body, plain) << file.key;
    std::string key(file.key);
    // The size checks keep the subtraction from wrapping around on very short keys.
    if (key.size() > 3 && (key.substr(key.size() - 3) == ".js" ||
                           (key.size() > 4 && key.substr(key.size() - 4) == ".mjs"))) {
      script_hashes.push_back(tools::csp_hash(served.body));
    }
  }
  EXPECT_EQ(embedded, on_disk);
  // Both are vectors, so the hashes must also be in the order of the table's files.
  EXPECT_EQ(table.global_script_hashes, script_hashes);
  EXPECT_FALSE(script_hashes.empty());

  // The inline script hash covers exactly its text in the built page.
  std::vector<std::string> inline_hashes;
  for (const std::string& script : tools::inline_scripts(read_file(dist / "index.html"))) {
    inline_hashes.push_back(tools::csp_hash(script));
  }
  auto page = table.page_script_hashes.find("/index.html");
  ASSERT_NE(page, table.page_script_hashes.end());
  EXPECT_EQ(page->second, inline_hashes);
  Directives policy = parse_policy(*serve_asset(table, configured_csp(), "/").csp);
  EXPECT_EQ(policy["script-src"].back(), inline_hashes.back());
}

}  // namespace
}  // namespace quorvial::app
