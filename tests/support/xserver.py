# SPDX-License-Identifier: GPL-3.0-or-later
"""A private X server for the tests and tools that drive the real program, and a Screen that
drives windows on it.

XServer starts Xvfb with -displayfd, so Xvfb itself picks a display number that no other server
holds and tells it only once it accepts clients: two suites started together can never share a
display. The clients get the env of that server alone (DISPLAY, the xcb platform, a private
runtime folder, no Wayland display to wander off to), and every wait checks that the server is
still alive, so a server that died is reported as such, never as a missing window.

    with XServer() as server:
        subprocess.run(["xdpyinfo"], env=server.env)

Every wait here polls for what it needs (a window mapped, a title, the keyboard focus, a pixel, a
file) and, on timeout, fails naming what it waited for."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1024, 768


class XServerError(RuntimeError):
    """The private X server did not start, or died while it was in use."""


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


class XServer:
    """Xvfb on a display of its own choosing, owned by this object: started here, checked on
    every wait, stopped by stop() (or by leaving a with block)."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H, depth=24, timeout=30.0, extra_args=()):
        self.width, self.height = width, height
        self.runtime = tempfile.mkdtemp(prefix="quelpy-x-")
        os.chmod(self.runtime, 0o700)
        self._log_path = os.path.join(self.runtime, "Xvfb.log")
        self._log = open(self._log_path, "wb")
        ready, ready_w = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(ready_w), "-screen", "0",
                 "%dx%dx%d" % (width, height, depth), "-nolisten", "tcp", "-noreset"]
                + list(extra_args),
                pass_fds=(ready_w,), stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT)
        except FileNotFoundError:
            os.close(ready)
            os.close(ready_w)
            self._cleanup()
            raise XServerError("Xvfb is not installed (bash tools/setup.sh test installs it)")
        os.close(ready_w)
        try:
            number = self._read_display(ready, timeout)
        finally:
            os.close(ready)
        self.display = ":" + number
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                   XDG_RUNTIME_DIR=self.runtime)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY"):
            env.pop(name, None)
        self.env = env

    def _read_display(self, ready, timeout):
        end = time.monotonic() + timeout
        text = b""
        while b"\n" not in text:
            left = end - time.monotonic()
            if left <= 0:
                self.stop()
                raise XServerError("Xvfb gave no display number within %.0f s%s"
                                   % (timeout, self._log_tail()))
            readable, _, _ = select.select([ready], [], [], min(left, 0.2))
            if readable:
                chunk = os.read(ready, 64)
                if not chunk:  # Xvfb closed the pipe: it ended before it accepted clients
                    status = self.process.wait()
                    self._cleanup()
                    raise XServerError("Xvfb ended (status %d) before it accepted clients%s"
                                       % (status, self._log_tail()))
                text += chunk
        return text.split(b"\n", 1)[0].decode().strip()

    def _log_tail(self):
        try:
            with open(self._log_path, "rb") as f:
                # Less the lines of displays in use that Xvfb tried before the one it took.
                lines = [line for line in f.read().decode(errors="replace").strip().splitlines()
                         if "_XSERVTrans" not in line]
        except OSError:
            return ""
        return (": " + " / ".join(lines[-5:])) if lines else ""

    def alive(self):
        return self.process.poll() is None

    def check(self, doing="driving the program"):
        """Raises XServerError naming the server if it died."""
        if self.process.poll() is not None:
            raise XServerError("the X server %s (Xvfb pid %d) died with status %d while %s%s"
                               % (self.display, self.process.pid, self.process.returncode, doing,
                                  self._log_tail()))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._cleanup()

    def _cleanup(self):
        if not self._log.closed:
            self._log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


class Screen(XServer):
    """The private X server with what a test does on it: find windows, type, click, look.
    Failures print FAIL and end the script, naming what was waited for."""

    def __init__(self, **kwargs):
        try:
            super().__init__(**kwargs)
        except XServerError as e:
            fail(str(e))
        self.watched = []  # (process, name): programs whose end a wait reports at once

    def watch(self, process, name):
        """Every wait from now on fails at once, saying so, if this process ends."""
        self.watched.append((process, name))

    def unwatch(self, process):
        self.watched = [(p, n) for p, n in self.watched if p is not process]

    def _check(self, what):
        try:
            self.check("waiting for " + what)
        except XServerError as e:
            fail(str(e))
        for process, name in self.watched:
            if process.poll() is not None:
                fail("%s ended (status %d) while waiting for %s"
                     % (name, process.returncode, what))

    def wait_for(self, what, probe, timeout=20.0, interval=0.05):
        """Polls probe() until it returns something true and returns that; fails after timeout
        seconds, naming what it waited for."""
        end = time.monotonic() + timeout
        while True:
            self._check(what)
            value = probe()
            if value:
                return value
            if time.monotonic() >= end:
                fail("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(interval)

    def poll_for(self, probe, timeout, interval=0.05, what="the screen"):
        """Like wait_for, but returns None on timeout instead of failing (for a case that
        reports the miss itself)."""
        end = time.monotonic() + timeout
        while True:
            self._check(what)
            value = probe()
            if value or time.monotonic() >= end:
                return value or None
            time.sleep(interval)

    def xdotool(self, *args, check=True):
        self._check("xdotool " + " ".join(args))
        r = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            self._check("xdotool " + " ".join(args))
            fail("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout.strip()

    def windows(self, name):
        """The mapped windows whose title is exactly the regular expression name."""
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name, check=False)
        return out.split() if out else []

    def find_window(self, name, timeout=20.0):
        """The first mapped window titled name, or None after timeout seconds."""
        found = self.poll_for(lambda: self.windows(name), timeout,
                              what="the window %r" % name)
        return found[0] if found else None

    def wait_window(self, name, why, timeout=20.0):
        """The first mapped window titled name; fails naming it (and why it should be there)."""
        return self.wait_for("the window %r (%s)" % (name, why),
                             lambda: self.windows(name), timeout)[0]

    def window_gone(self, name, timeout=20.0):
        return bool(self.poll_for(lambda: not self.windows(name), timeout,
                                  what="the window %r to close" % name))

    def wait_gone(self, name, why, timeout=20.0):
        self.wait_for("the window %r to close (%s)" % (name, why),
                      lambda: not self.windows(name), timeout)

    def focus(self):
        return self.xdotool("getwindowfocus", check=False)

    def wait_focus(self, window, what, timeout=20.0):
        """Until the window holds the keyboard focus, so that keys typed next go to it."""
        self.wait_for("the keyboard focus on %s (window %s)" % (what, window),
                      lambda: self.focus() == window, timeout)

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=") for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def grab(self):
        """The whole screen as RGB bytes, top row first."""
        self._check("a screenshot")
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True).stdout
        if len(raw) != self.width * self.height * 3:
            self._check("a screenshot")
            fail("screenshot has %d bytes" % len(raw))
        return raw

    def save(self, raw, path):
        subprocess.run(["convert", "-size", "%dx%d" % (self.width, self.height), "-depth", "8",
                        "rgb:-", path], input=raw, check=True)

    def wait_screen(self, what, test, timeout=20.0):
        """Screenshots until test(raw) holds; returns that screenshot."""
        found = []

        def probe():
            raw = self.grab()
            if test(raw):
                found.append(raw)
                return True
            return False

        self.wait_for(what, probe, timeout, interval=0.02)
        return found[0]

    def wait_still(self, what, region, timeout=20.0):
        """Until a region (x, y, w, h) of the screen reads the same twice 50 ms apart: the
        window has painted and nothing in it moves. Returns that screenshot."""
        last = [None]

        def probe():
            raw = self.grab()
            part = crop(raw, *region)
            if part == last[0]:
                return raw
            last[0] = part
            return None

        return self.wait_for(what, probe, timeout)

    def key(self, *keys):
        """Each key in turn; a key that opens a menu (alt+letter) waits for the menu to show
        before the next key, and the next key waits for the menu to go."""
        menu = set()
        for k in keys:
            before = set(self.popups())
            self.xdotool("key", k)
            if k.startswith("alt+") and len(k) == 5:
                menu = self.wait_for("the menu that %s opens" % k,
                                     lambda: set(self.popups()) - before, 10)
            elif menu:
                # A key in the open menu picks its item or closes it: either way the menu goes.
                self.wait_for("the menu to close after %s" % k,
                              lambda: not set(self.popups()) & menu, 10)
                menu = set()

    def popups(self):
        """The mapped windows that no window manager knows: menus and tooltips (Qt gives them
        the override-redirect flag)."""
        out = self.xdotool("search", "--onlyvisible", "--maxdepth", "1", "--name", "", check=False)
        found = []
        for w in out.split():
            r = subprocess.run(["xwininfo", "-id", w], env=self.env, capture_output=True, text=True)
            if "Override Redirect State: yes" in r.stdout:
                found.append(w)
        return found

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")


def crop(raw, x, y, w, h, screen_w=SCREEN_W):
    return b"".join(raw[3 * ((y + r) * screen_w + x): 3 * ((y + r) * screen_w + x + w)]
                    for r in range(h))


def wait_file(path, what, timeout=20.0, screen=None):
    """Until a file exists and is not empty."""
    probe = lambda: os.path.isfile(path) and os.path.getsize(path) > 0
    if screen:
        return screen.wait_for(what, probe, timeout)
    end = time.monotonic() + timeout
    while not probe():
        if time.monotonic() >= end:
            fail("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(0.05)
    return True
