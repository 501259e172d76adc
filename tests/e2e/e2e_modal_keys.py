#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The keys come back to the main window when the last of the game's modal windows closes, in a
real X server with no window manager (where nobody else hands the keyboard focus back). Each case
opens a window, or a chain of windows, from the main window with the pointer parked away from
every window, closes it, and then the main window must take the keys again: Alt+G, H opens the
high scores.

usage: e2e_modal_keys.py GAME_DIR ARTEFACT_DIR"""

import os
import shutil
import sys
import tempfile

import e2e_game
from e2e_game import SCREEN_H, SCREEN_W, Screen, leave, log, start_game


def opened(screen, title, how):
    """The window, mapped and holding the keys."""
    window = screen.wait_window(title, how)
    screen.wait_focus(window, "the window %r" % title)
    return window


def closed(screen, title, how):
    screen.wait_gone(title, how)


def info_window(screen):
    screen.key("alt+h", "i")
    opened(screen, "About The Quelpy Bird Game!", "Help, Info")
    screen.key("Escape")
    closed(screen, "About The Quelpy Bird Game!", "Escape")


def high_scores(screen):
    screen.key("alt+g", "h")
    opened(screen, "High Scores", "Game, High Scores")
    screen.key("Escape")
    closed(screen, "High Scores", "Escape")


def exit_window_answered_no(screen):
    screen.key("alt+g", "e")
    opened(screen, r"Exit Game\?!", "Game, Exit")
    screen.key("Escape")
    closed(screen, r"Exit Game\?!", "Escape (No!)")


def lost_game_name_and_scores(screen):
    """The game-over window leads to the name box and then the high scores: three in a row."""
    screen.key("alt+g", "g")
    e2e_game.click_game_over_close(screen, e2e_game.lose_game(screen))
    park(screen)
    opened(screen, "New High Score!", "Close in the game-over window")
    screen.xdotool("type", "--delay", "40", "Keys")
    screen.key("Return")
    opened(screen, "High Scores", "Return in the name box")
    screen.key("Escape")
    closed(screen, "High Scores", "Escape")


CASES = [
    ("the info window", info_window),
    ("the high-score window", high_scores),
    ("the exit window, answered No", exit_window_answered_no),
    ("the game-over window, the name box and the high scores", lost_game_name_and_scores),
]


def park(screen):
    """The pointer in the screen's far corner, over no window, so that it lends no window keys."""
    screen.xdotool("mousemove", str(SCREEN_W - 1), str(SCREEN_H - 1))


def main():
    game_dir, e2e_game.ARTEFACTS = sys.argv[1], sys.argv[2]
    os.makedirs(e2e_game.ARTEFACTS, exist_ok=True)
    failures = 0
    for name, case in CASES:
        work = tempfile.mkdtemp(prefix="quelpy-keys-")
        folder = os.path.join(work, "game")
        os.makedirs(folder)
        shutil.copy2(os.path.join(game_dir, "quelpy-bird-game"), folder)
        for sub in ("Graphics", "Sounds"):
            shutil.copytree(os.path.join(game_dir, sub), os.path.join(folder, sub))
        screen = Screen()
        try:
            game, window = start_game(screen, folder, os.path.join(work, "sound.raw"),
                                      extra_env={"HOME": work})
            park(screen)
            case(screen)
            # The focus comes back to the main window by itself, or the keys below go nowhere.
            focus = screen.poll_for(lambda: screen.focus() == window and window, 10,
                                    what="the keyboard focus back on the main window")
            if focus:
                screen.key("alt+g", "h")
            if not focus or not screen.find_window("High Scores", 10):
                focus = screen.focus()
                print("FAIL: after %s the main window does not take the keys (focus on %s, main "
                      "window %s)" % (name, focus or "nothing", window), flush=True)
                screen.shot("keys-" + name.split(",")[0].replace(" ", "-"))
                failures += 1
                game.kill()
                game.wait()
                continue
            screen.wait_focus(screen.find_window("High Scores"), "the high-score window")
            screen.key("Escape")
            closed(screen, "High Scores", "Escape")
            screen.wait_focus(window, "the main window after the high scores")
            leave(screen, game)
            log("after %s the main window takes the keys" % name)
        finally:
            screen.stop()
            shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
