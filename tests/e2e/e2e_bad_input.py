#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built game in a real X server with a damaged program folder: a bird picture, a bird call and
the pointer picture missing, and a scores.dat whose checksum is wrong. Every fault shows its own
message box, which waits for OK while the program stays alive; then the game plays, the damaged
score table has been reset and saved, and the game ends normally from the exit window.

usage: e2e_bad_input.py GAME_DIR ARTEFACT_DIR
Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert)."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_game  # noqa: E402  the X server and input helpers
from e2e_game import Screen, crop, fail, leave, log, painted, TITLE  # noqa: E402

# A message box is far lower than the main window, which holds a 400-pixel play field.
MOST_BOX_HEIGHT = 350


def scores_file(entries):
    out, checksum = bytearray(), 0
    for name, value in entries:
        out += struct.pack("<H", len(name)) + name + struct.pack("<i", value)
        checksum += sum(name) + value
    out += struct.pack("<H", 0) + struct.pack("<i", 0)
    return bytes(out), checksum


def damaged_scores():
    body, checksum = scores_file([(b"Alice", 500)] + [(b"No One", 0)] * 9)
    return body + struct.pack("<i", checksum + 1)


def fresh_scores():
    body, checksum = scores_file([(b"No One", 0)] * 10)
    return body + struct.pack("<i", checksum)


def titled_windows(screen):
    out = screen.xdotool("search", "--onlyvisible", "--name", "^%s$" % TITLE, check=False)
    return out.split() if out else []


def windows_where(screen, test):
    return [w for w in titled_windows(screen) if test(screen.geometry(w)[3])]


def next_box(screen, what, timeout=30.0):
    """The message box that comes next: a window with the game's title, lower than the main one."""
    return screen.wait_for("the message box for %s" % what,
                           lambda: windows_where(screen, lambda h: h <= MOST_BOX_HEIGHT),
                           timeout)[0]


def answer(screen, game, what, artefact):
    box = next_box(screen, what)
    # A box waits for the player: it paints and holds still, and the program neither ends nor
    # goes on behind it (no further box comes up beside it).
    _, raw = painted(screen, box, "the box for %s" % what)
    if game.poll() is not None:
        fail("the game ended while the box for %s was up" % what)
    if len(windows_where(screen, lambda h: h <= MOST_BOX_HEIGHT)) != 1:
        fail("another box came up beside the box for %s" % what)
    screen.save(raw, os.path.join(e2e_game.ARTEFACTS, artefact + ".png"))
    screen.xdotool("windowfocus", "--sync", box, check=False)
    screen.wait_focus(box, "the box for %s" % what)
    screen.key("Return")
    screen.wait_for("OK to close the box for %s" % what,
                    lambda: box not in titled_windows(screen), 10)
    log("message box for %s shown and closed" % what)


def main_window(screen):
    return screen.wait_for("the main window", lambda: windows_where(
        screen, lambda h: h > MOST_BOX_HEIGHT))[0]


def field_moves(screen, window):
    """Two looks at the main window that differ: something on it moves."""
    x, y, width, height = screen.geometry(window)
    region = (max(x, 0), max(y, 0), min(width, e2e_game.SCREEN_W - max(x, 0)),
              min(height, e2e_game.SCREEN_H - max(y, 0)))
    first = crop(screen.grab(), *region)
    raw = screen.grab()
    return raw if crop(raw, *region) != first else None


def main():
    game_dir, artefacts = sys.argv[1], sys.argv[2]
    e2e_game.ARTEFACTS = artefacts
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quelpy-e2e-bad-")
    folder = os.path.join(work, "game")
    os.makedirs(folder)
    shutil.copy2(os.path.join(game_dir, "quelpy-bird-game"), folder)
    for sub in ("Graphics", "Sounds"):
        shutil.copytree(os.path.join(game_dir, sub), os.path.join(folder, sub))
    os.remove(os.path.join(folder, "Graphics", "BirdL2.bmp"))
    os.remove(os.path.join(folder, "Graphics", "cursor.ico"))
    os.remove(os.path.join(folder, "Sounds", "Bird3.wav"))
    with open(os.path.join(folder, "scores.dat"), "wb") as f:
        f.write(damaged_scores())

    screen = Screen()
    game = None
    try:
        env = dict(screen.env, SDL_AUDIODRIVER="dummy")
        game = subprocess.Popen([os.path.join(folder, "quelpy-bird-game")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        screen.watch(game, "the game")
        # Start-up, in its order: the bird picture, the score file, then (with the window up)
        # the list of sounds that failed.
        answer(screen, game, "the missing bird picture", "bad-01-picture")
        answer(screen, game, "the invalid score file", "bad-02-scores")
        window = main_window(screen)
        answer(screen, game, "the missing sound", "bad-03-sound")
        if len(titled_windows(screen)) != 1:
            fail("more windows than the main one after start-up")

        screen.xdotool("windowfocus", "--sync", window, check=False)
        screen.wait_focus(window, "the main window")
        screen.key("alt+g", "g")
        answer(screen, game, "the missing pointer picture", "bad-04-pointer")
        raw = screen.wait_for("the birds to move in the main window", lambda: field_moves(screen, window))
        screen.save(raw, os.path.join(artefacts, "bad-05-playing.png"))
        log("the game plays without the missing files")

        screen.xdotool("windowfocus", "--sync", window, check=False)
        screen.wait_focus(window, "the main window")
        leave(screen, game)
        data = open(os.path.join(folder, "scores.dat"), "rb").read()
        if data != fresh_scores():
            fail("scores.dat was not reset to the fresh table: %s" % data.hex())
        log("the damaged scores.dat was reset and saved")
    finally:
        if game and game.poll() is None:
            game.kill()
            output = game.communicate()[0].decode(errors="replace")
            if output:
                print(output)
        screen.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
