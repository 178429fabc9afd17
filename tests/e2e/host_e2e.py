#!/usr/bin/env python3
"""End-to-end checks of the real host's file intake and export: files on
the first command line reach the page, the page's export is written where
the save dialog points (and a failed write is reported), the toolbar's
workbook saved through the dialog passes its reader, a file
dropped into the watched folder arrives, and a folder of more ERA files
than one intake holds, imported from the File menu, is read whole; a second launch from another
folder hands a relative name to the running instance. What arrived is read
back from the workbench (its notice of each host batch, its summary line
and its list of unreadable files), through WebDriver or, for an instance
started without it, through the accessibility bus."""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from host_smoke import HOST, Session, check, failures, wait_loaded

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "..", "..", "core", "readers", "tests", "fixtures", "835",
                       "balanced.835"), "rb") as fixture:
    EDI = fixture.read()


def shown(session, slot):
    """The text of the workbench part with this data-slot, or None."""
    return session.run("""
      const part = document.querySelector('[data-slot="' + arguments[0] + '"]');
      return part ? part.textContent : null;""", slot)


def errors(session):
    return session.run("""
      return [...document.querySelectorAll('[data-slot="parse-error"]')].map(e => e.textContent);""")


def wait_for(probe, seconds, step=0.3):
    """Polls `probe` until it answers something true or time runs out."""
    value = None
    end = time.time() + seconds
    while time.time() < end:
        try:
            value = probe()
        except RuntimeError as error:
            # WebKitWebDriver now and then cannot read back a script's answer
            # while the page is still starting; the next poll asks again, and a
            # page that never answers still ends the wait with nothing.
            if "Could not parse script result" not in str(error):
                raise
            value = None
        if value:
            return value
        time.sleep(step)
    return value


def ipc(session, command, body, headers):
    """One host command from inside the page, as the page's shell sends it."""
    return session.run_async("""
      const [command, body, headers, done] = arguments;
      fetch('quorvial://localhost/ipc/' + encodeURIComponent(command),
            {method: 'POST', headers, body: typeof body === 'string' ? body : new Uint8Array(body)})
        .then(r => r.text().then(t => done([r.status, t])), e => done(String(e)));
    """, command, body, headers)


def xdotool(*args, timeout=20):
    """xdotool's output; nothing when it fails or waits in vain (--sync)."""
    try:
        return subprocess.run(["xdotool", *args], timeout=timeout, check=False,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    except subprocess.TimeoutExpired:
        return ""


def windows(name):
    return xdotool("search", "--onlyvisible", "--name", name).split()


def focus_dialog(title):
    """Waits for the dialog with this title and gives it the focus; False
    when none shows."""
    found = xdotool("search", "--sync", "--onlyvisible", "--name", title, timeout=20).split()
    if not found:
        return False
    xdotool("windowactivate", "--sync", found[0])
    xdotool("windowfocus", "--sync", found[0])
    return True


def type_location(path):
    """Types a full path into the focused GTK file dialog's location field
    and accepts it."""
    xdotool("key", "--clearmodifiers", "ctrl+l")
    time.sleep(0.3)
    xdotool("type", "--delay", "15", path)
    time.sleep(0.3)
    xdotool("key", "Return")


def answer_save_dialog(path):
    """Types a full path into the GTK save dialog and accepts it."""
    if not focus_dialog("^Save$"):
        return False
    # The name field has the focus, its proposed name selected.
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "15", path)
    time.sleep(0.3)
    xdotool("key", "Return")
    return True


def answer_open_dialog(path):
    """Types a full path into the GTK open dialog's location field and accepts it."""
    if not focus_dialog("^Open 835 / 837"):
        return False
    type_location(path)
    return True


def open_from_menu(session, work):
    """Open Files… (Ctrl+O) from the menu: the chosen file arrives, read and analysed."""
    picked = os.path.join(work, "picked.835")
    with open(picked, "wb") as f:
        f.write(EDI)
    xdotool("search", "--sync", "--onlyvisible", "--name", "^Quorvial$",
            "windowfocus", "--sync", "key", "--clearmodifiers", "ctrl+o")
    check("the open dialog is shown", answer_open_dialog(picked))
    got = wait_for(lambda: shown(session, "incoming-notice") == "Opened picked.835", 15, step=0.1)
    check("a file opened from the menu's dialog reaches the page", got is True,
          repr(shown(session, "incoming-notice")))
    line = wait_for(lambda: (shown(session, "summary") or "").startswith("1 ERA file · 1 payments"), 20)
    check("the opened file arrives analysed (replacing the sample data)", line is True,
          repr(shown(session, "summary")))


def menu_bar():
    """The window's menu bar as the accessibility bus shows it (menu_bar.py)."""
    probe = os.path.join(HERE, "menu_bar.py")
    done = subprocess.run(["/usr/bin/python3", "-W", "ignore", probe, "Quorvial"], timeout=30,
                          check=False, capture_output=True, text=True)
    try:
        return json.loads(done.stdout)
    except ValueError:
        return None


def click_at(box):
    """A mouse click in the middle of a box (x, y, width, height) on the screen."""
    x, y, w, h = box
    xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    xdotool("click", "1")


MENUS = [
    ("File", ["Open Files…", "Import Folder (Up to 500 ERAs)…", "About Quorvial", "Quit"]),
    ("Edit", ["Undo", "Redo", "Cut", "Copy", "Paste", "Select All"]),
    ("View", ["Load Sample Data", "Toggle Full Screen"]),
    ("Window", ["Minimize", "Maximize", "Close Window"]),
    ("Help", ["Quorvial Docs", "Security & Air-Gap Test", "Check for Updates…"]),
]


def demo_shown(session):
    return session.run("""
      return [...document.querySelectorAll('[data-slot="badge"]')]
        .some(e => e.textContent === 'Demo data (synthetic)');""")


def menu_bar_in_window(session):
    """The window draws the menu bar, above the page, with every submenu and
    the program's own items; Load Sample Data works with the mouse."""
    bar = wait_for(lambda: (menu_bar() or {}).get("menus"), 15, step=0.5)
    titles = [m["title"] for m in bar or []]
    check("the window draws a menu bar with File, Edit, View, Window, Help",
          titles == [t for t, _ in MENUS], repr(titles))
    if titles != [t for t, _ in MENUS]:
        return
    for (title, labels), menu in zip(MENUS, bar):
        shown = [i.get("label") for i in menu["items"]]
        check(f"the {title} menu holds its items", all(label in shown for label in labels), repr(shown))
        check(f"the {title} menu shows on the screen", menu["showing"] and menu["box"][2] > 0, repr(menu["box"]))
    # The bar stands above the page: the page's viewport is the window less the bar.
    window = (menu_bar() or {}).get("window")
    inner = session.run("return [window.innerWidth, window.innerHeight]")
    bar_height = bar[0]["box"][3]
    check("the page fills the window below the menu bar",
          window is not None and bar_height > 10 and abs(window[3] - bar_height - inner[1]) <= 2,
          f"window {window}, bar {bar_height}, page {inner}")

    # With the mouse: View, then Load Sample Data.
    check("the page shows other files than the sample data before", demo_shown(session) is False)
    view = bar[2]
    click_at(view["box"])
    item = wait_for(lambda: next((i for i in (menu_bar() or {"menus": [{}] * 3})["menus"][2].get("items", [])
                                  if i.get("label") == "Load Sample Data" and i.get("showing")), None), 10)
    check("the View menu opens under the mouse", item is not None, repr(item))
    if item:
        click_at(item["box"])
        demo = wait_for(lambda: demo_shown(session), 15)
        check("Load Sample Data chosen with the mouse loads the sample data", demo is True, repr(demo))


def walkthrough_step_two(session):
    """Step 2 of the walkthrough (the sample data is loaded) draws the queue
    tab switched in the frame after the click, its data following: the tab's
    underline and the step's border are in their final colours at once."""
    # The sample data replaced files loaded before: the click comes once its
    # analysis is in (the queue tab counts its 19 open items), as a reader's does.
    queue = wait_for(lambda: session.run("""
      return [...document.querySelectorAll('[role="tab"]')]
        .some(t => t.textContent === 'Recovery queue (19)');"""), 20)
    check("the sample data's analysis reaches the queue tab", queue is True, repr(queue))
    frames = session.run_async("""
      const done = arguments[arguments.length - 1];
      const step = document.querySelectorAll('[data-slot="walkthrough-step"]')[1];
      if (!step) { done(null); return; }
      step.click();
      const read = () => {
        const tab = document.querySelector('[role="tab"][aria-selected="true"]');
        return {tab: tab && tab.textContent, underline: tab && getComputedStyle(tab).borderBottomColor,
                step: getComputedStyle(step).borderColor,
                shell: document.querySelector('[data-slot="recovery-queue"]') !== null};
      };
      requestAnimationFrame(() => {
        const first = read();
        setTimeout(() => done({first, settled: read()}), 1500);
      });""")
    first = (frames or {}).get("first") or {}
    check("walkthrough step 2 draws the queue tab switched in the first frame",
          (first.get("tab") or "").startswith("Recovery queue") and first.get("shell")
          and first == frames.get("settled"), repr(frames))
    drawer = wait_for(lambda: session.run("return !!document.querySelector('[role=dialog]')"), 15)
    check("walkthrough step 2 then opens the flagged claim", drawer is True)


def open_on_command_line(work):
    first = os.path.join(work, "first.835")
    second = os.path.join(work, "second.csv")
    for path, data in ((first, EDI), (second, b"claim,amount\nA1,10.00\n")):
        with open(path, "wb") as f:
            f.write(data)
    with Session(dict(os.environ), [first, second]) as session:
        wait_loaded(session)
        got = wait_for(lambda: shown(session, "incoming-notice"), 20, step=0.1)
        check("command-line files reach the page as one open batch",
              got == "Opened first.835, second.csv", repr(got))
        line = wait_for(lambda: shown(session, "summary"), 20)
        check("the command-line 835 arrives analysed, with its counts",
              bool(line) and line.startswith("1 ERA file · 1 payments · 2 claims"), repr(line))
        pending = wait_for(lambda: shown(session, "csv-mapping-dialog"), 20)
        check("the CSV opens the column-mapping dialog",
              bool(pending) and "second.csv" in pending, repr(pending and pending[:120]))
        check("nothing of it was unreadable", errors(session) == [], repr(errors(session)))

        # The Load Sample Data accelerator reaches the page's subscriber:
        # the sample files load.
        xdotool("search", "--sync", "--onlyvisible", "--name", "^Quorvial$",
                "windowfocus", "--sync", "key", "--clearmodifiers", "ctrl+shift+d")
        demo = wait_for(lambda: session.run("""
          return [...document.querySelectorAll('[data-slot="badge"]')]
            .some(e => e.textContent === 'Demo data (synthetic)');"""), 10)
        check("Load Sample Data reaches the page", demo is True, repr(demo))

        open_from_menu(session, work)
        save_export(session, work)
        save_workbook(session, work)
        watched_folder(session, work)
        menu_bar_in_window(session)
        walkthrough_step_two(session)


def save_export(session, work):
    target_dir = os.path.join(work, "exports")
    os.makedirs(target_dir)
    target = os.path.join(target_dir, "chosen.csv")
    payload = list(b"a,b\n1,2\n")
    answer = ipc(session, "save_export", payload,
                 {"content-type": "application/octet-stream", "x-file-name": "recovery.csv"})
    check("save_export answers null before the dialog is answered", answer == [200, "null"],
          repr(answer))
    shown = answer_save_dialog(target)
    check("save dialog shown", shown)
    written = wait_for(lambda: os.path.exists(target) and open(target, "rb").read(), 10)
    check("export written where the dialog points", written == bytes(payload), repr(written))

    # A place that cannot take the file: the write fails and says so, and
    # the page had its answer already.
    answer = ipc(session, "save_export", payload,
                 {"content-type": "application/octet-stream", "x-file-name": "recovery.csv"})
    check("failing save also answers null at once", answer == [200, "null"], repr(answer))
    shown = answer_save_dialog("/proc/quorvial-e2e.csv")
    check("second save dialog shown", shown)
    failed = wait_for(lambda: windows("^Save failed$"), 10)
    check("a failed write shows Save failed", bool(failed), repr(failed))
    check("with the reason", on_screen("Could not save file: No such file or directory"))
    for window in failed or []:
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "Return")
    gone = wait_for(lambda: not windows("^Save failed$"), 5)
    check("Save failed closes with its button", gone is True)
    alive = session.run("return document.readyState")
    check("page still answers after the failed save", alive == "complete", repr(alive))


def save_workbook(session, work):
    """The toolbar's workbook, pressed in the page: the save dialog proposes
    its name, the file lands where the dialog points, and openpyxl reads it
    as the export suites do."""
    today = datetime.datetime.now(datetime.timezone.utc).date().isoformat()
    target = os.path.join(work, "exports", "chosen.xlsx")
    pressed = session.run("""
      const button = [...document.querySelectorAll('[data-slot="toolbar"] button')]
        .find(b => b.textContent.trim() === 'Excel (6 tabs)');
      if (!button || button.disabled) return false;
      button.click();
      return true;""")
    check("the toolbar's workbook button is pressed", pressed is True, repr(pressed))
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^Save$", timeout=20).split()
    check("the workbook's save dialog is shown", bool(dialog))
    proposed = f"quorvial_{today}.xlsx"
    check("the dialog proposes the workbook's name", wait_for(lambda: on_screen(proposed), 10, step=0.5) is True,
          proposed)
    check("the workbook's save dialog is answered", answer_save_dialog(target))

    def complete():
        try:
            return zipfile.is_zipfile(target) and zipfile.ZipFile(target).testzip() is None
        except (OSError, zipfile.BadZipFile):
            return False
    check("the workbook is written where the dialog points", wait_for(complete, 15) is True)
    if os.path.exists(target):
        # Debian's Python, which has openpyxl.
        reader = os.path.join(HERE, "..", "exports", "check_workbook.py")
        done = subprocess.run(["/usr/bin/python3", reader, target], capture_output=True, text=True,
                              timeout=120, check=False)
        check("the saved workbook passes its reader (openpyxl)", done.returncode == 0,
              (done.stdout + done.stderr)[-600:])


def watched_folder(session, work):
    folder = os.path.join(work, "inbox")
    os.makedirs(folder)
    answer = ipc(session, "watch_set", '{"path": "%s"}' % folder,
                 {"content-type": "application/json"})
    check("watch_set answers the canonical folder", answer == [200, '"%s"' % folder], repr(answer))
    settings = os.path.join(os.environ["XDG_CONFIG_HOME"], "com.quorvial.desktop",
                            "watch-folder.txt")
    try:
        with open(settings) as f:
            stored = f.read().strip()
    except OSError as e:
        stored = str(e)
    check("watched folder remembered", stored == folder, repr(stored))

    source = os.path.join(work, "era-0001.835")
    with open(source, "wb") as f:
        f.write(EDI)
    shutil.copy(source, os.path.join(folder, "era-0001.835"))
    want = "1 new file imported from your watch folder: era-0001.835"
    got = wait_for(lambda: shown(session, "incoming-notice") == want, 15, step=0.2)
    check("a file copied into the watched folder arrives as watch", got is True,
          repr(shown(session, "incoming-notice")))


# More ERA files than one intake of 200 reads.
IMPORTED = 240


def distinct_remittance(number):
    """The sample 835 as payment `number`: an interchange control number and
    a trace of its own, so that no two files of the folder are alike."""
    return (EDI.replace(b"*000000001*0*P*", b"*%09d*0*P*" % number)
            .replace(b"IEA*1*000000001~", b"IEA*1*%09d~" % number)
            .replace(b"TRN*1*EFT12345*", b"TRN*1*EFT%07d*" % number))


def answer_folder_dialog(folder):
    """Chooses `folder` in GTK's folder dialog: its path typed into the
    location field and accepted. The dialog opens on its Recent list, where
    a typed folder cannot be chosen, so it goes to the home folder first."""
    title = "^Import existing 835 / 837"
    if not focus_dialog(title):
        return False
    xdotool("key", "--clearmodifiers", "alt+Home")
    time.sleep(0.8)
    type_location(folder)
    return wait_for(lambda: not windows(title), 10) is True


def import_folder(work):
    """Import Folder from the File menu, on a folder of more ERA files than
    one intake of 200: every one of them is read and analysed."""
    folder = os.path.join(work, "month")
    os.makedirs(folder)
    for number in range(IMPORTED):
        with open(os.path.join(folder, f"era-{number:04d}.835"), "wb") as f:
            f.write(distinct_remittance(number + 2))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(os.environ["XDG_CONFIG_HOME"], "import"))
    with Session(env) as session:
        wait_loaded(session)
        landing = wait_for(lambda: shown(session, "landing"), 30)
        check("the landing page is shown before the import", bool(landing))
        bar = wait_for(lambda: (menu_bar() or {}).get("menus"), 15, step=0.5)
        check("the window's menu bar is there", bool(bar) and bar[0].get("title") == "File",
              repr(bar and [m.get("title") for m in bar]))
        if not bar:
            return
        click_at(bar[0]["box"])
        label = "Import Folder (Up to 500 ERAs)…"
        item = wait_for(lambda: next((i for i in ((menu_bar() or {}).get("menus") or [{}])[0].get("items", [])
                                      if i.get("label") == label and i.get("showing")), None), 10)
        check("the File menu opens with Import Folder", item is not None, repr(item))
        if item is None:
            return
        click_at(item["box"])
        check("the folder dialog is shown and answered", answer_folder_dialog(folder))
        want = f"{IMPORTED} ERA files · {IMPORTED} payments"
        line = wait_for(lambda: (shown(session, "summary") or "").startswith(want), 60, step=0.5)
        check(f"all {IMPORTED} files of the imported folder are read and analysed", line is True,
              f"{shown(session, 'summary')!r}, unreadable: {errors(session)!r}")
        check("none of them is unreadable or left out", errors(session) == [], repr(errors(session)))


def on_screen(*wanted):
    """Whether the program's windows show every text, read through the
    accessibility bus: works on a page no WebDriver controls and on GTK's
    own dialogs (the system's Python has the AT-SPI bindings)."""
    probe = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_text.py")
    done = subprocess.run(["/usr/bin/python3", "-W", "ignore", probe, *wanted], timeout=30,
                          check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def second_launch_relative(work):
    """A second start from another folder with a relative name hands it to
    the running instance, which opens no second window."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(os.environ["XDG_CONFIG_HOME"], "single"))
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere)
    with open(os.path.join(elsewhere, "remit.835"), "wb") as f:
        f.write(EDI)
    first = subprocess.Popen([HOST], env=env, cwd=work,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        up = wait_for(lambda: windows("^Quorvial$"), 20)
        check("first instance shows its window", bool(up), repr(up))
        shows = wait_for(lambda: on_screen("Drag & drop your 835 files here"), 15, step=0.5)
        check("first instance's page readable", shows is True)
        check("nothing received before the second launch", not on_screen("remit.835"))
        second = subprocess.run([HOST, "remit.835"], env=env, cwd=elsewhere, timeout=20,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check("relative second launch ends with status 0", second.returncode == 0,
              f"status {second.returncode}")
        time.sleep(1.0)
        # The first instance's own windows: a window another program left on
        # the display says nothing about this launch.
        shown = xdotool("search", "--all", "--onlyvisible", "--pid", str(first.pid),
                        "--name", "^Quorvial$").split()
        check("second launch opens no second window", len(shown) == 1,
              f"{shown!r} of {windows('^Quorvial$')!r}")
        check("first instance keeps running", first.poll() is None)
        got = wait_for(lambda: on_screen("Opened remit.835"), 10, step=0.5)
        check("the relative file reaches the first instance's page as open", got is True)
    finally:
        # A session ending closes the program as Quit does: its threads (the
        # watch among them, asleep between polls) are joined and it ends 0.
        first.terminate()
        try:
            status = first.wait(timeout=10)
            check("a terminated instance ends promptly with status 0", status == 0,
                  f"status {status}")
        except subprocess.TimeoutExpired:
            check("a terminated instance ends promptly with status 0", False, "still running")
            first.kill()
            first.wait(timeout=10)


def start_while_closing(work):
    """A start that comes while the running instance is closing is not lost
    to it: the closing instance has given up its name, so the new start
    opens its own window with its file."""
    # Folders of its own: a web process of an instance ended here may still
    # be writing its caches when the suite cleans up its own.
    env = dict(os.environ, **{name: os.path.join(work, "closing", name)
                              for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")})
    with open(os.path.join(work, "late.835"), "wb") as f:
        f.write(EDI)
    first = subprocess.Popen([HOST], env=env, cwd=work,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    late = None
    try:
        up = wait_for(lambda: xdotool("search", "--onlyvisible", "--pid", str(first.pid),
                                      "--name", "^Quorvial$").split(), 20)
        check("the instance to close shows its window", bool(up), repr(up))
        wait_for(lambda: on_screen("Drag & drop your 835 files here"), 15, step=0.5)
        xdotool("windowactivate", "--sync", up[0])
        xdotool("key", "--clearmodifiers", "ctrl+q")
        late = subprocess.Popen([HOST, "late.835"], env=env, cwd=work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            status = first.wait(timeout=15)
            check("the closing instance ends with status 0", status == 0, f"status {status}")
        except subprocess.TimeoutExpired:
            check("the closing instance ends with status 0", False, "still running")
        got = wait_for(lambda: on_screen("Opened late.835"), 20, step=0.5)
        check("the start during the close opens its file in a window of its own", got is True)
    finally:
        for process in (first, late):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        # An instance the late start handed over to runs on its own: end it
        # too, and wait until it has gone.
        owners = set()
        for window in xdotool("search", "--onlyvisible", "--name", "^Quorvial$").split():
            owner = xdotool("getwindowpid", window).strip()
            if owner.isdigit():
                owners.add(int(owner))
        for pid in owners:
            try:
                os.kill(pid, 15)
            except OSError:
                pass

        def gone():
            for pid in owners:
                try:
                    os.kill(pid, 0)
                    return False
                except OSError:
                    pass
            return True
        wait_for(gone, 15)


def main():
    if not shutil.which("xdotool"):
        print("host-e2e: skipped (no xdotool)")
        return 0
    work = os.path.realpath(tempfile.mkdtemp(prefix="quorvial-e2e-"))
    try:
        open_on_command_line(work)
        import_folder(work)
        second_launch_relative(work)
        start_while_closing(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
