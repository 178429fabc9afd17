// The check's outcomes, texts and modes with a scripted update service.
#include "src/updates/check.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/updates/tests/support.hpp"
#include "src/updates/wiring.hpp"

namespace quorvial::updates {
namespace {

using testing::FakeDialogs;
using testing::FakeOpener;

// Carries a key but no endpoint. The key is what makes the build count as configured, and the
// address is not needed because the scripted service never reads one.
const std::string kKeyed =
    R"({"updater": {"pubkey": "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"}})";
const std::string kTail = "\n\nYou can download the latest version from quorvial.com/download.";

// What the fakes are told to do and what they were asked to do. It lives outside them because each
// updater() call makes a new ScriptedUpdater, so counts kept there would go with it. The counters
// are atomic so that checks on several threads may raise them.
struct Script {
  std::optional<std::string> obtain_error, check_error, install_error;
  std::optional<UpdateDescription> update;
  std::atomic<int> installs{0}, restarts{0};
};

// Holds only a reference, so the Script has to outlive the updater and the service that made it.
struct ScriptedUpdater : Updater {
  Script& script;
  explicit ScriptedUpdater(Script& s) : script(s) {}
  std::optional<UpdateDescription> check() override {
    // An error wins over a scripted update. With neither set, the empty optional means the running
    // version is the newest.
    if (script.check_error) throw UpdateError(*script.check_error);
    return script.update;
  }
  void download_and_install(const UpdateDescription&, DownloadProgress,
                            std::function<void()>) override {
    // Counted before the throw, so a failed install still shows as one attempt. The progress and
    // finished callbacks are never called.
    ++script.installs;
    if (script.install_error) throw UpdateError(*script.install_error);
  }
  // Unlike a real restart this one returns, which lets the test go on and read the count.
  void restart() override { ++script.restarts; }
};

struct ScriptedService : UpdateService {
  Script& script;
  explicit ScriptedService(Script& s) : script(s) {}
  // Throws before an updater exists, which is a different failure from one thrown by check().
  std::unique_ptr<Updater> updater() override {
    if (script.obtain_error) throw UpdateError(*script.obtain_error);
    return std::make_unique<ScriptedUpdater>(script);
  }
};

// The current version matches the one the fixtures give to UpdateApp. The address and signature
// are fillers that ScriptedUpdater ignores.
UpdateDescription offer(std::string version, std::optional<std::string> notes = std::nullopt) {
  return {std::move(version), "0.2.0", std::move(notes), "https://example.test/p", "sig"};
}

// Member order matters: app is built from the script, dialogs and opener, so they must be declared
// before it. It is then also destroyed first.
struct Fixture {
  Script script;
  FakeDialogs dialogs;
  FakeOpener opener;
  UpdateApp app{kKeyed, "0.2.0", dialogs, opener, std::make_shared<ScriptedService>(script)};
};

TEST(UpdateTexts, NotesAreTrimmedAndSeparatedByOneBlankLine) {
  const std::string head = "Quorvial 0.10.0 is available (you have 0.2.0).";
  const std::string ask =
      "\n\nInstall it and restart now? Your files stay on this computer; only the app is "
      "downloaded.";
  // Missing, empty and whitespace-only notes must all give the text without a notes paragraph.
  // Otherwise only the outer whitespace goes: "  Faster import.\n\n- Fixes\n" keeps the blank line
  // between its two paragraphs.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, head + ask},
      {"", head + ask},
      {"  \n", head + ask},
      {"\n\nFixes\n\n", head + "\n\nFixes" + ask},
      {"  Faster import.\n\n- Fixes\n", head + "\n\nFaster import.\n\n- Fixes" + ask},
  };
  for (const auto& [notes, text] : cases) {
    EXPECT_EQ(update_available_text(offer("0.10.0", notes)), text) << notes.value_or("(none)");
  }
  EXPECT_EQ(up_to_date_text("0.2.0"), "Quorvial 0.2.0 is the latest version.");
  EXPECT_EQ(failure_text("The server answered HTTP 404."), "The server answered HTTP 404." + kTail);
}

// Each block makes its own Fixture, so the dialogs counted there come from that one check.
TEST(UpdateCheck, InteractiveReportsEveryOutcome) {
  {
    Fixture f;  // up to date
    check_for_updates(f.app, true);
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].title, "You're up to date");
    EXPECT_EQ(f.dialogs.shown[0].text, "Quorvial 0.2.0 is the latest version.");
    EXPECT_TRUE(f.dialogs.shown[0].buttons.empty());
  }
  // Round 0 makes check() throw and round 1 makes updater() throw. The user must see the same
  // dialog for both.
  for (int obtain = 0; obtain < 2; ++obtain) {
    Fixture f;  // the updater cannot be had, or the check fails
    (obtain ? f.script.obtain_error : f.script.check_error) = "No network.";
    check_for_updates(f.app, true);
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].title, "Update check failed");
    EXPECT_EQ(f.dialogs.shown[0].text, "No network." + kTail);
  }
  {
    Fixture f;  // accepted and installed: restart
    f.script.update = offer("0.10.0", "Fixes");
    // The choice is an index into the buttons: 0 is "Install and Restart", 1 is "Later".
    f.dialogs.choice = 0;
    check_for_updates(f.app, true);
    // The offer is the only dialog; a successful install goes straight to the restart without a
    // message of its own.
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].title, "Update available");
    EXPECT_EQ(f.dialogs.shown[0].buttons,
              (std::vector<std::string>{"Install and Restart", "Later"}));
    EXPECT_EQ(f.script.installs, 1);
    EXPECT_EQ(f.script.restarts, 1);
  }
  {
    Fixture f;  // accepted, the install fails
    f.script.update = offer("0.10.0");
    f.script.install_error = "The update's signature does not match the downloaded file.";
    f.dialogs.choice = 0;
    check_for_updates(f.app, true);
    EXPECT_EQ(f.dialogs.titles(), (std::vector<std::string>{"Update available", "Update failed"}));
    EXPECT_EQ(f.dialogs.shown[1].text,
              "The update's signature does not match the downloaded file." + kTail);
    // A failed install must not restart the program, since there is nothing new to start.
    EXPECT_EQ(f.script.restarts, 0);
  }
}

TEST(UpdateCheck, LaterOrClosingTheOfferDoesNothingMore) {
  // 1 picks "Later"; the empty optional is a dialog closed without pressing a button.
  for (std::optional<std::size_t> answer :
       {std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    Fixture f;
    f.script.update = offer("0.10.0");
    f.dialogs.choice = answer;
    check_for_updates(f.app, true);
    EXPECT_EQ(f.dialogs.titles(), std::vector<std::string>{"Update available"});
    EXPECT_EQ(f.script.installs, 0);
  }
}

// The same failures that an interactive check reports must stay unseen here. Once the user has
// accepted an offer, though, a failed install is reported even by the start-up check.
TEST(UpdateCheck, SilentSpeaksOnlyForAnOfferAndAFailedInstall) {
  {
    Fixture f;  // no update
    check_for_updates(f.app, false);
    EXPECT_TRUE(f.dialogs.shown.empty());
  }
  {
    Fixture f;
    f.script.obtain_error = "bad settings";
    check_for_updates(f.app, false);
    Fixture g;
    g.script.check_error = "offline";
    check_for_updates(g.app, false);
    EXPECT_TRUE(f.dialogs.shown.empty());
    EXPECT_TRUE(g.dialogs.shown.empty());
  }
  {
    Fixture f;
    f.script.update = offer("0.10.0");
    f.script.install_error = "disk full";
    f.dialogs.choice = 0;
    // Shortened because startup_update_check waits on this thread. The dialogs are read right
    // after it returns, so the whole check has to be over by then.
    f.app.startup_delay = std::chrono::milliseconds(1);
    startup_update_check(f.app);
    EXPECT_EQ(f.dialogs.titles(), (std::vector<std::string>{"Update available", "Update failed"}));
    EXPECT_EQ(f.dialogs.shown[1].text, "disk full" + kTail);
  }
}

// An offer is scripted so that a check which did run would leave a dialog behind. With a delay of
// one hour, the test can only end soon if stopping the workers wakes the waiting one.
TEST(UpdateCheck, ClosingEndsTheStartUpDelayWithoutAFurtherCheck) {
  Fixture f;
  f.script.update = offer("0.10.0");
  shell::Workers workers;
  f.app.workers = &workers;
  f.app.startup_delay = std::chrono::hours(1);
  start_startup_update_check(f.app);
  // One worker is now sitting in the delay; after the join below it must be gone from the count.
  EXPECT_EQ(workers.count(), 1u);
  workers.stop_and_join();
  EXPECT_EQ(workers.count(), 0u);
  EXPECT_TRUE(f.dialogs.shown.empty()) << "nothing is checked once the program is closing";
}

TEST(UpdateCheck, WithoutAKeyTheMenuOpensTheDownloadPageAndSilentDoesNothing) {
  // No section at all, a blank key and a key that is not a string: all three count as having no
  // key.
  const char* unconfigured[] = {"{}", R"({"updater": {"pubkey": "  "}})",
                                R"({"updater": {"pubkey": 5}})"};
  for (const char* plugins : unconfigured) {
    Script script;
    FakeDialogs dialogs;
    FakeOpener opener;
    // Even a service registered by mistake is never asked.
    UpdateApp app{plugins, "0.2.0", dialogs, opener, std::make_shared<ScriptedService>(script)};
    // Set after the app is built, which works because the service refers to the script rather than
    // copying it. If a manual check did ask the service, this error would appear in a dialog and
    // break the expectation below that none is shown.
    script.obtain_error = "must not be called";
    // Two manual checks and one silent one must give exactly two opened addresses: the menu opens
    // the page every time, and the silent check adds nothing.
    manual_update_check(app);
    manual_update_check(app);
    check_for_updates(app, false);
    EXPECT_EQ(opener.urls, (std::vector<std::string>{"https://quorvial.com/download",
                                                     "https://quorvial.com/download"}));
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

// Two checks at once each get their own dialogs; nothing serialises them.
TEST(UpdateCheck, OverlappingChecksRunIndependently) {
  // Holds each check at its dialog until the other has reached its own, so that the two really
  // overlap.
  struct SlowDialogs : FakeDialogs {
    std::atomic<int> waiting{0};
    void message(const std::string& title, const std::string& text, shell::MessageKind kind,
                 std::vector<std::string> buttons,
                 std::function<void(std::optional<std::size_t>)> done) override {
      // Both checks must have their dialog open before either is answered.
      ++waiting;
      // The limit keeps a thread from spinning for ever when the other check never gets as far as
      // its dialog.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waiting < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      FakeDialogs::message(title, text, kind, std::move(buttons), std::move(done));
    }
  };
  Script script;
  SlowDialogs dialogs;
  FakeOpener opener;
  UpdateApp app{kKeyed, "0.2.0", dialogs, opener, std::make_shared<ScriptedService>(script)};
  std::thread first([&] { manual_update_check(app); });
  std::thread second([&] { manual_update_check(app); });
  first.join();
  second.join();
  EXPECT_EQ(dialogs.waiting, 2);
  EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"You're up to date", "You're up to date"}));
}

}  // namespace
}  // namespace quorvial::updates
