#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game on a Wayland desktop: weston, nested in the test's own Xvfb through its X11 backend.
Natively (QT_QPA_PLATFORM=wayland), four times over: the pointer comes into weston's window from
outside, clicks where Qt's own title bar draws maximize and minimize, and double-clicks the title;
the game still runs, still paints, at its size; once, a game is lost and the game-over window,
the name box and the high scores follow by keys and the pointer. Then as a player who chose no
platform gets it (weston's XWayland beside it): the game runs through X11, framed by weston with a
close box only, a double-click on the title, which weston's window manager answers with a
maximize, leaves it at its size, and the same chain of windows follows a lost game.

usage: e2e_wayland.py GAME_DIR ARTEFACT_DIR
Needs Xvfb, weston (with weston-debug), Xwayland, xdotool and ImageMagick (import)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xserver  # noqa: E402  the private X server that weston runs in

TITLE = "The Quelpy Bird Game"
SCREEN_W, SCREEN_H = 1280, 1024    # the Xvfb screen
OUTPUT_W, OUTPUT_H = 1024, 768     # weston's window on it, at its top-left corner
TRIES = 4
# Where Qt 6.4's own title bar draws its buttons, from the window's top-right corner: the centres
# of maximize and minimize, 18 pixels wide and 5 apart, 8 from the edge, in a 30-pixel bar.
MAXIMIZE = (-40, 15)
MINIMIZE = (-63, 15)
# weston's frame around an X11 window: a shadow of 32 pixels, a border of 6, a title of 27.
WESTON_FRAME_SIDE, WESTON_FRAME_TOP = 32 + 6, 32 + 27


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def log(message):
    print(message, flush=True)


def wait_for(what, probe, timeout):
    """probe() until it gives something true, or fail after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


class NestedWeston:
    """An X server of the test's own (xserver.XServer, Xvfb on a display of its choosing) with
    weston inside it through the X11 backend, on a private runtime folder; with XWayland when
    asked."""

    def __init__(self, xwayland=False):
        self.folder = tempfile.mkdtemp(prefix="quelpy-weston-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.weston = None
        try:
            self.xvfb = xserver.XServer(SCREEN_W, SCREEN_H)
        except xserver.XServerError as error:
            shutil.rmtree(self.folder, ignore_errors=True)
            fail(str(error))
        self.x_display = self.xvfb.display
        self.socket = "quelpy-wayland-%d" % os.getpid()
        self.env = dict(self.xvfb.env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        for name in ("QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_WAYLAND_DISABLE_WINDOWDECORATION"):
            self.env.pop(name, None)
        self.weston_log = os.path.join(self.folder, "weston.log")
        command = ["weston", "--backend=x11-backend.so", "--socket=" + self.socket,
                   "--use-pixman", "--no-config", "--idle-time=0", "--debug",
                   "--width=%d" % OUTPUT_W, "--height=%d" % OUTPUT_H]
        if xwayland:
            command.append("--xwayland")
        with open(self.weston_log, "w") as out:
            self.weston = subprocess.Popen(command, env=self.env, stdout=out,
                                           stderr=subprocess.STDOUT)
        wait_for("weston's desktop", lambda: self.weston.poll() is None and
                 "panel for output" in self.scene_graph(), 20)
        self.xwayland_display = None
        if xwayland:
            found = wait_for("XWayland's display", lambda: re.search(
                r"xserver listening on display (:\d+)", open(self.weston_log).read()), 20)
            self.xwayland_display = found.group(1)

    def stop(self):
        if self.weston and self.weston.poll() is None:
            self.weston.terminate()
            try:
                self.weston.wait(10)
            except subprocess.TimeoutExpired:
                self.weston.kill()
                self.weston.wait()
        self.xvfb.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def scene_graph(self):
        try:
            self.xvfb.check("weston ran in it")
        except xserver.XServerError as error:
            fail(str(error))
        if self.weston is None or self.weston.poll() is not None:
            return ""
        try:
            return subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def window(self, title, pid=None):
        """(x, y, width, height) in weston's output of the top-level view with that title (of
        that process, when given), or None."""
        for header, x0, y0, x1, y1 in re.findall(
                r"View \d+ \((.*?)\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)",
                self.scene_graph()):
            if "top-level window '%s'" % title not in header:
                continue
            if pid is not None and "PID %d," % pid not in header:
                continue
            return int(x0), int(y0), int(x1) - int(x0), int(y1) - int(y0)
        return None

    def xdotool(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True,
                           text=True)
        if r.returncode != 0:
            fail("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def enter(self, x, y):
        """The pointer from outside weston's window to (x, y) in it: weston sees a pointer only
        once it has come in."""
        self.xdotool("mousemove", SCREEN_W - 10, SCREEN_H - 10)
        self.xdotool("mousemove", x, y)

    def click(self, x, y, count=1):
        self.xdotool("mousemove", x, y)
        self.xdotool("click", "--repeat", count, "--delay", 90, 1)

    def picture(self, box, name=None):
        """The pixels of a box (x, y, w, h) of weston's output, read from the Xvfb screen."""
        x, y, w, h = box
        raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                              "-depth", "8", "rgb:-"], env=self.env, capture_output=True).stdout
        if name:
            subprocess.run(["import", "-window", "root", os.path.join(ARTEFACTS, name + ".png")],
                           env=self.env)
        return raw


ARTEFACTS = tempfile.gettempdir()


def start(weston, game_dir, home, env_extra):
    env = dict(weston.env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               SDL_AUDIODRIVER="dummy", DBUS_SESSION_BUS_ADDRESS="disabled:", **env_extra)
    return subprocess.Popen([os.path.join(game_dir, "quelpy-bird-game")], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def ended(game):
    game.kill()
    return game.communicate()[0].decode(errors="replace")


def still_playing(weston, game, size, what, pid, side=0, top=0):
    """The game still runs at its size and still paints its title screen after what was done.
    pid: the process weston names as the window's client (XWayland's for an X11 window); side
    and top: weston's frame around it, as for lose_and_enter_a_name."""
    def same_size():
        if game.poll() is not None:
            fail("the game ended after %s (status %s): %s" % (what, game.returncode, ended(game)))
        window = weston.window(TITLE, pid)
        return window if window and window[2:] == size else None
    window = wait_for("the window at %dx%d after %s" % (size + (what,)), same_size, 20)
    x, y, w, h = window
    # Most of the play field, below the menus, toolbar and gauges (where the pointer rests after
    # a click on the title bar) and above the status bar. The title's one bird flies through it
    # wherever it goes, though a busy machine may take seconds to bring it back in.
    inner_x, inner_y = max(x, 0) + side, max(y, 0) + top
    inner_w, inner_h = w - 2 * side, h - top - side
    field = (inner_x + inner_w // 20, inner_y + inner_h // 5, inner_w * 9 // 10, inner_h * 7 // 10)
    first = weston.picture(field)
    wait_for("the title screen to move after " + what, lambda: weston.picture(field) != first, 30)
    return window


def native_tries(game_dir, home):
    weston = NestedWeston()
    try:
        for attempt in range(1, TRIES + 1):
            game = start(weston, game_dir, home, {"QT_QPA_PLATFORM": "wayland"})
            try:
                window = wait_for("the game's window in weston", lambda: game.poll() is None and
                                  weston.window(TITLE, game.pid), 30)
                x, y, w, h = window
                size = (w, h)
                weston.enter(x + w // 2, y + h // 2)
                weston.picture(window, "wayland-native-%d" % attempt)
                right = x + w
                weston.click(right + MAXIMIZE[0], y + MAXIMIZE[1])
                x, y, _, _ = still_playing(weston, game, size, "a click on maximize", game.pid)
                weston.click(x + w // 2, y + 12, count=2)
                x, y, _, _ = still_playing(weston, game, size, "a double click on the title", game.pid)
                weston.click(x + w + MINIMIZE[0], y + MINIMIZE[1])
                still_playing(weston, game, size, "a click on minimize", game.pid)
                log("try %d: native Wayland, %dx%d after maximize, title double click and "
                    "minimize" % ((attempt,) + size))
                if attempt == 1:
                    lose_and_enter_a_name(weston, game, 0, 0, game_dir, "Native")
                    log("native Wayland: game over, name box and high scores by keys and pointer")
            finally:
                if game.poll() is None:
                    game.terminate()
                    game.wait(10)
    finally:
        weston.stop()


def lose_and_enter_a_name(weston, game, side, top, game_dir, name):
    """The chain of windows at the end of a game, by keys and the pointer: Go, the fastest speed,
    the game-over window, its Close clicked, the name box, a name typed, the high scores, and the
    name in scores.dat. side and top: how far in from a view's left and top its window's inside
    begins (weston's frame for an X11 window)."""
    weston.xdotool("key", "alt+g", "g")
    for _ in range(12):
        weston.xdotool("key", "alt+o", "i")
    over = wait_for("the game-over window", lambda: game.poll() is None and
                    weston.window("Game Over!"), 150)
    weston.picture(over, "wayland-game-over")
    x, y, w, _ = over
    twips_per_pixel = 4644.0 / (w - 2 * side)  # the window's inside is 4644 twips wide
    weston.click(x + side + int((1320 + 2052 / 2) / twips_per_pixel),
                 y + top + int((3600 + 492 / 2) / twips_per_pixel))
    name_box = wait_for("the name box", lambda: weston.window("New High Score!"), 20)
    weston.picture(name_box, "wayland-name-box")
    weston.xdotool("type", "--delay", 40, name)
    weston.xdotool("key", "Return")
    scores = wait_for("the high scores", lambda: weston.window("High Scores"), 20)
    for gone in ("Game Over!", "New High Score!"):
        wait_for("the window %s to go" % gone, lambda: not weston.window(gone), 20)
    weston.picture(scores, "wayland-high-scores")
    weston.xdotool("key", "Escape")
    wait_for("the high scores to close", lambda: not weston.window("High Scores"), 20)
    if game.poll() is not None:
        fail("the game ended after the high scores: " + ended(game))
    scores = open(os.path.join(game_dir, "scores.dat"), "rb").read()
    if bytes((len(name), 0)) + name.encode() not in scores:
        fail("scores.dat does not hold %r: %r" % (name, scores[:40]))


def through_xwayland(game_dir, home):
    weston = NestedWeston(xwayland=True)
    try:
        # As the desktop's session gives it: a Wayland display and XWayland's X display.
        game = start(weston, game_dir, home, {"DISPLAY": weston.xwayland_display,
                                              "XDG_SESSION_TYPE": "wayland"})
        try:
            window = wait_for("the game's window from XWayland", lambda: game.poll() is None and
                              weston.window(TITLE), 30)
            header = [line for line in weston.scene_graph().splitlines()
                      if "top-level window '%s'" % TITLE in line][0]
            if "xdg_toplevel" in header:
                fail("the game took native Wayland although the player chose no platform")
            x, y, w, h = window
            size = (w, h)
            weston.enter(x + w // 2, y + h // 2)
            weston.picture(window, "wayland-xwayland")
            # weston frames the window; its title bar is the top of the view, beyond the shadow.
            frame_top = y + WESTON_FRAME_TOP - 15
            weston.click(x + w // 2, frame_top, count=2)
            still_playing(weston, game, size, "a double click on weston's title bar", None,
                          WESTON_FRAME_SIDE, WESTON_FRAME_TOP)
            log("XWayland: the game runs through X11 and keeps %dx%d after a title double click"
                % size)
            lose_and_enter_a_name(weston, game, WESTON_FRAME_SIDE, WESTON_FRAME_TOP, game_dir,
                                  "XWayland")
            log("XWayland: game over, name box and high scores by keys and pointer")
        finally:
            if game.poll() is None:
                game.terminate()
                game.wait(10)
    finally:
        weston.stop()


def main():
    global ARTEFACTS
    game_dir, ARTEFACTS = sys.argv[1], sys.argv[2]
    os.makedirs(ARTEFACTS, exist_ok=True)
    for tool in ("Xvfb", "weston", "weston-debug", "Xwayland", "xdotool", "import"):
        if not shutil.which(tool):
            fail("%s is not installed (bash tools/setup.sh test installs it)" % tool)
    work = tempfile.mkdtemp(prefix="quelpy-wayland-")
    try:
        # A folder of its own, since the game keeps its scores beside itself.
        folder, home = os.path.join(work, "game"), os.path.join(work, "home")
        shutil.copytree(game_dir, folder)
        os.mkdir(home)
        native_tries(folder, home)
        through_xwayland(folder, home)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, 0 failed" % (TRIES + 1))


if __name__ == "__main__":
    main()
