/*
 * Runs a GTK 3 application with one WebKit view, whose page is fed through a custom URI scheme.
 * Host::run starts the loop; the first command line builds the window, calls the ready hook and
 * only then shows the window, while later starts arrive at the same handler and go to the
 * second-instance hook. Page requests become either served resources or commands whose replies may
 * come from other threads. Calls from outside the UI thread are queued onto it, and dialog answers
 * go back out on worker threads. After the loop, a closing flag shared by these paths turns new
 * work away while workers are joined.
 */
#include "src/shell/gtk_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <thread>

#include "src/shell/body_reader.hpp"
#include "src/shell/window_state.hpp"
#include "src/shell/workers.hpp"

namespace quorvial::shell {
namespace {

// Runs `fn` on the UI thread: at once when called there, otherwise queued
// to the main context. GTK and WebKit may only be touched from that thread.
void on_ui(std::function<void()> fn) {
  // The callable moves to the heap because the C callback carries a single pointer and may run
  // after this function has returned.
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Makes the call happen once; G_SOURCE_CONTINUE would run it again. The destroy notify
        // passed below then deletes the callable, whether it ran at once or from the queue.
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Joins without checking for a trailing slash: "/home/u/.config" and "demo" give
// "/home/u/.config/demo". The directory isn't created here.
std::string join_dir(const char* base, const std::string& app_id) {
  return std::string(base) + "/" + app_id;
}

// GTK 3 file-filter patterns are case-sensitive: "csv" becomes "*.[cC][sS][vV]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // std::isalpha and its relatives are undefined for negative values, which a plain char can
    // hold for bytes above 127, hence the unsigned copy.
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      // Digits and other non-letters have no second case and stay as they are, so "mp3" becomes
      // "*.[mM][pP]3".
      pattern += c;
    }
  }
  return pattern;
}

// Without a filter the chooser is left untouched and shows every file. With one, each extension
// adds a pattern to the same GtkFileFilter, so a file matching any of them is listed.
void add_filter(GtkFileChooser* chooser, const std::optional<FileFilter>& filter) {
  if (!filter) return;
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, filter->name.c_str());
  for (const std::string& ext : filter->extensions) {
    gtk_file_filter_add_pattern(f, any_case_pattern(ext).c_str());
  }
  gtk_file_chooser_add_filter(chooser, f);  // takes the floating reference
}

}  // namespace

// GLib owns the string it returns for these three directories, so nothing is freed here or in the
// two functions below.
std::string user_config_dir(const std::string& app_id) {
  return join_dir(g_get_user_config_dir(), app_id);
}
std::string user_data_dir(const std::string& app_id) {
  return join_dir(g_get_user_data_dir(), app_id);
}
std::string user_cache_dir(const std::string& app_id) {
  return join_dir(g_get_user_cache_dir(), app_id);
}

// Holds everything the loop's callbacks work on. Its address is handed to GTK, GLib and WebKit as
// raw callback data and captured in queued lambdas, so it must stay in place and outlive them all.
struct Host::Impl {
  HostSettings settings;
  HostHooks hooks;
  GtkApplication* app = nullptr;
  // Both window and view are set in create_window and put back to null by the window's destroy
  // handler. Queued work can run after that, so it has to test them on the UI thread before use.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  // The last known normal geometry plus the maximized and fullscreen flags. It is kept apart from
  // the window, so it can still be saved once the window is destroyed.
  WindowState state;
  std::map<std::string, std::string> action_ids;  // action name -> menu id
  AboutInfo about;
  // Every thread the program starts; joined before run() returns.
  Workers workers;
  // Set once the loop has ended: no dialog opens, no link is followed, no
  // command runs and no request is answered any more. There is one host.
  static inline std::atomic<bool> closing{false};
  // Cancelled when closing, ending every body read still in flight.
  GCancellable* body_reads = g_cancellable_new();
  // Message dialogs still open; closing dismisses them.
  std::set<GtkWidget*> open_messages;
  // The single-instance name was given up while closing.
  bool name_released = false;

  // Dialog callbacks may block (a write, a folder scan): they get a thread.
  void on_own_thread(std::function<void()> fn) { workers.start(std::move(fn)); }

  class GtkEmitter final : public Emitter {
   public:
    explicit GtkEmitter(Impl& impl) : impl_(impl) {}
    // The page side installs window.__quorvial_emit(name, payload) and
    // dispatches to its listeners; until it has, an event is dropped.
    void emit(const std::string& event) override {
      // Dumping the name as JSON yields a quoted and escaped literal, so quotes or newlines in it
      // can't end the script's string. dump() throws on text that isn't valid UTF-8, and does so
      // in the caller's thread. The payload passed to the page is always null.
      std::string script =
          "if (typeof window.__quorvial_emit === 'function') "
          "window.__quorvial_emit(" +
          nlohmann::json(event).dump() + ", null);";
      Impl* impl = &impl_;
      on_ui([impl, script] {
        // Tested here and not in emit() itself, since the window may be destroyed between the
        // queuing and the run.
        if (impl->view == nullptr) return;
        webkit_web_view_evaluate_javascript(impl->view, script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
      });
    }

   private:
    Impl& impl_;
  };

  class GtkOpener final : public Opener {
   public:
    explicit GtkOpener(Impl& impl) : impl_(impl) {}
    // GIO hands the address to the default handler directly; no shell is
    // involved, so an address can never become a command.
    void open_url(const std::string& url) override {
      Impl* impl = &impl_;
      on_ui([impl, url] {
        // Read on the UI thread at the moment of opening, so an address queued just before the
        // close is dropped as well.
        if (impl->closing) return;
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(impl->window, url.c_str(), GDK_CURRENT_TIME, &error)) {
          g_clear_error(&error);  // a browser that cannot start is not reported
        }
      });
    }

   private:
    Impl& impl_;
  };

  class GtkDialogs final : public Dialogs {
   public:
    explicit GtkDialogs(Impl& impl) : impl_(impl) {}

    // Returns at once; the answer comes later through `done` on a worker thread. Cancelling gives
    // an empty list, and so does a selection in which no file has a local path.
    void pick_files(const std::string& title, std::optional<FileFilter> filter,
                    std::function<void(std::vector<std::string>)> done) override {
      Impl* impl = &impl_;
      on_ui([impl, title, filter, done] {
        if (impl->closing) {
          // The caller still gets its answer while closing, as if the user had cancelled, so
          // nothing is left waiting for a dialog that won't open.
          impl->on_own_thread([done] { done({}); });
          return;
        }
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new(title.empty() ? "Open Files" : title.c_str(), impl->window,
                                        GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), TRUE);
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
        add_filter(GTK_FILE_CHOOSER(chooser), filter);
        run_native(chooser, [impl, done](GtkFileChooserNative* c, gint response) {
          std::vector<std::string> paths;
          if (response == GTK_RESPONSE_ACCEPT) {
            GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(c));
            for (GSList* it = files; it != nullptr; it = it->next) {
              // g_file_get_path gives null for a file without a local path; such a file is left
              // out of the result and the others are kept.
              if (gchar* path = g_file_get_path(G_FILE(it->data))) {
                paths.emplace_back(path);
                g_free(path);
              }
            }
            // Both the list and the reference held by each entry belong to the caller, so one call
            // releases them together.
            g_slist_free_full(files, g_object_unref);
          }
          impl->on_own_thread([done, paths] { done(paths); });
        });
      });
    }

    // Follows pick_files, but for one directory: std::nullopt stands for a cancelled dialog, a
    // close in progress or a choice without a local file name.
    void pick_folder(const std::string& title,
                     std::function<void(std::optional<std::string>)> done) override {
      Impl* impl = &impl_;
      on_ui([impl, title, done] {
        if (impl->closing) {
          impl->on_own_thread([done] { done(std::nullopt); });
          return;
        }
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            title.empty() ? "Choose a Folder" : title.c_str(), impl->window,
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
        run_native(chooser, [impl, done](GtkFileChooserNative* c, gint response) {
          std::optional<std::string> path;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* p = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(c))) {
              // Copies the name into the optional, so GLib's string can be freed right after.
              path = p;
              g_free(p);
            }
          }
          impl->on_own_thread([done, path] { done(path); });
        });
      });
    }

    // Asks for a target path only; writing the file is left to `done`, which gets the path on a
    // worker thread so a long write doesn't hold up the window. A cancelled dialog answers
    // std::nullopt.
    void save_file(const std::string& suggested_name, std::optional<FileFilter> filter,
                   std::function<void(std::optional<std::string>)> done) override {
      Impl* impl = &impl_;
      on_ui([impl, suggested_name, filter, done] {
        if (impl->closing) {
          impl->on_own_thread([done] { done(std::nullopt); });
          return;
        }
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            "Save", impl->window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
        // Replacing a file must be confirmed, and only a place on this
        // computer can be written: the page was already told the save started.
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        gtk_file_chooser_set_local_only(fc, TRUE);
        // Fills in the name field only. The call is meant for a file that need not exist yet, and
        // the user may change the text.
        gtk_file_chooser_set_current_name(fc, suggested_name.c_str());
        add_filter(fc, filter);
        run_native(chooser, [impl, done](GtkFileChooserNative* c, gint response) {
          if (response != GTK_RESPONSE_ACCEPT) {
            impl->on_own_thread([done] { done(std::nullopt); });
            return;
          }
          GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(c));
          // The path is a fresh copy, so the GFile can be released before the path is looked at.
          gchar* path = file != nullptr ? g_file_get_path(file) : nullptr;
          if (file != nullptr) g_object_unref(file);
          if (path == nullptr) {
            impl->dialogs.message("Save failed",
                                  "Could not save file: the chosen place is not on this computer.",
                                  MessageKind::Error, {}, [](std::optional<std::size_t>) {});
            return;
          }
          std::string chosen = path;
          g_free(path);
          impl->on_own_thread([done, chosen] { done(chosen); });
        });
      });
    }

    // Shows a message without blocking and reports the index of the pressed button, or
    // std::nullopt when dismissed. With an empty `buttons` list GTK's own OK button is used and
    // counts as index 0.
    void message(const std::string& title, const std::string& text, MessageKind kind,
                 std::vector<std::string> buttons,
                 std::function<void(std::optional<std::size_t>)> done) override {
      Impl* impl = &impl_;
      on_ui([impl, title, text, kind, buttons, done] {
        if (impl->closing) {
          impl->on_own_thread([done] { done(std::nullopt); });
          return;
        }
        GtkMessageType type = kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                              : kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                             : GTK_MESSAGE_INFO;
        GtkWidget* dialog = gtk_message_dialog_new(
            impl->window, GTK_DIALOG_DESTROY_WITH_PARENT, type,
            buttons.empty() ? GTK_BUTTONS_OK : GTK_BUTTONS_NONE, "%s", title.c_str());
        // Plain text, never markup: texts may carry outside content.
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
          // The index doubles as the response id. GTK's predefined responses are negative, so the
          // two ranges can't meet: the second button answers 1, while closing the dialog with
          // Escape gives GTK_RESPONSE_DELETE_EVENT, which is -4.
          gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), static_cast<gint>(i));
        }
        if (!buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
        // Shared by the two handlers below. Only the destroy connection's notify deletes it, so
        // the response handler must leave it alone.
        auto* wait = new MessageWait{impl, done, !buttons.empty()};
        impl->open_messages.insert(dialog);
        g_signal_connect(dialog, "response",
                         G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                           auto* w = static_cast<MessageWait*>(data);
                           std::optional<std::size_t> chosen;
                           // For custom buttons a non-negative id is the index itself. For the
                           // stock OK button the id is negative and is mapped to 0. Whatever else
                           // arrives leaves the choice empty, meaning dismissed.
                           if (w->custom && response >= 0) {
                             chosen = static_cast<std::size_t>(response);
                           } else if (!w->custom && response == GTK_RESPONSE_OK) {
                             chosen = 0;
                           }
                           // The answer has to come before the destroy: destroying runs the other
                           // handler, which would answer std::nullopt first. In this order its
                           // second answer finds `done` empty and does nothing. Destroying can
                           // also free `w`, so it isn't used afterwards.
                           w->answer(chosen);
                           gtk_widget_destroy(GTK_WIDGET(d));
                         }),
                         wait);
        // A dialog destroyed unanswered (with its window, or when closing)
        // counts as dismissed, so whoever waits on it goes on.
        g_signal_connect_data(
            dialog, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer data) {
              auto* w = static_cast<MessageWait*>(data);
              // Removes the dialog from the set that wind_down goes through, which is why
              // wind_down works on a copy.
              w->impl->open_messages.erase(d);
              w->answer(std::nullopt);
            }),
            wait, [](gpointer data, GClosure*) { delete static_cast<MessageWait*>(data); },
            GConnectFlags(0));
        gtk_widget_show(dialog);
      });
    }

   private:
    // One open message dialog's answer, given at most once.
    struct MessageWait {
      Impl* impl;
      std::function<void(std::optional<std::size_t>)> done;
      // True when the caller supplied its own buttons; it decides how a response id is translated
      // into an index.
      bool custom;
      void answer(std::optional<std::size_t> chosen) {
        if (!done) return;
        // The callback is taken out and cleared before the worker starts, so a later call returns
        // at the first line. Calls come from GTK handlers on the UI thread, so `done` needs no
        // lock.
        auto fn = std::move(done);
        done = nullptr;
        impl->on_own_thread([fn, chosen] { fn(chosen); });
      }
    };

    using Finish = std::function<void(GtkFileChooserNative*, gint)>;
    // Shows a native chooser without waiting and passes its response to `finish`. A
    // GtkNativeDialog isn't a widget kept alive by GTK's list of windows, so the reference from
    // its creation is what keeps it until the response.
    static void run_native(GtkFileChooserNative* chooser, Finish finish) {
      auto* heap = new Finish(std::move(finish));
      g_signal_connect(chooser, "response",
                       G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         auto* fn = static_cast<Finish*>(data);
                         (*fn)(GTK_FILE_CHOOSER_NATIVE(d), response);
                         // One response ends the dialog's use: the handler frees its own callback
                         // and drops the creation reference, so neither may be touched after this.
                         delete fn;
                         g_object_unref(d);
                       }),
                       heap);
      gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
      gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    Impl& impl_;
  };

  GtkEmitter emitter{*this};
  GtkOpener opener{*this};
  GtkDialogs dialogs{*this};

  // --- window state -------------------------------------------------------

  void save_window_state() {
    // A width of zero or less means there is no geometry worth keeping; writing it would replace a
    // useful earlier entry.
    if (settings.window_state_file.empty() || state.width <= 0) return;
    gchar* existing = nullptr;
    // The present content is read first and handed to the serializer along with the label. If the
    // file can't be read, `existing` stays null and an empty string is passed.
    g_file_get_contents(settings.window_state_file.c_str(), &existing, nullptr, nullptr);
    std::string text =
        serialize_window_state(state, settings.window_label, existing ? existing : "");
    g_free(existing);
    gchar* folder = g_path_get_dirname(settings.window_state_file.c_str());
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    // GLib writes a temporary file and renames it over the target, so an interrupted save doesn't
    // leave a half-written state file.
    g_file_set_contents(settings.window_state_file.c_str(), text.c_str(),
                        static_cast<gssize>(text.size()), nullptr);
  }

  // Places the window from the saved state, the configured sizes and the monitors present now. It
  // must run before the window is shown, so the window appears in its final place. A missing or
  // unreadable file leaves `saved` empty, which plan_window accepts.
  void restore_window_state() {
    std::optional<WindowState> saved;
    gchar* text = nullptr;
    gsize length = 0;
    if (g_file_get_contents(settings.window_state_file.c_str(), &text, &length, nullptr)) {
      // The view carries the length explicitly, so the content isn't cut at a zero byte.
      saved = parse_window_state(std::string_view(text, length), settings.window_label);
    }
    g_free(text);
    std::vector<Rect> areas;
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
      GdkRectangle r;
      // The work area leaves out panels and docks, so the plan is made with the space a window can
      // really use. Without a display the list stays empty.
      gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
      areas.push_back({r.x, r.y, r.width, r.height});
    }
    Placement plan = plan_window(saved, settings.width, settings.height, settings.min_width,
                                 settings.min_height, areas);
    gtk_window_set_default_size(window, plan.width, plan.height);
    // The planned values are stored at once, so a close before the first configure-event still has
    // a size to save.
    state.width = plan.width;
    state.height = plan.height;
    if (plan.position) {
      gtk_window_move(window, plan.position->x, plan.position->y);
      state.x = plan.position->x;
      state.y = plan.position->y;
    } else {
      gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    // Comes after the normal size and position are set, so leaving the maximized or fullscreen
    // state has a sensible geometry to return to. The flags in `state` follow later through
    // window-state-event.
    if (plan.maximized) gtk_window_maximize(window);
    if (plan.fullscreen) gtk_window_fullscreen(window);
  }

  // --- the scheme and IPC ---------------------------------------------------

  static void finish(WebKitURISchemeRequest* request, int status, const std::string& type,
                     std::string body,
                     const std::vector<std::pair<std::string, std::string>>& headers) {
    if (closing) return;  // the page goes away with the program
    // The bytes move into the stream (replies can be files of 200 MB).
    auto* owned = new std::string(std::move(body));
    const gint64 size = static_cast<gint64>(owned->size());
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference, so the string now lives exactly as long as something
    // still reads from it.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Once a response has its own header set, WebKit shows the page only
    // those headers: the type must be among them too, or fetch() sees none
    // and the page cannot tell a JSON answer from bytes.
    soup_message_headers_append(h, "Content-Type", type.c_str());
    soup_message_headers_append(h, "Cache-Control", "no-store");
    for (const auto& [name, value] : headers) {
      soup_message_headers_append(h, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes h
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  // Maps a reply kind onto status and content type: both successful kinds use 200 and differ in
  // type, and an error travels as plain text with 400. The page can therefore tell the three apart
  // without looking into the body.
  static void finish_reply(WebKitURISchemeRequest* request, CommandReply reply) {
    switch (reply.kind) {
      case CommandReply::Kind::Json:
        finish(request, 200, "application/json", std::move(reply.body), {});
        break;
      case CommandReply::Kind::Bytes:
        finish(request, 200, "application/octet-stream", std::move(reply.body), {});
        break;
      case CommandReply::Kind::Error:
        finish(request, 400, "text/plain; charset=utf-8", std::move(reply.body), {});
        break;
    }
  }

  // One page request waiting for its answer. The responder may run on any
  // thread and at most once counts; a request nobody answers gets an error
  // when its last responder goes away, so the page's promise always settles.
  struct Pending {
    WebKitURISchemeRequest* request;
    std::atomic<bool> answered{false};
    explicit Pending(WebKitURISchemeRequest* r)
        : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    // The last responder copy can vanish on a worker thread, but the request may only be finished
    // and released on the UI thread. Request and flag are copied out first, because this object no
    // longer exists when the queued lambda runs.
    ~Pending() {
      WebKitURISchemeRequest* r = request;
      bool done = answered.load();
      on_ui([r, done] {
        if (!done) finish_reply(r, CommandReply::error("the command gave no answer"));
        g_object_unref(r);
      });
    }
  };

  // The body's announced size, used only to size the read buffer.
  static std::size_t content_length(const std::map<std::string, std::string>& headers) {
    auto it = headers.find("content-length");
    std::size_t size = 0;
    if (it != headers.end()) {
      const std::string& text = it->second;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
      // from_chars stops at the first character it can't use and still reports success, so the end
      // position is compared too.
      if (error != std::errc() || end != text.data() + text.size()) size = 0;
    }
    return size;
  }

  // Hands a command whose body has been read to the program.
  void run_command(WebKitURISchemeRequest* request, CommandCall&& call) {
    if (closing) return;
    WebKitWebView* caller = webkit_uri_scheme_request_get_web_view(request);
    // The null test matters once the window is destroyed: `view` is null then, and a request
    // without a web view would otherwise compare equal to it.
    bool main_view = caller != nullptr && caller == view;
    const char* doc = caller != nullptr ? webkit_web_view_get_uri(caller) : nullptr;
    auto pending = std::make_shared<Pending>(request);
    Responder respond = [pending](CommandReply reply) {
      // exchange() sets the flag and returns its old value in one step, so with two threads
      // replying at once exactly one goes on and the later reply is dropped.
      if (pending->answered.exchange(true)) return;
      // An extra reference for the queued lambda: the responder, and Pending with it, may be gone
      // before the UI thread gets to the reply.
      WebKitURISchemeRequest* r = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(pending->request));
      on_ui([r, reply = std::move(reply)]() mutable {
        finish_reply(r, std::move(reply));
        g_object_unref(r);
      });
    };
    hooks.command(std::move(call), main_view, doc != nullptr ? doc : "", std::move(respond));
  }

  // Entry point for each request on the custom scheme. A foreign origin gets 404, paths under
  // "/ipc/" become commands, and the rest is served as a resource.
  void on_scheme_request(WebKitURISchemeRequest* request) {
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::string origin = settings.origin;
    if (uri.compare(0, origin.size(), origin) != 0 ||
        (uri.size() > origin.size() && uri[origin.size()] != '/')) {
      finish(request, 404, "text/plain; charset=utf-8", "not found", {});
      return;
    }
    // The bare origin stands for the root page. Anything after the path, such as a query string,
    // stays part of it.
    std::string path = uri.size() > origin.size() ? uri.substr(origin.size()) : "/";
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    std::string verb = method != nullptr ? method : "GET";
    if (path.compare(0, 5, "/ipc/") == 0) {
      if (verb != "POST") {
        finish(request, 405, "text/plain; charset=utf-8", "commands are POSTed", {});
        return;
      }
      CommandCall call;
      // The name is decoded by the program's router from the raw path.
      call.name = path;
      SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
      if (headers != nullptr) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
              std::string key = name;
              // HTTP header names ignore case, so keys are stored in lower case and the lookups
              // below can use one spelling. If a name occurs twice, the last value wins.
              for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
              (*static_cast<std::map<std::string, std::string>*>(data))[key] = value;
            },
            &call.headers);
      }
      // Raw bytes travel as application/octet-stream; anything else is JSON.
      auto type = call.headers.find("content-type");
      // Compares only the first 24 characters, the length of the type name, so parameters after it
      // don't matter. A shorter value or a missing header compares unequal and counts as JSON.
      call.raw_body = type != call.headers.end() &&
                      type->second.compare(0, 24, "application/octet-stream") == 0;
      GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
      if (body == nullptr) {
        run_command(request, std::move(call));
        return;
      }
      // The body (an export can be hundreds of megabytes) is read while the
      // window goes on; the command runs once all of it is there.
      auto* held = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
      // Computed before `call` is moved into the lambda below; afterwards its headers would be
      // gone.
      std::size_t size_hint = content_length(call.headers);
      read_body_async(
          body, size_hint, body_reads, [this, held, call = std::move(call)](BodyRead read) mutable {
            if (!read.ok) {
              finish_reply(
                  held, CommandReply::error("the command's body could not be read: " + read.error));
            } else {
              call.body = std::move(read.bytes);
              run_command(held, std::move(call));
            }
            // Can be released even though the command may still be running, because run_command's
            // Pending took a separate reference.
            g_object_unref(held);
          });
      // WebKit handed over a reference with the body stream; this gives it back.
      g_object_unref(body);
      return;
    }
    // Resources are produced directly on the UI thread, so the window waits for as long as the
    // hook takes.
    SchemeResponse answer = hooks.serve(path);
    finish(request, answer.status, answer.content_type, std::move(answer.body), answer.headers);
  }

  // --- window, view and menu ---------------------------------------------

  void set_default_icon() {
    if (settings.icon_png.empty()) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return;
    bool ok =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(settings.icon_png.data()),
                                settings.icon_png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The pixbuf belongs to the loader. GTK takes its own reference here, so the loader can be
    // dropped afterwards.
    if (pixbuf != nullptr) gtk_window_set_default_icon(pixbuf);  // else: the system's icon
    g_object_unref(loader);
  }

  // Sets up storage, the scheme and automation. It has to run before the view is created, since
  // the view is bound to its context at construction.
  void create_context() {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", settings.data_dir.c_str(), "base-cache-directory",
        settings.cache_dir.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Makes pages of the scheme count as a secure origin, as HTTPS pages do; otherwise WebKit
    // could treat their content as insecure. The next call lets the scheme take part in
    // cross-origin requests under the CORS rules.
    webkit_security_manager_register_uri_scheme_as_secure(security, settings.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, settings.scheme.c_str());
    webkit_web_context_register_uri_scheme(
        context, settings.scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          static_cast<Impl*>(data)->on_scheme_request(request);
        },
        this, nullptr);
    // With automation on, a WebDriver session is given the existing view instead of a new one, so
    // the driver works on the program's real window. The view must also be created with
    // is-controlled-by-automation, which create_window does from the same setting.
    if (settings.automation) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(
          context, "automation-started",
          G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
            auto* impl = static_cast<Impl*>(data);
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, impl->settings.title.c_str());
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            g_signal_connect(session, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) {
                               return static_cast<Impl*>(d)->view;
                             }),
                             impl);
          }),
          this);
    }
  }

  // Builds the window and view and connects their signals, but shows nothing and loads nothing.
  // That is left to show_window, so the ready hook can run in between with a window already there.
  void create_window() {
    set_default_icon();
    create_context();
    window = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(window, settings.title.c_str());
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(web_settings, settings.developer_tools);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                        web_settings, "is-controlled-by-automation",
                                        settings.automation ? TRUE : FALSE, nullptr));
    // The view keeps its own reference to the settings object, so the local one is given up.
    g_object_unref(web_settings);
    GdkRGBA background{settings.background[0], settings.background[1], settings.background[2],
                       settings.background[3]};
    webkit_web_view_set_background_color(view, &background);
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                       auto* impl = static_cast<Impl*>(data);
                       // Links and scripts asking for a new window are refused outright, without
                       // consulting the navigation hook.
                       if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                       }
                       if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                         WebKitNavigationAction* action =
                             webkit_navigation_policy_decision_get_navigation_action(
                                 WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                         const char* uri = webkit_uri_request_get_uri(
                             webkit_navigation_action_get_request(action));
                         // The hook decides about navigations inside the view, and one without an
                         // address is refused. TRUE tells WebKit the decision has been made here;
                         // the FALSE at the end leaves it to WebKit's default.
                         if (uri == nullptr || !impl->hooks.allow_navigation(uri)) {
                           webkit_policy_decision_ignore(decision);
                           return TRUE;
                         }
                       }
                       return FALSE;
                     }),
                     this);
    // No page may open a second web view.
    g_signal_connect(view, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                    gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    g_signal_connect(window, "configure-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                       auto* impl = static_cast<Impl*>(data);
                       // While maximized or fullscreen, the window's size is that of the screen.
                       // Skipping it keeps the earlier normal size: a 900 by 600 window that is
                       // maximized still saves 900 by 600 along with the maximized flag.
                       if (!impl->state.maximized && !impl->state.fullscreen) {
                         int width = 0;
                         int height = 0;
                         int x = 0;
                         int y = 0;
                         // These two getters pair with gtk_window_set_default_size and
                         // gtk_window_move in restore_window_state, so values saved here can be
                         // given straight back.
                         gtk_window_get_size(GTK_WINDOW(w), &width, &height);
                         gtk_window_get_position(GTK_WINDOW(w), &x, &y);
                         impl->state.width = width;
                         impl->state.height = height;
                         impl->state.x = x;
                         impl->state.y = y;
                       }
                       return FALSE;
                     }),
                     this);
    g_signal_connect(
        window, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
          auto* impl = static_cast<Impl*>(data);
          // new_window_state is a set of bits, so both flags are taken from every event, whichever
          // of them changed.
          impl->state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
          impl->state.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
          return FALSE;
        }),
        this);
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<Impl*>(data)->save_window_state();
                       // FALSE lets GTK carry on and destroy the window; TRUE would keep it open.
                       return FALSE;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* impl = static_cast<Impl*>(data);
                       // From here on, queued events, late commands and menu actions see null
                       // instead of a pointer to a destroyed widget.
                       impl->view = nullptr;
                       impl->window = nullptr;
                     }),
                     this);
  }

  // Shown only once the set-up has given the application its menu bar: a
  // GtkApplicationWindow takes the bar when it is realized and never looks
  // again, so a window shown first would stay without one.
  void show_window() {
    restore_window_state();
    gtk_widget_show_all(GTK_WIDGET(window));
    webkit_web_view_load_uri(view, settings.start_uri.c_str());
  }

  // Brings the existing window to the front after a second start. Does nothing once the window has
  // been destroyed.
  void present(GApplicationCommandLine* command_line) {
    if (window == nullptr) return;
    GVariant* platform = g_application_command_line_get_platform_data(command_line);
    if (platform != nullptr) {
      const gchar* startup_id = nullptr;
      // "&s" borrows the string from the variant, so `platform` may be released only after the id
      // has been used. The id comes from the second start and lets the desktop treat raising the
      // window as the user's own action.
      if (g_variant_lookup(platform, "desktop-startup-id", "&s", &startup_id) && startup_id) {
        gtk_window_set_startup_id(window, startup_id);
      }
    }
    // A minimized window is brought back first, then raised and given the focus.
    gtk_window_deiconify(window);
    gtk_window_present(window);
    if (platform != nullptr) g_variant_unref(platform);
  }

  // Carries out the built-in menu entries. Actions belong to the application and not to the
  // window, so the window or view may already be gone when one fires.
  void role_action(MenuRole role) {
    switch (role) {
      case MenuRole::About:
        gtk_show_about_dialog(window, "program-name", about.name.c_str(), "version",
                              about.version.c_str(), "comments", about.comments.c_str(), "website",
                              about.website.c_str(), "website-label", about.website_label.c_str(),
                              nullptr);
        break;
      case MenuRole::Quit:
        // g_application_quit ends the loop without sending the window a delete-event, so the state
        // is saved here first.
        save_window_state();
        g_application_quit(G_APPLICATION(app));
        break;
      case MenuRole::Undo:
      case MenuRole::Redo:
      case MenuRole::Cut:
      case MenuRole::Copy:
      case MenuRole::Paste:
      case MenuRole::SelectAll: {
        if (view == nullptr) break;
        const char* command = role == MenuRole::Undo    ? WEBKIT_EDITING_COMMAND_UNDO
                              : role == MenuRole::Redo  ? WEBKIT_EDITING_COMMAND_REDO
                              : role == MenuRole::Cut   ? WEBKIT_EDITING_COMMAND_CUT
                              : role == MenuRole::Copy  ? WEBKIT_EDITING_COMMAND_COPY
                              : role == MenuRole::Paste ? WEBKIT_EDITING_COMMAND_PASTE
                                                        : WEBKIT_EDITING_COMMAND_SELECT_ALL;
        webkit_web_view_execute_editing_command(view, command);
        break;
      }
      case MenuRole::Fullscreen:
        if (window == nullptr) break;
        // Relies on the flag kept by window-state-event, so it follows changes made by the window
        // manager too.
        if (state.fullscreen) {
          gtk_window_unfullscreen(window);
        } else {
          gtk_window_fullscreen(window);
        }
        break;
      case MenuRole::Minimize:
        if (window != nullptr) gtk_window_iconify(window);
        break;
      case MenuRole::Maximize:
        if (window == nullptr) break;
        if (gtk_window_is_maximized(window)) {
          gtk_window_unmaximize(window);
        } else {
          gtk_window_maximize(window);
        }
        break;
      case MenuRole::CloseWindow:
        // Takes the same path as the title bar's close button: the delete-event handler saves the
        // state before the window goes.
        if (window != nullptr) gtk_window_close(window);
        break;
      // Neither reaches this method through build_menu: custom entries call the menu hook and
      // separators create no action.
      case MenuRole::Custom:
      case MenuRole::Separator:
        break;
    }
  }

  // Gives the action name for a built-in role. The names must pass g_action_name_is_valid, hence
  // "select-all" with a hyphen. Custom and Separator fall to the empty string, which add_action
  // would reject.
  static std::string role_name(MenuRole role) {
    switch (role) {
      case MenuRole::About:
        return "about";
      case MenuRole::Quit:
        return "quit";
      case MenuRole::Undo:
        return "undo";
      case MenuRole::Redo:
        return "redo";
      case MenuRole::Cut:
        return "cut";
      case MenuRole::Copy:
        return "copy";
      case MenuRole::Paste:
        return "paste";
      case MenuRole::SelectAll:
        return "select-all";
      case MenuRole::Fullscreen:
        return "fullscreen";
      case MenuRole::Minimize:
        return "minimize";
      case MenuRole::Maximize:
        return "maximize";
      case MenuRole::CloseWindow:
        return "close-window";
      default:
        return "";
    }
  }

  // Registers an application action that runs `run` when activated. Adding a name that already
  // exists replaces the earlier action, so a role used in two menus ends up with one action doing
  // the same thing.
  void add_action(const std::string& name, std::function<void()> run) {
    if (!g_action_name_is_valid(name.c_str())) {
      // Thrown from within the ready hook, this reaches on_command_line, which reports it and ends
      // the program.
      throw std::runtime_error("invalid menu action name " + name);
    }
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    auto* heap = new std::function<void()>(std::move(run));  // lives with the app
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                       (*static_cast<std::function<void()>*>(data))();
                     }),
                     heap);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    // The action map holds its own reference, so the action lives on with the application.
    g_object_unref(action);
  }

  // Turns the entries into GMenu models and registers an action for each. Separators aren't items
  // in GMenu: they end a section, and GTK draws the line between sections. Entries A, B,
  // separator, C therefore become the sections {A, B} and {C}.
  void build_menu(const std::vector<Submenu>& menu) {
    GMenu* bar = g_menu_new();
    for (const Submenu& submenu : menu) {
      GMenu* items = g_menu_new();
      GMenu* section = g_menu_new();
      for (const MenuEntry& entry : submenu.entries) {
        if (entry.role == MenuRole::Separator) {
          g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
          // The parent menu has taken its own reference; the local one is dropped before the
          // variable is reused. The same holds for the other unrefs in this method.
          g_object_unref(section);
          section = g_menu_new();
          continue;
        }
        std::string name;
        if (entry.role == MenuRole::Custom) {
          // The prefix keeps custom names apart from the built-in ones: an entry with id "quit"
          // becomes "menu-quit". Since '_' turns into '-', "open_file" becomes "menu-open-file",
          // and ids must differ in more than those two characters.
          name = "menu-" + entry.id;
          for (char& c : name) {
            if (c == '_') c = '-';  // action names allow letters, digits, '-' and '.'
          }
          action_ids[name] = entry.id;
          // The hook is given the id as the menu declared it, not the rewritten action name.
          std::string id = entry.id;
          add_action(name, [this, id] { hooks.menu_event(id); });
        } else {
          name = role_name(entry.role);
          MenuRole role = entry.role;
          add_action(name, [this, role] { role_action(role); });
        }
        std::string detailed = "app." + name;
        g_menu_append(section, entry.label.c_str(), detailed.c_str());
        if (!entry.accelerator.empty()) {
          std::string accel = gtk_accelerator(entry.accelerator);
          // GTK expects a null-terminated list. It points into `accel`, which therefore has to
          // live until the call has returned.
          const gchar* accels[] = {accel.c_str(), nullptr};
          gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
        }
      }
      // Adds the entries after the last separator, or all of them if there was none.
      g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      g_menu_append_submenu(bar, submenu.label.c_str(), G_MENU_MODEL(items));
      g_object_unref(items);
    }
    gtk_application_set_menubar(app, G_MENU_MODEL(bar));
    g_object_unref(bar);
  }

  // The single-instance name given up (UI thread): a program started from
  // now on becomes the running instance itself. True when it was ours.
  bool release_name() {
    GDBusConnection* bus =
        app != nullptr ? g_application_get_dbus_connection(G_APPLICATION(app)) : nullptr;
    if (bus == nullptr) return false;
    // The call blocks the UI thread, so it is limited to 2000 milliseconds. A timeout or bus error
    // gives a null reply and counts as not released.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", settings.app_id.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    // Any other code means the name didn't exist or belonged to someone else, so a second call
    // after a successful release returns false.
    return answer == 1;  // DBUS_RELEASE_NAME_REPLY_RELEASED
  }

  // After the loop: the window goes at once and the single-instance name
  // with it, so a start meanwhile opens a new instance; nothing new starts,
  // open message dialogs count as dismissed, body reads end, and every
  // worker is stopped and joined (a scan gives up, a write finishes unless
  // the session is ending). The main context keeps running meanwhile, since
  // a worker may be waiting for something the UI thread does for it (a
  // dialog's answer, a saved state).
  void wind_down() {
    // Set before anything is destroyed or cancelled, because the handlers those steps set off
    // already check it.
    closing = true;
    if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
    name_released = release_name();
    g_cancellable_cancel(body_reads);
    // Destroying a dialog erases it from open_messages, which would invalidate an iterator over
    // the set, so the loop runs over a copy.
    std::vector<GtkWidget*> messages(open_messages.begin(), open_messages.end());
    for (GtkWidget* dialog : messages) gtk_widget_destroy(dialog);
    std::atomic<bool> joined{false};
    // Joining blocks, so it is done on a helper thread while this one keeps serving the main
    // context. Joining here directly would deadlock with a worker waiting for the UI thread.
    std::thread joiner([this, &joined] {
      workers.stop_and_join();
      joined = true;
      // The iteration below sleeps until something happens, and setting a flag doesn't wake it.
      // The flag is set first, so the loop sees it on waking.
      g_main_context_wakeup(nullptr);
    });
    while (!joined) g_main_context_iteration(nullptr, TRUE);
    // The helper refers to the local `joined`, so it must have ended before this function returns.
    joiner.join();
  }

  // A start that reached this instance while it was closing: it is started
  // again as a program of its own, which now becomes the running instance
  // and opens its files.
  void start_again(const std::vector<std::string>& args, const std::string& cwd) {
    // The name must be free first: with it still taken, the new process would pass its command
    // line on to the owner instead of opening a window. An empty list has no program to start.
    if (!name_released || args.empty()) {
      std::fputs("Quorvial is closing; a start during the close was not passed on\n", stderr);
      return;
    }
    std::vector<char*> argv;
    // g_spawn_async takes non-const strings but doesn't change them. The pointers refer to `args`,
    // which outlives the call.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    // A null directory makes the child inherit this process's own, and G_SPAWN_SEARCH_PATH finds a
    // program given by bare name through PATH.
    if (!g_spawn_async(cwd.empty() ? nullptr : cwd.c_str(), argv.data(), nullptr,
                       G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
      std::fprintf(stderr, "Quorvial could not be started again: %s\n", error->message);
      g_clear_error(&error);
    }
  }

  // Runs in the main instance for its own start and for each start forwarded by another process.
  // The first builds the window; the others are reported to the hook and raise it. The value
  // returned becomes the exit status of the start it belongs to.
  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    g_strfreev(argv);
    if (g_application_command_line_get_is_remote(command_line)) {
      const gchar* cwd = g_application_command_line_get_cwd(command_line);
      // Possible because wind_down keeps the main context running, so a forwarded start can still
      // be delivered after the loop has ended.
      if (closing) {
        impl->start_again(args, cwd != nullptr ? cwd : "");
        return 0;
      }
      impl->hooks.second_instance(args, cwd != nullptr ? cwd : "");
      impl->present(command_line);
      return 0;
    }
    // A local start builds the window once; with one already there, it has nothing left to do.
    if (impl->window != nullptr) return 0;
    impl->create_window();
    try {
      // Called with the window built but not yet shown, which is the moment to install the menu
      // bar.
      impl->hooks.ready(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Quorvial could not start: %s\n", e.what());
      // _Exit doesn't flush stdio streams, so the message is pushed out first. It also skips
      // destructors, so threads the hook may have started aren't waited for.
      std::fflush(stderr);
      std::_Exit(1);
    }
    impl->show_window();
    return 0;
  }
};

// Impl exists from here on, so the emitter, dialogs and opener can be handed out before run() is
// called. The GtkApplication is created only in run().
Host::Host(HostSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
}

// Defaulted here, where Impl is a complete type, because unique_ptr needs that to delete it.
Host::~Host() = default;

// To be called before run(): the loop's handlers call the hooks without testing them, and an empty
// std::function throws when called.
void Host::set_hooks(HostHooks hooks) {
  impl_->hooks = std::move(hooks);
}

// This reference and the two below point into Impl and stay valid for as long as the Host does.
Emitter& Host::emitter() {
  return impl_->emitter;
}
Dialogs& Host::dialogs() {
  return impl_->dialogs;
}
Opener& Host::opener() {
  return impl_->opener;
}

// Needs the GtkApplication that run() creates and belongs on the UI thread before the window is
// shown; the ready hook meets both conditions. The about data is kept for the dialog that
// role_action opens later.
void Host::set_menu(const std::vector<Submenu>& menu, const AboutInfo& about) {
  impl_->about = about;
  impl_->build_menu(menu);
}

// Saves the window state and gives up the single-instance name, returning only when both are done,
// so that a successor can then be started. From a worker it waits for the UI thread; on the UI
// thread on_ui runs the steps at once, so the wait ends immediately.
void Host::prepare_restart() {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  Impl* impl = impl_.get();
  on_ui([impl, done] {
    impl->save_window_state();
    impl->release_name();
    // Comes last, since it is what lets the waiting caller go on.
    done->set_value();
  });
  finished.wait();
}

// Runs the program from start to finish and returns the exit status. With
// G_APPLICATION_HANDLES_COMMAND_LINE, arguments go to on_command_line in the main instance, even
// when another process was started with them.
int Host::run(int argc, char** argv) {
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  // Under WebDriver every start is its own instance: the driver owns it.
  if (impl_->settings.automation) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  impl_->app = gtk_application_new(impl_->settings.app_id.c_str(), flags);
  if (impl_->app == nullptr) {
    std::fprintf(stderr, "error while building Quorvial\n");
    return 1;
  }
  g_signal_connect(impl_->app, "command-line", G_CALLBACK(Impl::on_command_line), impl_.get());
  // Covers the ends of the loop that don't go through delete-event or the Quit entry.
  g_signal_connect(impl_->app, "shutdown", G_CALLBACK(+[](GApplication*, gpointer data) {
                     static_cast<Impl*>(data)->save_window_state();
                   }),
                   impl_.get());
  // A session ending (SIGTERM, SIGHUP) or Ctrl+C closes the program the way
  // Quit does, so the window's state is kept; with no time left to finish,
  // a file being written is abandoned and its partial copy removed.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // GLib delivers these from the main loop and not inside the signal handler itself, so the
    // callback may write files and call GTK.
    g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          auto* impl = static_cast<Impl*>(data);
          // Comes before the quit, so that by the time wind_down joins the workers they already
          // know not to finish their writes.
          impl->workers.abandon();
          impl->save_window_state();
          g_application_quit(G_APPLICATION(impl->app));
          return G_SOURCE_REMOVE;
        },
        impl_.get());
  }
  int status = g_application_run(G_APPLICATION(impl_->app), argc, argv);
  // Also runs in a process that merely forwarded its start: no window exists there, and
  // release_name returns false because that process doesn't own the name.
  impl_->wind_down();
  return status;
}

// The same set of threads the dialogs use; work started through it is stopped and joined before
// run() returns.
Workers& Host::workers() {
  return impl_->workers;
}

}  // namespace quorvial::shell
