/*
 * Pins the rules for what a page may ask of the program: which commands it may call, which links
 * it may open and where it may navigate. The command and link tests walk tables of input and
 * expected answer, so a new rule usually means a new row. The glob and navigation tests state
 * their cases one by one. Refusals outnumber acceptances in the tables, and many differ from an
 * accepted input by a single detail.
 */
#include "src/app/access.hpp"

#include <gtest/gtest.h>

namespace quorvial::app {
namespace {

// The caller that passes: the main view showing the app's root document. Rows using it test the
// command name alone.
const Caller kApp{true, "quorvial://localhost/"};

TEST(PageAccess, CommandsByCallerAndName) {
  struct Case {
    const char* name;
    Caller caller;
    CommandRoute route;
  };
  // A route depends on both caller and name. The origin may come with or without a path, but an
  // added port or a longer host name is refused. The caller rule covers shell commands too, and
  // names match exactly: a trailing space turns a Shell command into a refused one.
  const Case cases[] = {
      {"take_incoming", kApp, CommandRoute::Program},
      {"read_incoming", {true, "quorvial://localhost/index.html?demo=1"}, CommandRoute::Program},
      {"save_export", {true, "quorvial://localhost"}, CommandRoute::Program},
      // Another web view, or the window on another document, gets nothing.
      {"take_incoming", {false, "quorvial://localhost/"}, CommandRoute::Refused},
      {"take_incoming", {true, "https://example.test/"}, CommandRoute::Refused},
      {"take_incoming", {true, "quorvial://localhost.evil.test/"}, CommandRoute::Refused},
      {"take_incoming", {true, "quorvial://localhost:8080/"}, CommandRoute::Refused},
      {"take_incoming", {true, "file:///etc/passwd"}, CommandRoute::Refused},
      {"take_incoming", {true, "about:blank"}, CommandRoute::Refused},
      {"take_incoming", {true, ""}, CommandRoute::Refused},
      {"plugin:event|listen", {false, "quorvial://localhost/"}, CommandRoute::Refused},
      // The shell commands the page's bridge uses.
      {"plugin:event|listen", kApp, CommandRoute::Shell},
      {"plugin:event|unlisten", kApp, CommandRoute::Shell},
      {"plugin:dialog|open", kApp, CommandRoute::Shell},
      {"plugin:opener|open_url", kApp, CommandRoute::Shell},
      // Nothing that changes the window, saves, updates or touches its state.
      {"plugin:window|close", kApp, CommandRoute::Refused},
      {"plugin:window|set_title", kApp, CommandRoute::Refused},
      {"plugin:window|start_dragging", kApp, CommandRoute::Refused},
      {"plugin:dialog|save", kApp, CommandRoute::Refused},
      {"plugin:dialog|message", kApp, CommandRoute::Refused},
      {"plugin:updater|check", kApp, CommandRoute::Refused},
      {"plugin:updater|download_and_install", kApp, CommandRoute::Refused},
      {"plugin:window-state|save_window_state", kApp, CommandRoute::Refused},
      {"plugin:window-state|restore_state", kApp, CommandRoute::Refused},
      {"plugin:opener|open_path", kApp, CommandRoute::Refused},
      {"plugin:opener|reveal_item_in_dir", kApp, CommandRoute::Refused},
      {"plugin:app|exit", kApp, CommandRoute::Refused},
      {"plugin:event|listen ", kApp, CommandRoute::Refused},
  };
  // EXPECT carries on after a failure, so one run reports each wrong row, named by its command and
  // document.
  for (const Case& c : cases) {
    EXPECT_EQ(route_command(c.name, c.caller), c.route)
        << c.name << " from " << c.caller.document_uri;
  }
  // The refusal repeats the full command name, plugin prefix and bar included.
  EXPECT_EQ(refusal_message("plugin:window|close"), "plugin:window|close not allowed");
}

TEST(PageAccess, LinkAllowList) {
  // Matching is anchored at the start and case-sensitive, so an allowed address inside another
  // one's path fails, as does an upper-case scheme. In the row with an @, the text before it is
  // user information and the real host is evil.test. A line break is refused even behind an
  // allowed prefix, while queries and fragments pass as part of the path.
  const std::pair<const char*, bool> cases[] = {
      {"https://quorvial.com/docs", true},
      {"https://quorvial.com/", true},
      {"https://quorvial.com/security?x=1#y", true},
      {"https://app.quorvial.com/x", true},
      {"https://app.quorvial.com/pricing", true},
      {"mailto:a@b", true},
      {"mailto:", true},
      // The published fee schedule's pages, which the fee-schedule view links to.
      {"https://www.cms.gov/medicare/physician-fee-schedule/search", true},
      {"https://www.cms.gov/medicare/physician-fee-schedule/search?Y=0&T=4&HT=0", true},
      {"https://www.cms.gov/", false},
      {"http://www.cms.gov/medicare/physician-fee-schedule/search", false},
      // The pattern wants a path: the bare site does not match.
      {"https://quorvial.com", false},
      {"http://quorvial.com/docs", false},
      {"https://other.test/", false},
      {"https://quorvial.com.evil.test/", false},
      {"https://quorvial.com@evil.test/", false},
      {"https://quorvial.com:8443/docs", false},
      {"https://evil.test/https://quorvial.com/", false},
      {"HTTPS://quorvial.com/docs", false},
      {"//quorvial.com/docs", false},
      {"tel:123", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://quorvial.com/\ndocs", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(open_url_allowed(url), allowed) << url;
}

TEST(PageAccess, GlobMatchesWholeText) {
  // A star may stand for no characters at all, which is also why a bare mailto: can be allowed
  // above.
  EXPECT_TRUE(glob_match("a*", "a"));
  EXPECT_TRUE(glob_match("a*c", "abbbc"));
  EXPECT_TRUE(glob_match("*", ""));
  // The c matches, but the d left over fails it: text remaining after the pattern ends is no
  // match.
  EXPECT_FALSE(glob_match("a*c", "abcd"));
  EXPECT_FALSE(glob_match("abc", "ab"));
  // The first star takes xx and the second yy, so several stars must work in one pattern.
  EXPECT_TRUE(glob_match("a*b*c", "axxbyyc"));
}

// Paths and fragments within the origin stay open to the page.
TEST(PageAccess, NavigationStaysOnTheAppOrigin) {
  EXPECT_TRUE(navigation_allowed("quorvial://localhost/"));
  EXPECT_TRUE(navigation_allowed("quorvial://localhost/index.html#claims"));
  EXPECT_FALSE(navigation_allowed("https://example.test/"));
  EXPECT_FALSE(navigation_allowed("file:///home/me/remit.835"));
  EXPECT_FALSE(navigation_allowed("about:blank"));
  // This address begins with the whole origin text, so a bare prefix comparison would let it
  // through; the host has to end where the origin's does.
  EXPECT_FALSE(navigation_allowed("quorvial://localhostx/"));
  EXPECT_FALSE(navigation_allowed("data:text/html,hi"));
}

}  // namespace
}  // namespace quorvial::app
