/*
 * Follows a call from the page: its path gives a command name, and route_ipc then hands it to the
 * dispatcher, the opener or a dialog, or refuses it. IpcFixture supplies recording services and
 * collects the replies in call order, so the tests match replies by index.
 */
#include "src/app/ipc.hpp"

#include <gtest/gtest.h>

#include "src/tests/fakes.hpp"

namespace quorvial::app {
namespace {

// Escapes are decoded after the prefix is removed, so "%3A" and "%7C" turn into ":" and "|". A
// cut-off or non-hex escape voids the whole name instead of yielding part of it.
TEST(IpcPath, CommandNames) {
  EXPECT_EQ(ipc_command_name("/ipc/take_incoming"), "take_incoming");
  EXPECT_EQ(ipc_command_name("/ipc/plugin%3Aevent%7Clisten"), "plugin:event|listen");
  EXPECT_EQ(ipc_command_name("/ipc/read_incoming?x=1"), "read_incoming");
  EXPECT_EQ(ipc_command_name("/ipc/"), std::nullopt);
  EXPECT_EQ(ipc_command_name("/ipc/bad%2"), std::nullopt);
  EXPECT_EQ(ipc_command_name("/ipc/bad%zz"), std::nullopt);
  EXPECT_EQ(ipc_command_name("/index.html"), std::nullopt);
}

struct IpcFixture {
  testing::FakeDialogs dialogs;
  testing::FakeOpener opener;
  std::vector<std::string> dispatched;
  bool known = true;
  // The lambda captures this, so a fixture must stay where it was built and not be copied.
  IpcEnv env{[this](const shell::CommandCall& call, shell::Responder respond) {
               dispatched.push_back(call.name);
               // An unknown command gets no answer here, only false, which leaves the "not found"
               // reply to route_ipc.
               if (known) respond(shell::CommandReply::json("[]"));
               return known;
             },
             dialogs, opener};
  std::vector<shell::CommandReply> replies;

  void call(const std::string& name, const std::string& body = "{}",
            Caller caller = {true, "quorvial://localhost/"}) {
    shell::CommandCall c;
    c.name = name;
    c.body = body;
    route_ipc(env, c, caller, [this](shell::CommandReply r) { replies.push_back(r); });
  }
};

TEST(IpcRouting, ProgramCommandsGoToTheDispatcherOnlyFromTheApp) {
  IpcFixture f;
  f.call("take_incoming");
  // Each of the next two calls spoils one half of the caller, the flag and then the address.
  // Either alone is enough for a refusal, and neither call reaches the dispatcher.
  f.call("take_incoming", "{}", {false, "quorvial://localhost/"});
  f.call("take_incoming", "{}", {true, "https://example.test/"});
  f.known = false;
  f.call("no_such_command");
  EXPECT_EQ(f.dispatched, (std::vector<std::string>{"take_incoming", "no_such_command"}));
  ASSERT_EQ(f.replies.size(), 4u);
  EXPECT_EQ(f.replies[0].kind, shell::CommandReply::Kind::Json);
  EXPECT_EQ(f.replies[1].kind, shell::CommandReply::Kind::Error);
  EXPECT_EQ(f.replies[1].body, "take_incoming not allowed");
  EXPECT_EQ(f.replies[2].kind, shell::CommandReply::Kind::Error);
  EXPECT_EQ(f.replies[3].body, "command no_such_command not found");
}

TEST(IpcRouting, OpenerChecksItsAllowList) {
  IpcFixture f;
  f.call("plugin:opener|open_url", R"({"url": "https://quorvial.com/docs"})");
  f.call("plugin:opener|open_url", R"({"url": "https://other.test/"})");
  // A url that is not a string is answered with an error and opens nothing.
  f.call("plugin:opener|open_url", R"({"url": 5})");
  EXPECT_EQ(f.opener.urls, std::vector<std::string>{"https://quorvial.com/docs"});
  ASSERT_EQ(f.replies.size(), 3u);
  EXPECT_EQ(f.replies[0].body, "null");
  EXPECT_EQ(f.replies[1].kind, shell::CommandReply::Kind::Error);
  EXPECT_EQ(f.replies[2].kind, shell::CommandReply::Kind::Error);
}

TEST(IpcRouting, OpenDialogAnswersPathsOrNull) {
  IpcFixture f;
  f.dialogs.folder = "/data/ERA";
  f.call("plugin:dialog|open", R"({"directory": true, "multiple": false, "title": "Watch"})");
  f.dialogs.folder = std::nullopt;
  f.call("plugin:dialog|open", R"({"directory": true})");
  f.dialogs.files = {"/a.835", "/b.835"};
  f.call("plugin:dialog|open", R"({"multiple": true})");
  // The same two files are prepared, but without "multiple" only the first comes back, as a plain
  // string and not a list.
  f.call("plugin:dialog|open", "{}");
  f.dialogs.files.clear();
  // No chosen files means null, not an empty list.
  f.call("plugin:dialog|open", R"({"multiple": true})");
  std::vector<std::string> bodies;
  for (const auto& r : f.replies) bodies.push_back(r.body);
  EXPECT_EQ(bodies, (std::vector<std::string>{R"("/data/ERA")", "null", R"(["/a.835","/b.835"])",
                                              R"("/a.835")", "null"}));
  EXPECT_EQ(f.dialogs.titles.front(), "Watch");
}

TEST(IpcRouting, RefusedShellCommandsDoNothing) {
  IpcFixture f;
  f.call("plugin:dialog|save");
  f.call("plugin:updater|check");
  f.call("plugin:event|listen");
  EXPECT_EQ(f.dialogs.opened, 0);
  EXPECT_TRUE(f.dispatched.empty());
  ASSERT_EQ(f.replies.size(), 3u);
  EXPECT_EQ(f.replies[0].body, "plugin:dialog|save not allowed");
  // Listening for events is answered with null rather than refused, yet it does not reach the
  // dispatcher either.
  EXPECT_EQ(f.replies[2].body, "null");
}

}  // namespace
}  // namespace quorvial::app
