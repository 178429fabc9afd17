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


def main():
    port = free_port()
    base = f"http://127.0.0.1:{port}"
    driver = subprocess.Popen([DRIVER, f"--port={port}"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.STDOUT)
    session = None
    try:
        for _ in range(100):
            try:
                call("GET", base + "/status", timeout=2)
                break
            except Exception:
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": HOST, "args": ["--automation"]}}}}
        session = call("POST", base + "/session", caps, timeout=90)["sessionId"]
        s = f"{base}/session/{session}"

        def run(script, *args):
            return call("POST", s + "/execute/sync", {"script": script, "args": list(args)})

        def run_async(script):
            return call("POST", s + "/execute/async", {"script": script, "args": []})

        deadline = time.time() + 30
        state = None
        while time.time() < deadline:
            state = run("return [document.readyState, location.href]")
            if state[0] == "complete":
                break
            time.sleep(0.2)
        check("page loaded from the app origin", state is not None and state[0] == "complete"
              and state[1].startswith("quorvial://localhost/"), repr(state))

        rect = call("GET", s + "/window/rect")
        check("window is 1360x880", rect["width"] == 1360 and rect["height"] == 880, repr(rect))
        title = call("GET", s + "/title")
        check("document title", title == "Quorvial", repr(title))

        marks = run("return [document.documentElement.dataset.inline || null,"
                    " document.documentElement.dataset.module || null,"
                    " typeof window.__quorvial_emit]")
        if marks[0] is not None or marks[1] is not None:
            # The stand-in page marks both of its scripts.
            check("inline script allowed by its hash", marks[0] == "ran", repr(marks))
            check("module script runs", marks[1] == "ran", repr(marks))
        else:
            # The real page: its core must answer once the workbench is up.
            ready = None
            end = time.time() + 30
            while time.time() < end:
                ready = run("return document.getElementById('root') &&"
                            " document.getElementById('root').children.length > 0")
                if ready:
                    break
                time.sleep(0.3)
            check("page rendered", bool(ready))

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
            .then(() => done(out));
        """)
        check("granted shell command answers", ipc.get("listen") == [200, "null"], repr(ipc))
        check("refused shell command fails", isinstance(ipc.get("close"), list)
              and ipc["close"][0] >= 400 and "not allowed" in ipc["close"][1], repr(ipc))
        check("policy blocks fetches of the own origin", ipc.get("own") == "blocked", repr(ipc))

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

        run("window.location = 'https://example.test/'; return null")
        time.sleep(1.0)
        where = run("return location.href")
        check("navigation off the app origin is refused",
              where.startswith("quorvial://localhost/"), repr(where))
    finally:
        if session:
            try:
                call("DELETE", f"{base}/session/{session}", timeout=20)
            except Exception as e:
                print("closing the session:", e)
        driver.terminate()
        try:
            driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            driver.kill()
    second_launch()
    return 1 if failures else 0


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
