/*
 * Exercises the page's commands end to end: a test builds a call, sends it through
 * dispatch_command to a Host, and checks both the reply and what the host's dialogs, emitter,
 * queue or the disk show afterwards. The reply alone is not enough, since an export or a dialog
 * command answers null whether or not a file was written or chosen. Tests that need finer control,
 * such as abandoning a write, call write_export directly. Each test works in its own temporary
 * folder and host, so no queue, permission or watch carries over.
 */
#include "src/incoming/commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/incoming/export.hpp"
#include "src/incoming/tests/helpers.hpp"

namespace quorvial::incoming {
namespace {

using shell::CommandCall;
using shell::CommandReply;
using testing::Host;
using testing::TempDir;

// When handled is false, replies stays empty because nothing was waited for.
struct Answer {
  bool handled = false;
  std::vector<CommandReply> replies;
};

// Dispatches `c` and waits for its answer, which a file read gives later,
// from a worker thread.
Answer call(Host& host, CommandCall c) {
  Answer a;
  testing::Replies replies;
  a.handled = dispatch_command(host.app, c, replies.responder());
  // Waits only for a command that was taken on; for an unknown name there is no answer to wait
  // for.
  if (a.handled) a.replies = replies.wait_for(1);
  return a;
}

// The false marks the body as text rather than raw bytes; the headers stay empty.
CommandCall json_call(std::string name, std::string body) {
  return {std::move(name), false, std::move(body), {}};
}

// Raw-body call. An absent file name leaves the header out altogether, which is a different case
// from a header holding an empty string; the name table below covers both.
CommandCall export_call(std::optional<std::string> file_name, std::string bytes) {
  CommandCall c{"save_export", true, std::move(bytes), {}};
  if (file_name) c.headers["x-file-name"] = *file_name;
  return c;
}

// The size is asserted before replies[0] is touched. A failed ASSERT leaves only this helper, so
// the calling test goes on with its next check.
void expect_reply(const Answer& a, CommandReply::Kind kind, const std::string& body) {
  ASSERT_TRUE(a.handled);
  ASSERT_EQ(a.replies.size(), 1u) << "answered exactly once";
  EXPECT_EQ(a.replies[0].kind, kind) << a.replies[0].body;
  EXPECT_EQ(a.replies[0].body, body);
}

// Nothing but the folder's named files: no ".part" copy is left behind.
std::size_t hidden_entries(const TempDir& dir) {
  std::size_t entries = 0;
  // The iterator does not descend, so only entries directly in the folder count; each comparison
  // adds 0 or 1.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    entries += e.path().filename().string()[0] == '.';
  return entries;
}

// Names must match exactly: a different case, a trailing blank or an empty name is not handled,
// and no reply is sent.
TEST(Dispatch, UnknownNamesAreLeftToTheRouter) {
  Host host;
  for (const char* name : {"Take_incoming", "take_incoming ", "plugin:dialog|open", ""}) {
    Answer a = call(host, json_call(name, "{}"));
    EXPECT_FALSE(a.handled) << name;
    EXPECT_TRUE(a.replies.empty());
  }
}

// One host serves every case, with a file queued beforehand, so a malformed call that still ran
// its command would spoil the valid read or the watch state checked at the end.
TEST(Dispatch, ArgumentErrorsStopTheBody) {
  TempDir dir;
  std::string file = testing::write(dir / "a.835", "a");
  Host host;
  enqueue_paths(host.incoming, host.emitter, {file}, "open");
  testing::set_mtime(file, 1);
  struct Case {
    CommandCall call;
    std::string error;
  };
  // An empty body counts as an object without keys, hence "missing required key", while null is a
  // present value of the wrong type. For watch_set null is acceptable, so its message names both
  // types. The call flagged true is refused although its bytes are well-formed JSON: the flag
  // decides, not the content.
  const std::vector<Case> cases = {
      {json_call("read_incoming", "{\"path\":5}"),
       "invalid args `path` for command `read_incoming`: expected a string"},
      {json_call("read_incoming", "{}"),
       "invalid args `path` for command `read_incoming`: missing required key"},
      {json_call("read_incoming", ""),
       "invalid args `path` for command `read_incoming`: missing required key"},
      {json_call("read_incoming", "{\"path\":null}"),
       "invalid args `path` for command `read_incoming`: expected a string"},
      {json_call("read_incoming", "[\"" + file + "\"]"),
       "invalid args for command `read_incoming`: expected a JSON object"},
      {json_call("read_incoming", "{broken"),
       "invalid args for command `read_incoming`: expected a JSON object"},
      {CommandCall{"read_incoming", true, "{\"path\":\"" + file + "\"}", {}},
       "invalid args for command `read_incoming`: expected a JSON object"},
      {json_call("watch_set", "{\"path\":false}"),
       "invalid args `path` for command `watch_set`: expected a string or null"},
      {json_call("watch_set", "{\"path\":[\"/\"]}"),
       "invalid args `path` for command `watch_set`: expected a string or null"},
  };
  for (const Case& c : cases) expect_reply(call(host, c.call), CommandReply::Kind::Error, c.error);
  // None of them used up the permission or touched the watch.
  expect_reply(call(host, json_call("read_incoming", nlohmann::json({{"path", file}}).dump())),
               CommandReply::Kind::Bytes, "a");
  expect_reply(call(host, json_call("watch_get", "")), CommandReply::Kind::Json, "null");
}

// Follows one file and one watched folder through their whole life: empty, set, used or refused,
// and cleared.
TEST(Dispatch, QueueAndWatchCommands) {
  TempDir dir;
  std::string file = testing::write(dir / "x.835", "bytes");
  Host host;
  expect_reply(call(host, json_call("take_incoming", "")), CommandReply::Kind::Json, "[]");
  enqueue_paths(host.incoming, host.emitter, {file}, "open");
  // The queue reports canonical paths, so comparing with the written path relies on the temporary
  // folder's path being canonical already.
  expect_reply(call(host, json_call("take_incoming", "{}")), CommandReply::Kind::Json,
               "[{\"path\":\"" + file + "\",\"name\":\"x.835\",\"source\":\"open\"}]");
  std::string args = nlohmann::json({{"path", file}}).dump();
  // The record has already been taken, yet the read succeeds: taking empties the queue but not the
  // permissions. The second read finds the permission spent.
  expect_reply(call(host, json_call("read_incoming", args)), CommandReply::Kind::Bytes, "bytes");
  expect_reply(call(host, json_call("read_incoming", args)), CommandReply::Kind::Error,
               "not allowed");

  // The dumped path includes its JSON quotes, so the same text serves as the argument and as the
  // expected reply.
  std::string watched = nlohmann::json(dir.path()).dump();
  expect_reply(call(host, json_call("watch_set", "{\"path\":" + watched + "}")),
               CommandReply::Kind::Json, watched);
  expect_reply(call(host, json_call("watch_get", "")), CommandReply::Kind::Json, watched);
  // A refused folder must leave the earlier watch in force, which the following watch_get
  // confirms.
  expect_reply(call(host, json_call("watch_set", "{\"path\":\"era\"}")), CommandReply::Kind::Error,
               "Choose an existing folder.");
  expect_reply(call(host, json_call("watch_get", "")), CommandReply::Kind::Json, watched);
  // Leaving the path out clears the watch, and the reply is the new state, null.
  expect_reply(call(host, json_call("watch_set", "{}")), CommandReply::Kind::Json, "null");
  expect_reply(call(host, json_call("watch_get", "")), CommandReply::Kind::Json, "null");
}

TEST(Dispatch, ReadIncomingKeepsItsErrorsAndReadsNothingOnceClosing) {
  TempDir dir;
  std::string gone = testing::write(dir / "gone.835", "x");
  std::string kept = testing::write(dir / "kept.835", "kept");
  Host host;
  // Both files must exist at this point, since queueing skips anything that is not a regular file;
  // one is removed only afterwards.
  enqueue_paths(host.incoming, host.emitter, {gone, kept}, "open");
  std::filesystem::remove(gone);
  auto read = [&](const std::string& path) {
    return call(host, json_call("read_incoming", nlohmann::json({{"path", path}}).dump()));
  };
  // The first read spends the permission and then fails to open the file, so the second one is
  // turned away before the file system is asked.
  expect_reply(read(gone), CommandReply::Kind::Error, "No such file or directory");
  expect_reply(read(gone), CommandReply::Kind::Error, "not allowed");
  expect_reply(read(dir / "never.835"), CommandReply::Kind::Error, "not allowed");
  // The page goes away with a closing program: a read asked for now is
  // answered without reading, and counts as used.
  host.workers.stop_and_join();
  expect_reply(read(kept), CommandReply::Kind::Error, kReadAbandoned);
  // The abandoned read gave no bytes but did spend the permission.
  expect_reply(read(kept), CommandReply::Kind::Error, "not allowed");
}

// Checks how the header becomes the dialog's proposed name and file-type filter, through the
// command and through export_file_name.
TEST(SaveExport, ProposedNameAndFilter) {
  // A case without a filter expects the dialog to be opened with none, not with an empty one.
  struct Case {
    std::optional<std::string> header;
    std::string name;
    std::optional<std::pair<std::string, std::string>> filter;  // name, extension
  };
  const std::string fallback = "quorvial_export.bin";
  // Slashes, backslashes and colons are removed first, then the rest is judged: "a/b:c\d.csv"
  // becomes "abcd.csv", but "a/./.b.pdf" becomes "a..b.pdf" and falls back because of the double
  // dot. Names left empty or blank, and those with non-ASCII or control characters other than a
  // tab, fall back too. Surrounding blanks are kept, so " report.csv " ends in "csv " and matches
  // no filter. Letter case does not matter for the filter, and a leading or final dot gives no
  // extension.
  const std::vector<Case> cases = {
      {"a/b:c\\d.csv", "abcd.csv", std::pair<std::string, std::string>{"CSV", "csv"}},
      {"..report.pdf", fallback, std::nullopt},
      {"x..y.pdf", fallback, std::nullopt},
      {"a/./.b.pdf", fallback, std::nullopt},
      {"   ", fallback, std::nullopt},
      {"/:\\", fallback, std::nullopt},
      {" \t ", fallback, std::nullopt},
      {std::nullopt, fallback, std::nullopt},
      {"", fallback, std::nullopt},
      {"bad\x7F.csv", fallback, std::nullopt},
      {"caf\xC3\xA9.csv", fallback, std::nullopt},
      {std::string("nul\0.csv", 8), fallback, std::nullopt},
      {"line\n.csv", fallback, std::nullopt},
      {" report.csv ", " report.csv ", std::nullopt},
      {"REPORT.XLSX", "REPORT.XLSX", std::pair<std::string, std::string>{"Excel workbook", "xlsx"}},
      {"letter.Docx", "letter.Docx", std::pair<std::string, std::string>{"Word document", "docx"}},
      {"state.json", "state.json", std::pair<std::string, std::string>{"JSON", "json"}},
      {"Q1 report _final_.pdf", "Q1 report _final_.pdf",
       std::pair<std::string, std::string>{"PDF", "pdf"}},
      {"deadlines.ics", "deadlines.ics", std::pair<std::string, std::string>{"Calendar", "ics"}},
      {"deposits.iif", "deposits.iif",
       std::pair<std::string, std::string>{"QuickBooks IIF", "iif"}},
      {"claim.txt", "claim.txt", std::pair<std::string, std::string>{"Text", "txt"}},
      {"data.tar.gz", "data.tar.gz", std::nullopt},
      {"notes", "notes", std::nullopt},
      {".csv", ".csv", std::nullopt},
      {"a.", "a.", std::nullopt},
      {"tab\there.csv", "tab\there.csv", std::pair<std::string, std::string>{"CSV", "csv"}},
  };
  // A fresh host per case makes opened[0] the dialog of this very case.
  for (const Case& c : cases) {
    Host host;
    Answer a = call(host, export_call(c.header, "payload"));
    expect_reply(a, CommandReply::Kind::Json, "null");
    ASSERT_EQ(host.dialogs.opened.size(), 1u);
    const auto& opened = host.dialogs.opened[0];
    EXPECT_EQ(opened.kind, "save");
    EXPECT_EQ(opened.title_or_name, c.name) << c.header.value_or("(absent)");
    EXPECT_EQ(export_file_name(c.header), c.name);
    // The filter must carry exactly one extension, in lower case even when the name has "XLSX".
    if (c.filter) {
      ASSERT_TRUE(opened.filter) << c.name;
      EXPECT_EQ(opened.filter->name, c.filter->first);
      EXPECT_EQ(opened.filter->extensions, std::vector<std::string>{c.filter->second});
    } else {
      EXPECT_FALSE(opened.filter) << c.name;
    }
    // No save_answer was set, so the dialog counts as cancelled, which is not an error to report.
    EXPECT_TRUE(host.dialogs.messages.empty()) << "cancelled: nothing shown";
  }
}

// The header is a good one, so the refusal can only come from the body not being raw, and it has
// to come before a dialog opens.
TEST(SaveExport, JsonBodyIsRefusedWithoutADialog) {
  Host host;
  CommandCall c{"save_export", false, "{\"bytes\":[1,2]}", {{"x-file-name", "a.csv"}}};
  expect_reply(call(host, c), CommandReply::Kind::Error, "expected raw binary export payload");
  EXPECT_TRUE(host.dialogs.opened.empty());
}

TEST(SaveExport, WritesTheBytesOrShowsWhyNot) {
  TempDir dir;
  // The length is given because the payload holds a zero byte, where a plain literal would end
  // after 4 bytes; the 12 bytes also include one that is not valid UTF-8.
  const std::string payload("PK\x03\x04\0binary\xFF", 12);
  struct Case {
    std::string target;
    std::optional<std::string> message;  // text of "Save failed", or none
  };
  // Its old text is longer than the 12-byte payload, so a write that failed to shorten the file
  // would leave a visible tail.
  std::string existing = testing::write(dir / "existing.xlsx", "old content that is longer");
  testing::write(dir / "plain-file", "x");
  std::filesystem::create_directories(dir / "folder");
  // The three failures differ in the path: a parent that does not exist, a parent that is a file,
  // and a target that is itself a folder. Each must show the operating system's own text.
  const std::vector<Case> cases = {
      {dir / "new.xlsx", std::nullopt},
      {existing, std::nullopt},
      {dir / "missing/a.xlsx", "Could not save file: No such file or directory"},
      {dir / "plain-file/a.xlsx", "Could not save file: Not a directory"},
      {dir / "folder", "Could not save file: Is a directory"},
  };
  for (const Case& c : cases) {
    Host host;
    host.dialogs.save_answer = c.target;
    // The page gets null even when the write fails; the failure is told to the user in a message
    // box instead.
    expect_reply(call(host, export_call("report.xlsx", payload)), CommandReply::Kind::Json, "null");
    if (c.message) {
      ASSERT_EQ(host.dialogs.messages.size(), 1u) << c.target;
      EXPECT_EQ(host.dialogs.messages[0].title, "Save failed");
      EXPECT_EQ(host.dialogs.messages[0].text, *c.message);
      EXPECT_EQ(host.dialogs.messages[0].kind, shell::MessageKind::Error);
    } else {
      // gtest evaluates the streamed text only when the check fails, so messages[0] is read only
      // when there is one.
      EXPECT_TRUE(host.dialogs.messages.empty()) << host.dialogs.messages[0].text;
      EXPECT_EQ(testing::read(c.target), payload);
    }
  }
  // Nothing but the written files is left behind.
  EXPECT_EQ(hidden_entries(dir), 0u);
}

TEST(SaveExport, ThePageIsAnsweredBeforeTheDialogCloses) {
  TempDir dir;
  Host host;
  // The dialog keeps its completion in later instead of running it, which lets the test look at
  // the state between the reply and the user's choice.
  host.dialogs.defer = true;
  host.dialogs.save_answer = dir / "later.csv";
  CommandCall c = export_call("later.csv", "a,b\r\n");
  Answer a = call(host, c);
  c.body = "changed after the call";  // the dialog holds its own copy
  expect_reply(a, CommandReply::Kind::Json, "null");
  EXPECT_FALSE(std::filesystem::exists(dir / "later.csv"));
  ASSERT_EQ(host.dialogs.later.size(), 1u);
  // By now the command object that was dispatched is gone, as call took it by value, so the
  // written bytes must come from a copy the completion owns.
  host.dialogs.later[0]();
  EXPECT_EQ(testing::read(dir / "later.csv"), "a,b\r\n");
}

// A folder without write permission refuses the new file, and the system's reason must reach the
// message box.
TEST(SaveExport, ReadOnlyFolderShowsPermissionDenied) {
  TempDir dir;
  std::string target = dir / "locked/a.csv";
  std::filesystem::create_directories(dir / "locked");
  std::filesystem::permissions(
      dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root may write into any folder, but sysfs refuses new files to everyone.
  if (::geteuid() == 0) target = "/sys/quorvial-save-test.csv";
  // Only root needs the sysfs path, so the test is skipped just when root runs it where sysfs is
  // not mounted.
  if (::geteuid() == 0 && !std::filesystem::is_directory("/sys/kernel"))
    GTEST_SKIP() << "no read-only folder for root";
  Host host;
  host.dialogs.save_answer = target;
  call(host, export_call("a.csv", "x"));
  ASSERT_EQ(host.dialogs.messages.size(), 1u);
  EXPECT_EQ(host.dialogs.messages[0].title, "Save failed");
  EXPECT_EQ(host.dialogs.messages[0].text, "Could not save file: Permission denied");
}

// Saving through a link must change the file it points to and leave the link a link; putting a new
// file in the link's place would fail the symlink check. Mode 0640 differs from the 0644 a new
// file gets under the common umask of 022, so a lost mode shows.
TEST(SaveExport, ReplacingKeepsTheFilesModeAndWritesThroughLinks) {
  TempDir dir;
  std::string target = testing::write(dir / "real.csv", "old");
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  std::string link = testing::symlink(target, dir / "link.csv");
  Host host;
  host.dialogs.save_answer = link;
  call(host, export_call("a.csv", "new"));
  EXPECT_TRUE(host.dialogs.messages.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(testing::read(target), "new");
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
}

// The first half expects a file with mode 0444 to be refused although its folder is writable. It
// runs before the root check, so the refusal is expected for root as well.
TEST(SaveExport, AProtectedFileIsRefusedAndAReplacedOneKeepsItsOwner) {
  TempDir dir;
  std::string locked = testing::write(dir / "locked.csv", "keep me");
  std::filesystem::permissions(locked, std::filesystem::perms(0444));
  Host host;
  host.dialogs.save_answer = locked;
  call(host, export_call("a.csv", "new"));
  ASSERT_EQ(host.dialogs.messages.size(), 1u);
  EXPECT_EQ(host.dialogs.messages[0].title, "Save failed");
  EXPECT_EQ(host.dialogs.messages[0].text, "Could not save file: Permission denied");
  EXPECT_EQ(testing::read(locked), "keep me");
  EXPECT_EQ(std::filesystem::status(locked).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0444));
  EXPECT_EQ(hidden_entries(dir), 0u);

  // Only root can hand a file to another owner to begin with.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another owner";
  std::string theirs = testing::write(dir / "theirs.csv", "old");
  // Numeric ids need no matching accounts, and two different numbers reveal an owner and group
  // that were swapped.
  ASSERT_EQ(::chown(theirs.c_str(), 4242, 4343), 0);
  std::filesystem::permissions(theirs, std::filesystem::perms(0664));
  Host replacing;
  replacing.dialogs.save_answer = theirs;
  call(replacing, export_call("a.csv", "new"));
  EXPECT_TRUE(replacing.dialogs.messages.empty());
  EXPECT_EQ(testing::read(theirs), "new");
  struct stat st {};
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  // The mask drops the file-type bits and keeps the permission, set-id and sticky bits, so an
  // added special bit would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST(SaveExport, AWriteAbandonedPartWayLeavesTheOldFileAndNoPartialCopy) {
  TempDir dir;
  std::string target = testing::write(dir / "big.xlsx", "old");
  const std::string bytes(std::size_t{5} << 20, 'x');
  int asked = 0;
  testing::FakeDialogs dialogs;
  // The stop function answers false twice and true from the third time on. Finding asked above 2
  // proves the write got that far and was really abandoned, rather than finishing 5 MiB unasked.
  write_export(dialogs, target, bytes, [&asked] { return ++asked > 2; });
  EXPECT_GT(asked, 2);
  EXPECT_EQ(testing::read(target), "old");
  EXPECT_EQ(hidden_entries(dir), 0u);
  // Giving up on request is not a save failure, so no message is shown.
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST(SaveExport, ClosingDuringALongWriteLeavesTheFileWholeOrAsItWas) {
  // Closing the window lets the write finish; a session that ends abandons
  // it. Either way the file is whole or untouched, and no ".part" is left.
  const std::string bytes(std::size_t{48} << 20, 'y');
  // 48 MiB makes it likely that the session's end arrives while the write is still running.
  for (bool session_ends : {false, true}) {
    TempDir dir;
    std::string target = testing::write(dir / "big.xlsx", "old");
    testing::FakeDialogs dialogs;
    shell::Workers workers;
    // The job holds references to the locals of this loop pass, so it must be joined before they
    // go out of scope and before the file is read.
    workers.start(
        [&] { write_export(dialogs, target, bytes, [&] { return workers.abandoned(); }); });
    // Must come before the join: afterwards the write would be over and there would be nothing
    // left to abandon.
    if (session_ends) workers.abandon();
    workers.stop_and_join();
    std::string now = testing::read(target);
    // After an abandon either result is right, depending on how far the worker had got; without
    // one the full size is required.
    if (session_ends)
      EXPECT_TRUE(now == "old" || now == bytes) << now.size();
    else
      EXPECT_EQ(now.size(), bytes.size());
    EXPECT_EQ(hidden_entries(dir), 0u) << session_ends;
    EXPECT_TRUE(dialogs.messages.empty()) << session_ends;
  }
}

TEST(OpenFilesDialog, TitleFilterAndQueue) {
  TempDir dir;
  std::string a = testing::write(dir / "a.835", "a");
  std::string b = testing::write(dir / "b.csv", "b");
  Host host;
  // The missing file sits between two good ones, showing that it is dropped without stopping the
  // rest or changing their order.
  host.dialogs.files_answer = {a, dir / "missing.835", b};
  expect_reply(call(host, json_call("open_files_dialog", "")), CommandReply::Kind::Json, "null");
  ASSERT_EQ(host.dialogs.opened.size(), 1u);
  EXPECT_EQ(host.dialogs.opened[0].kind, "files");
  EXPECT_EQ(host.dialogs.opened[0].title_or_name, "Open 835 / 837 / 277CA / 999 / PM CSV files");
  ASSERT_TRUE(host.dialogs.opened[0].filter);
  EXPECT_EQ(host.dialogs.opened[0].filter->name, "EDI & Billing Files");
  EXPECT_EQ(host.dialogs.opened[0].filter->extensions,
            (std::vector<std::string>{"835", "837", "277", "999", "era", "edi", "x12", "txt", "zip",
                                      "csv", "dat", "ack", "rsp"}));
  std::vector<IncomingFile> taken = take_incoming(host.incoming);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].path, a);
  EXPECT_EQ(taken[1].path, b);
  EXPECT_EQ(taken[1].source, "open");

  // With no files_answer set the dialog counts as cancelled, so neither a record nor an event may
  // appear.
  Host cancelled;
  open_files_dialog(cancelled.app);
  EXPECT_TRUE(take_incoming(cancelled.incoming).empty());
  EXPECT_EQ(cancelled.emitter.count(), 0u);
}

// Three files show the scan's choices: a.csv is taken by its name, b/remit.835 because it contains
// "ST*835", and notes.txt is left out because its extension fits but no header is found. "a.csv"
// sorts before "b", so it is queued first although it was written second.
TEST(ImportFolderDialog, ScansOnItsOwnThreadAndQueuesInScanOrder) {
  TempDir dir;
  std::string second = testing::write(dir / "b/remit.835", "ISA*00~ST*835*0001~");
  std::string first = testing::write(dir / "a.csv", "claim,amount");
  testing::write(dir / "notes.txt", "nothing here");
  Host host;
  host.dialogs.folder_answer = dir.path();
  expect_reply(call(host, json_call("import_folder_dialog", "")), CommandReply::Kind::Json, "null");
  ASSERT_EQ(host.dialogs.opened.size(), 1u);
  EXPECT_EQ(host.dialogs.opened[0].kind, "folder");
  EXPECT_EQ(host.dialogs.opened[0].title_or_name,
            "Import existing 835 / 837 / 277CA / 999 files from a folder");
  // The reply comes without waiting for the scan, so the test waits for the event. Records are
  // appended before the event is emitted, so the queue is complete when this returns.
  ASSERT_TRUE(host.emitter.wait_for(1));
  std::vector<IncomingFile> taken = take_incoming(host.incoming);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].path, first);
  EXPECT_EQ(taken[1].path, second);
  EXPECT_EQ(taken[0].source, "open");
}

// Without a folder_answer the dialog counts as cancelled: it was opened once, and neither a
// message nor an event follows.
TEST(ImportFolderDialog, CancelQueuesNothing) {
  Host host;
  import_folder_dialog(host.app);
  ASSERT_EQ(host.dialogs.opened.size(), 1u);
  EXPECT_TRUE(host.dialogs.messages.empty());
  EXPECT_EQ(host.emitter.count(), 0u);
}

}  // namespace
}  // namespace quorvial::incoming
