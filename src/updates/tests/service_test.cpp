// The real self-update service against the loopback HTTPS server, with
// minisign keys made for this run: what installs, and what must not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "src/updates/check.hpp"
#include "src/updates/minisign.hpp"
#include "src/updates/self_update.hpp"
#include "src/updates/tests/support.hpp"

namespace quorvial::updates {
namespace {

using namespace testing;

// The two programs differ in content, so reading the target tells which one is installed.
const std::string kOld = "#!/bin/sh\necho old program\n";
const std::string kNew = "#!/bin/sh\necho new program 0.10.0\n";
const std::string kTail = "\n\nYou can download the latest version from quorvial.com/download.";

// Both pairs are sound. Only the public half of good is given to the service, which makes a
// signature by other correct but not acceptable.
struct Keys {
  TempDir dir;
  TestKey good = make_test_key(dir, "good");
  TestKey other = make_test_key(dir, "other");
};
// Made once, on first use, and shared by all tests in this program.
Keys& keys() {
  static Keys k;
  return k;
}

// Publishes /<name>/latest.json offering `version` with `package` at
// `package_path` (default /<name>/quorvial.bin) and the given signature.
std::string publish(const std::string& name, const std::string& version,
                    const std::string& signature, std::string package_url = "") {
  ReleaseServer& server = shared_server();
  // Without an address the description points at the file signed_package writes. Tests pass
  // another one to make the download fail or take a detour.
  if (package_url.empty()) package_url = server.url("/" + name + "/quorvial.bin");
  nlohmann::json release = {
      {"version", version},
      {"notes", "Fixes"},
      {"platforms", {{platform_key(), {{"url", package_url}, {"signature", signature}}}}}};
  write_file(server.root() + "/" + name + "/latest.json", release.dump());
  return server.url("/" + name + "/latest.json");
}

// Signs kNew for `name` and returns its signature; `edit` may change the
// served package after signing.
std::string signed_package(const std::string& name, const TestKey& key, bool legacy = false) {
  // Each caller uses its own name and so its own folder on the server, which keeps one case's
  // package from overwriting another's.
  std::string file = shared_server().root() + "/" + name + "/quorvial.bin";
  write_file(file, kNew);
  return sign_file(key, file, legacy);
}

// A target file in its own folder, updated by the real service. Only the dialogs, the opener and
// the final exec are replaced, and what they were asked is kept for the expectations.
struct Installation {
  TempDir dir;
  std::string target = dir / "quorvial";
  FakeDialogs dialogs;
  FakeOpener opener;
  std::vector<std::string> execs;
  bool saved_state = false;

  Installation() {
    write_file(target, kOld);
    ::chmod(target.c_str(), 0755);
  }

  // Runs one interactive check that accepts the offer.
  std::uint64_t max_package_bytes = 1 << 20;

  void check(const std::string& endpoint, const std::string& pubkey, bool accept = true) {
    // The target is named outright; without it the service would fall back to the running program,
    // which here is the test itself.
    nlohmann::json plugins = {
        {"updater", {{"pubkey", pubkey}, {"endpoint", endpoint}, {"target", target}}}};
    SelfUpdateOptions options;
    options.running_version = "0.2.0";
    options.http.ca_file = shared_server().ca_file();
    options.http.connect_timeout_seconds = 5;
    options.http.description_timeout_seconds = 10;
    options.http.package_timeout_seconds = 10;
    options.http.max_package_bytes = max_package_bytes;
    options.before_restart = [this] { saved_state = true; };
    // Only records the path. A real exec would end the test process before anything could be
    // checked.
    options.exec = [this](const std::string& program) { execs.push_back(program); };
    // The same settings go in twice: the app looks at them to see whether there is a key, the
    // service to get its key, address and target.
    UpdateApp app{plugins.dump(), "0.2.0", dialogs, opener,
                  make_self_update_service(plugins.dump(), options)};
    dialogs.choice = accept ? 0 : 1;
    check_for_updates(app, true);
  }

  // For a package that was offered and accepted but refused during the install. The old bytes, the
  // folder's listing, the unused exec and the unsaved state together show that the failure came
  // before any lasting change.
  void expect_untouched(const std::string& failure) {
    SCOPED_TRACE(failure);
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Update available", "Update failed"}));
    // The expectation above does not stop the test, so this guards the index when fewer dialogs
    // were shown.
    if (dialogs.shown.size() == 2) {
      EXPECT_EQ(dialogs.shown[1].text, failure + kTail);
    }
    EXPECT_EQ(read_file(target), kOld);
    // The download is made next to the target, so a forgotten one would turn up in this listing.
    EXPECT_EQ(list_dir(dir.path.string()), std::vector<std::string>{"quorvial"});  // no leftovers
    EXPECT_TRUE(execs.empty());
    EXPECT_FALSE(saved_state);
  }
};

TEST(SelfUpdate, AGoodSignatureInstallsAndRestartsInBothForms) {
  for (bool legacy : {false, true}) {
    std::string name = legacy ? "good-legacy" : "good";
    std::string signature = signed_package(name, keys().good, legacy);
    // Makes sure the two rounds really differ: the default form signs a hash of the file, the
    // legacy form the file itself.
    EXPECT_EQ(parse_minisign_signature(signature).prehashed, !legacy);
    Installation install;
    // The key as its whole file, comment line included, is accepted too.
    install.check(publish(name, "0.10.0", signature),
                  legacy ? read_file(keys().good.public_file) : keys().good.public_line());
    EXPECT_EQ(install.dialogs.titles(), std::vector<std::string>{"Update available"}) << name;
    EXPECT_EQ(read_file(install.target), kNew);
    struct stat info {};
    ASSERT_EQ(::stat(install.target.c_str(), &info), 0);
    // The mask drops the file type bits. The mode belongs to the new file, since the rename puts
    // it in place of the old one, and a download carries no mode, so the installer has to set it.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_TRUE(install.saved_state);
    EXPECT_EQ(install.execs, std::vector<std::string>{install.target});
    EXPECT_EQ(list_dir(install.dir.path.string()), std::vector<std::string>{"quorvial"});
  }
  // The package is asked for as bytes.
  bool asked = false;
  // The list holds every request so far, so the loop looks for the path anywhere in it.
  for (const std::string& path : shared_server().requests()) asked |= path == "/good/quorvial.bin";
  EXPECT_TRUE(asked);
}

// Each case spoils one thing and leaves the rest in order, so the message tells which check
// stopped the install.
TEST(SelfUpdate, WhatDoesNotVerifyIsNeverInstalled) {
  {
    Installation install;  // signed by a key this program does not trust
    install.check(publish("other-key", "0.10.0", signed_package("other-key", keys().other)),
                  keys().good.public_line());
    install.expect_untouched(
        "The update was signed with a different key than this program trusts.");
  }
  {
    Installation install;  // one byte of the package changed after signing
    std::string signature = signed_package("flipped", keys().good);
    std::string changed = kNew;
    // Byte 12 is the "h" of "echo" after the ten bytes of the first line; flipping its lowest bit
    // makes it "i". The length stays the same, so only the signature can give the change away.
    changed[12] ^= 0x01;
    write_file(shared_server().root() + "/flipped/quorvial.bin", changed);
    install.check(publish("flipped", "0.10.0", signature), keys().good.public_line());
    install.expect_untouched("The update's signature does not match the downloaded file.");
  }
  {
    Installation install;  // the trusted comment changed
    std::string signature = signed_package("comment", keys().good);
    // The leading newline keeps the search from matching inside "untrusted comment: " on the first
    // line. The searched text is 18 characters long, so at lands just behind it, where the
    // comment's own words begin.
    std::size_t at = signature.find("\ntrusted comment: ") + 18;
    // The package and its signature still match; it is the second signature, the one that covers
    // the comment, that must fail.
    signature.insert(at, "version:9.9.9 ");
    install.check(publish("comment", "0.10.0", signature), keys().good.public_line());
    install.expect_untouched("The update's signed comment does not match its signature.");
  }
  {
    Installation install;  // the package's address answers 404
    std::string signature = signed_package("missing", keys().good);
    install.check(publish("missing", "0.10.0", signature,
                          shared_server().url("/status/404/missing/quorvial.bin")),
                  keys().good.public_line());
    install.expect_untouched("The update could not be downloaded: the server answered HTTP 404.");
  }
  {
    Installation install;  // a package offered over plain HTTP
    std::string signature = signed_package("plain", keys().good);
    // The message expected is about the address, not about a failed connection: the scheme is
    // refused as such.
    install.check(publish("plain", "0.10.0", signature, "http://127.0.0.1:9/quorvial.bin"),
                  keys().good.public_line());
    install.expect_untouched("The update address is not a secure (https) address.");
  }
  {
    Installation install;  // an https address that redirects to plain HTTP
    // The first address is https and passes the check on the description, so the refusal has to
    // come while the redirect is followed.
    std::string signature = signed_package("downgrade", keys().good);
    install.check(publish("downgrade", "0.10.0", signature,
                          shared_server().url("/redirect?to=http://127.0.0.1:9/quorvial.bin")),
                  keys().good.public_line());
    EXPECT_EQ(install.dialogs.shown.size(), 2u);
    if (install.dialogs.shown.size() == 2) {
      // rfind with position 0 tests for a prefix; the reason that follows it is left open.
      EXPECT_EQ(install.dialogs.shown[1].text.rfind("The update could not be downloaded: ", 0), 0u)
          << install.dialogs.shown[1].text;
    }
    EXPECT_EQ(read_file(install.target), kOld);
    EXPECT_EQ(list_dir(install.dir.path.string()), std::vector<std::string>{"quorvial"});
  }
  {
    Installation install;  // larger than the cap
    // kNew is 34 bytes long, so a cap of 16 is passed during the download. The signature is good
    // and plays no part in the refusal.
    install.max_package_bytes = 16;
    install.check(publish("large", "0.10.0", signed_package("large", keys().good)),
                  keys().good.public_line());
    install.expect_untouched(
        "The update could not be downloaded: the server sent more than allowed.");
  }
}

// The counterpart to the redirect refused above: a redirect as such is fine as long as it stays on
// https.
TEST(SelfUpdate, AnHttpsRedirectIsFollowed) {
  Installation install;
  std::string signature = signed_package("moved", keys().good);
  install.check(
      publish("moved", "0.10.0", signature,
              shared_server().url("/redirect?to=" + shared_server().url("/moved/quorvial.bin"))),
      keys().good.public_line());
  EXPECT_EQ(install.dialogs.titles(), std::vector<std::string>{"Update available"});
  EXPECT_EQ(read_file(install.target), kNew);
}

TEST(SelfUpdate, TheReleaseDescriptionDecidesWhatIsOffered) {
  // One signature serves both descriptions below. It is never verified, because neither case gets
  // as far as a download.
  std::string signature = signed_package("same", keys().good);
  {
    Installation install;
    // Offers the very version that is running, which must not count as newer.
    install.check(publish("same", "0.2.0", signature), keys().good.public_line());
    EXPECT_EQ(install.dialogs.titles(), std::vector<std::string>{"You're up to date"});
    EXPECT_EQ(install.dialogs.shown[0].text, "Quorvial 0.2.0 is the latest version.");
  }
  {
    Installation install;  // numbers, not text: 0.10.0 is newer than 0.2.0
    install.check(publish("newer", "0.10.0", signature), keys().good.public_line(), false);
    EXPECT_EQ(install.dialogs.shown.at(0).title, "Update available");
    // The first 55 characters are the 46 of the headline, a blank line, "Fixes" and another blank
    // line; the question after them is left out.
    EXPECT_EQ(install.dialogs.shown.at(0).text.substr(0, 55),
              "Quorvial 0.10.0 is available (you have 0.2.0).\n\nFixes\n\n");
    EXPECT_EQ(install.dialogs.shown.size(), 1u);  // "Later": nothing more
    // After "Later" the package must not have been requested, not even ahead of the answer.
    for (const std::string& path : shared_server().requests())
      EXPECT_NE(path, "/newer/quorvial.bin");
  }
  {
    Installation install;  // no description at the address
    // Here the description itself cannot be fetched, so the failure belongs to the check and has a
    // different title from a failed install.
    install.check(shared_server().url("/status/404/latest.json"), keys().good.public_line());
    EXPECT_EQ(install.dialogs.titles(), std::vector<std::string>{"Update check failed"});
    EXPECT_EQ(install.dialogs.shown[0].text,
              "The update server could not be reached: the server answered HTTP 404." + kTail);
    EXPECT_EQ(read_file(install.target), kOld);
  }
}

}  // namespace
}  // namespace quorvial::updates
