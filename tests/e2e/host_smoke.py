#!/usr/bin/env python3
"""Smoke test of the real host: WebKitWebDriver starts it with --automation
(under Xvfb and a private D-Bus bus, see host-smoke.sh) and checks that the
window opens at its configured size on the embedded page, that the page's
scripts run under the policy, and that the page can reach the host's
commands but nothing else."""
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

HOST = sys.argv[1]
DRIVER = os.environ.get("WEBKIT_WEBDRIVER", "WebKitWebDriver")
failures = []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call(method, url, body=None, timeout=60):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return json.loads(r.read() or b"{}").get("value")
    except urllib.error.HTTPError as e:
        raise RuntimeError(f"{method} {url}: {e.code} {e.read()[:500]!r}")


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (f" ({detail})" if detail else ""))
    if not ok:
        failures.append(name)


def child_pids(parent):
    """The processes whose parent is `parent`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == parent:
            found.append(int(entry))
    return found


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def end_process(pid, seconds=10):
    """Ends a process that is not our child: SIGTERM, then SIGKILL."""
    for signal in (15, 9):
        try:
            os.kill(pid, signal)
        except OSError:
            return
        end = time.time() + seconds
        while time.time() < end and running(pid):
            time.sleep(0.1)
        if not running(pid):
            return


class Session:
    """One WebDriver session on a fresh host started with --automation."""

    def __init__(self, env, args=()):
        self.args = ["--automation", *args]
        port = free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.driver = subprocess.Popen([DRIVER, f"--port={port}"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        self.id = None

    def __enter__(self):
        for _ in range(100):
            try:
                call("GET", self.base + "/status", timeout=2)
                break
            except Exception:
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": HOST, "args": self.args}}}}
        self.id = call("POST", self.base + "/session", caps, timeout=90)["sessionId"]
        self.url = f"{self.base}/session/{self.id}"
        return self

    def __exit__(self, *exc):
        programs = child_pids(self.driver.pid)
        if self.id:
            try:
                call("DELETE", self.url, timeout=20)
            except Exception:
                pass  # the window may already be gone
        self.driver.terminate()
        try:
            self.driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
        # The program keeps running once the driver's session is gone: it
        # is ended as a session's end would (SIGTERM), so that the next
        # start finds only its own window on the display.
        for pid in programs:
            end_process(pid)

    def run(self, script, *args):
        return call("POST", self.url + "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        return call("POST", self.url + "/execute/async", {"script": script, "args": list(args)})

    def get(self, what):
        return call("GET", self.url + what)

    def post(self, what, body):
        return call("POST", self.url + what, body)


def wait_loaded(session):
    deadline = time.time() + 30
    state = None
    while time.time() < deadline:
        state = session.run("return [document.readyState, location.href]")
        if state[0] == "complete":
            break
        time.sleep(0.2)
    return state


def main():
    with Session(dict(os.environ)) as session:
        first_start(session)
    restored_start()
    second_launch()
    return 1 if failures else 0


def first_start(session):
    s = session.url
    run = session.run
    run_async = session.run_async
    state = wait_loaded(session)
    check("page loaded from the app origin", state is not None and state[0] == "complete"
          and state[1].startswith("quorvial://localhost/"), repr(state))

    rect = call("GET", s + "/window/rect")
    check("window is 1360x880", rect["width"] == 1360 and rect["height"] == 880, repr(rect))
    title = call("GET", s + "/title")
    check("document title", title == "Quorvial", repr(title))

    # The page renders the workbench: its landing page, after the core loaded.
    ready = None
    end = time.time() + 30
    while time.time() < end:
        ready = run("""
          const landing = document.querySelector('[data-slot="landing"]');
          return landing ? landing.innerText : null;""")
        if ready is not None:
            break
        time.sleep(0.3)
    check("page rendered the workbench's landing page",
          ready is not None and "Drag & drop your 835 files here" in ready, repr(ready)[:200])
    # The inline pre-paint script runs only through its hash in the policy.
    if run("return !!document.querySelector('meta[name=color-scheme]')"):
        run("localStorage.setItem('color-scheme', 'dark'); location.reload(); return null")
        time.sleep(0.5)
        wait_loaded(session)
        scheme = run("return document.querySelector('meta[name=color-scheme]')"
                     ".getAttribute('content')")
        check("inline script applies the stored colour scheme", scheme == "dark", repr(scheme))
        run("localStorage.removeItem('color-scheme'); return null")

    ipc = run_async("""
      const done = arguments[arguments.length - 1];
      const out = {};
      fetch('quorvial://localhost/ipc/' + encodeURIComponent('plugin:event|listen'),
            {method: 'POST', headers: {'content-type': 'application/json'}, body: '{}'})
        .then(r => r.text().then(t => { out.listen = [r.status, t]; }))
        .catch(e => { out.listen = String(e); })
        .then(() => fetch('quorvial://localhost/ipc/' + encodeURIComponent('plugin:window|close'),
                          {method: 'POST', body: '{}'}))
        .then(r => r.text().then(t => { out.close = [r.status, t]; }))
        .catch(e => { out.close = String(e); })
        .then(() => fetch('/index.html'))
        .then(() => { out.own = 'fetched'; }, () => { out.own = 'blocked'; })
        .then(() => fetch('quorvial://localhost/ipc/read_incoming',
                          {method: 'POST', headers: {'content-type': 'application/json'},
                           body: JSON.stringify({path: '/no/such.835',
                                                 pad: 'x'.repeat(4 * 1024 * 1024)})}))
        .then(r => r.text().then(t => { out.large = [r.status, t]; }))
        .catch(e => { out.large = String(e); })
        .then(() => done(out));
    """)
    check("granted shell command answers", ipc.get("listen") == [200, "null"], repr(ipc))
    check("refused shell command fails", isinstance(ipc.get("close"), list)
          and ipc["close"][0] >= 400 and "not allowed" in ipc["close"][1], repr(ipc))
    check("policy blocks fetches of the own origin", ipc.get("own") == "blocked", repr(ipc))
    check("a 4 MB command body, read in steps, reaches its command whole",
          ipc.get("large") == [400, "not allowed"], repr(ipc.get("large")))

    # Ctrl+Shift+D is the menu's "Load Sample Data": the host answers the
    # key with the load-demo event, sent into the page.
    run("window.__seen = []; window.__quorvial_emit = (name, payload) =>"
        " window.__seen.push([name, payload]); return null")
    # A real key press through the X server (WebDriver's own key actions
    # go to the page, past the window's accelerators).
    if shutil.which("xdotool"):
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorvial$",
                        "windowfocus", "--sync", "key", "--clearmodifiers", "ctrl+shift+d"],
                       timeout=20, check=False)
        seen = None
        end = time.time() + 5
        while time.time() < end:
            seen = run("return window.__seen")
            if seen:
                break
            time.sleep(0.2)
        time.sleep(0.5)
        seen = run("return window.__seen")
        check("Ctrl+Shift+D sends one load-demo event",
              seen == [["quorvial://load-demo", None]], repr(seen))
    else:
        print("skip key press (no xdotool)")

    call("POST", s + "/window/rect", {"width": 800, "height": 500})
    small = call("GET", s + "/window/rect")
    check("window never smaller than 960x620",
          small["width"] >= 960 and small["height"] >= 620, repr(small))

    run("const a = document.createElement('a'); a.href = 'quorvial://localhost/other';"
        " a.target = '_blank'; document.body.appendChild(a); a.click(); a.remove();"
        " window.open('quorvial://localhost/x'); return null")
    time.sleep(1.0)
    handles = session.get("/window/handles")
    check("no page opens a second window", len(handles) == 1, repr(handles))

    run("window.location = 'https://example.test/'; return null")
    time.sleep(1.0)
    where = run("return location.href")
    check("navigation off the app origin is refused",
          where.startswith("quorvial://localhost/"), repr(where))


def restored_start():
    """A remembered size and position replace the defaults."""
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "restored")
    os.makedirs(os.path.join(config, "com.quorvial.desktop"), exist_ok=True)
    with open(os.path.join(config, "com.quorvial.desktop", ".window-state.json"), "w") as f:
        json.dump({"main": {"width": 1100, "height": 700, "x": 30, "y": 20, "maximized": False,
                            "fullscreen": False, "decorated": True, "visible": True}}, f)
    with Session(dict(os.environ, XDG_CONFIG_HOME=config)) as session:
        wait_loaded(session)
        rect = session.get("/window/rect")
        check("remembered geometry restored",
              (rect["x"], rect["y"], rect["width"], rect["height"]) == (30, 20, 1100, 700),
              repr(rect))


def second_launch():
    """A second start hands its command line to the running instance and
    ends at once, without a window of its own."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(os.environ["XDG_CONFIG_HOME"], "second"))
    first = subprocess.Popen([HOST], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)  # until the first instance owns its bus name
        check("first instance runs", first.poll() is None)
        started = time.time()
        second = subprocess.run([HOST, "-x", os.path.abspath(__file__)], env=env, timeout=20,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        took = time.time() - started
        check("second launch ends at once with status 0", second.returncode == 0 and took < 10,
              f"status {second.returncode} after {took:.1f}s")
        check("first instance keeps running", first.poll() is None)
        first.terminate()
        first.wait(timeout=10)
        state_file = os.path.join(env["XDG_CONFIG_HOME"], "com.quorvial.desktop",
                                  ".window-state.json")
        try:
            with open(state_file) as f:
                saved = json.load(f).get("main", {})
        except (OSError, ValueError) as e:
            saved = {"error": str(e)}
        check("window state saved on the way out",
              saved.get("width") == 1360 and saved.get("height") == 880, repr(saved))
    finally:
        if first.poll() is None:
            first.kill()


if __name__ == "__main__":
    sys.exit(main())
