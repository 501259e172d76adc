#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole game in a real X server: start it in a fresh folder, see the title, press Go on the
toolbar, shoot a bird, lose the game, enter a name, leave; check scores.dat byte for byte, start
again and find the name in the high-score window; check that the mixed sound holds the shot.

usage: e2e_game.py GAME_DIR ARTEFACT_DIR
Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert)."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xserver  # noqa: E402  the private X server and the Screen that drives it
from xserver import SCREEN_H, SCREEN_W, crop, fail  # noqa: E402,F401

ARTEFACTS = tempfile.gettempdir()
TITLE = "The Quelpy Bird Game"
NAME = "E2E Tester"


class Screen(xserver.Screen):
    def shot(self, name=None):
        """The whole screen as RGB bytes; saved as a PNG artefact when named."""
        raw = self.grab()
        if name:
            self.save(raw, os.path.join(ARTEFACTS, name + ".png"))
        return raw


def log(message):
    print(message, flush=True)


def read_bmp(path):
    """A 24- or 32-bit uncompressed .bmp as (width, height, rows of RGB bytes, top row first)."""
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
    step = bpp // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = (abs(height) - 1 - y) if height > 0 else y
        line = data[offset + src * stride: offset + src * stride + width * step]
        rgb = bytearray()
        for x in range(width):
            b, g, r = line[x * step: x * step + 3]
            rgb += bytes((r, g, b))
        rows.append(bytes(rgb))
    return width, height, rows


def find_all(haystack, needle):
    """Pixel positions (x, y) on the screen where the RGB needle starts."""
    found, start = [], 0
    while True:
        i = haystack.find(needle, start)
        if i < 0:
            return found
        if i % 3 == 0:
            found.append(((i // 3) % SCREEN_W, (i // 3) // SCREEN_W))
        start = i + 1


def needles(picture, mask, count=6, length=14):
    """Runs of picture pixels where the mask is black: they show on screen exactly as in the file."""
    w, _, rows = picture
    _, _, mrows = mask
    out = []
    margin = min(20, len(rows) // 4)
    for y in range(margin, len(rows) - margin, 7 if len(rows) > 60 else 3):
        for x in range(0, w - length, 5):
            if all(mrows[y][3 * (x + i): 3 * (x + i) + 3] == b"\0\0\0" for i in range(length)):
                run = rows[y][3 * x: 3 * (x + length)]
                if len(set(run[j:j + 3] for j in range(0, len(run), 3))) >= 3:  # not flat colour
                    out.append((x, y, run))
                    break
        if len(out) >= count:
            break
    return out


class Sprites:
    def __init__(self, graphics):
        g = lambda name: read_bmp(os.path.join(graphics, name))
        self.birds = []
        for side in "LR":
            for n in range(1, 6):
                self.birds += needles(g("Bird%s%d.bmp" % (side, n)), g("Bird%s%dmask.bmp" % (side, n)))
        self.explosions = []
        for n in range(1, 6):
            self.explosions += needles(g("explosion%d.bmp" % n), g("explosion%dmask.bmp" % n))
        self.title = needles(g("title.bmp"), g("titlemask.bmp"), count=4, length=8)
        _, _, self.background = g("BackGround.bmp")

    def locate(self, raw, table):
        """Top-left corners (screen pixels) of the sprites of a table found on the screen."""
        corners = set()
        for x, y, run in table:
            for sx, sy in find_all(raw, run):
                corners.add((sx - x, sy - y))
        return corners

    def field_origin(self, raw):
        votes = {}
        for row in range(300, 400, 9):
            for col in range(0, 560, 37):
                for sx, sy in find_all(raw, self.background[row][3 * col: 3 * (col + 24)]):
                    key = (sx - col, sy - row)
                    votes[key] = votes.get(key, 0) + 1
        if not votes:
            return None
        best = max(votes, key=votes.get)
        return best if votes[best] >= 5 else None


def start_game(screen, folder, sound_file, program=None, extra_env=None, graphics=None, args=(),
               output=subprocess.PIPE):
    """Starts the game on the screen and waits for its title screen: the main window mapped, the
    field's background and the title drawn in it, and the keyboard focus on it."""
    env = dict(screen.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound_file, **(extra_env or {}))
    game = subprocess.Popen([program or os.path.join(folder, "quelpy-bird-game")] + list(args), env=env,
                            stdout=output, stderr=subprocess.STDOUT)
    window = screen.find_window(TITLE, 30)
    if not window:
        game.kill()
        said = game.communicate()[0]
        fail("the main window did not appear" + (": " + said.decode(errors="replace") if said else ""))
    screen.watch(game, "the game")
    sprites = Sprites(graphics or os.path.join(folder, "Graphics"))
    screen.wait_screen("the title screen in the main window", lambda raw: title_shown(sprites, raw))
    screen.xdotool("windowfocus", "--sync", window, check=False)
    screen.wait_focus(window, "the main window")
    return game, window


def title_shown(sprites, raw):
    origin = sprites.field_origin(raw)
    return bool(origin) and (origin[0] + 76, origin[1] + 13) in sprites.locate(raw, sprites.title)


def explosion(screen, sprites):
    """A screenshot that shows an explosion, or None."""
    raw = screen.grab()
    return raw if sprites.locate(raw, sprites.explosions) else None


def painted(screen, window, what):
    """Waits until the window has painted (its pixels hold still) and returns its geometry and
    the screenshot."""
    x, y, width, height = screen.geometry(window)
    x, y = max(x, 0), max(y, 0)
    region = (x, y, min(width, SCREEN_W - x), min(height, SCREEN_H - y))
    return region, screen.wait_still(what + " painted", region)


def high_score_window(screen, name, main_window=None):
    screen.key("alt+g", "h")
    w = screen.wait_window("High Scores", "Game, High Scores")
    region, raw = painted(screen, w, "the high-score window")
    if name:
        screen.save(raw, os.path.join(ARTEFACTS, name + ".png"))
    image = crop(raw, *region)
    screen.wait_focus(w, "the high-score window")
    screen.key("Escape")
    screen.wait_gone("High Scores", "Escape")
    if main_window:
        screen.wait_focus(main_window, "the main window after the high scores")
    return image


def lose_game(screen):
    """Lets the birds win fast (Increase Speed to 20 ms) and returns the game-over window, painted."""
    for _ in range(12):
        screen.key("alt+o", "i")
    over = screen.wait_window("Game Over!", "the game lost with the birds at the fastest", 120)
    painted(screen, over, "the game-over window")
    return over


def click_game_over_close(screen, over):
    """Close is neither the default nor the cancel button: click it. It sits at 1320, 3600 twips
    (2052 x 492) in a client area 4644 twips wide."""
    x, y, width, _ = screen.geometry(over)
    tpp = 4644.0 / width
    screen.click(x + int((1320 + 2052 / 2) / tpp), y + int((3600 + 492 / 2) / tpp))


def leave(screen, game):
    screen.key("alt+g", "e")
    box = screen.wait_window(r"Exit Game\?!", "Game, Exit")
    screen.wait_focus(box, "the exit window")
    screen.unwatch(game)
    screen.key("Return")
    try:
        code = game.wait(10)
    except subprocess.TimeoutExpired:
        game.kill()
        fail("Yes! did not end the game")
    if code != 0:
        fail("the game ended with status %d" % code)


def expected_scores(score):
    entries = [(NAME.encode("cp1252"), score)] + [(b"No One", 0)] * 9
    out, checksum = bytearray(), 0
    for name, value in entries:
        out += struct.pack("<H", len(name)) + name + struct.pack("<i", value)
        checksum += sum(name) + value
    out += struct.pack("<H", 0) + struct.pack("<i", 0)
    return bytes(out + struct.pack("<i", checksum))


def main():
    global ARTEFACTS
    game_dir, ARTEFACTS = sys.argv[1], sys.argv[2]
    os.makedirs(ARTEFACTS, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quelpy-e2e-")
    folder = os.path.join(work, "game")
    os.makedirs(folder)
    shutil.copy2(os.path.join(game_dir, "quelpy-bird-game"), folder)
    for sub in ("Graphics", "Sounds"):
        shutil.copytree(os.path.join(game_dir, sub), os.path.join(folder, sub))
    sprites = Sprites(os.path.join(folder, "Graphics"))
    sound_file = os.path.join(work, "sound.raw")
    screen = Screen()
    try:
        game, window = start_game(screen, folder, sound_file)
        # The birds fly in from beyond the field's edges a moment after the title shows.
        raw = screen.wait_screen("a bird flying on the title screen",
                                 lambda raw: sprites.locate(raw, sprites.birds))
        screen.save(raw, os.path.join(ARTEFACTS, "01-title.png"))
        origin = sprites.field_origin(raw)
        if not origin:
            fail("the play field's background is not on the screen")
        fx, fy = origin
        log("play field at %d,%d" % origin)
        if (fx + 76, fy + 13) not in sprites.locate(raw, sprites.title):
            fail("the title is not drawn at 76,13 of the field")
        status_before = crop(raw, fx, fy + 402, 600, 24)

        hs_fresh = high_score_window(screen, "02-high-scores-fresh", window)

        # Go from the toolbar: the play triangle is the first button, at the left end of the
        # toolbar, between the menu bar and the gauges.
        wx, wy, _, _ = screen.geometry(window)
        dark = [(x, y) for y in range(wy + 18, fy - 30) for x in range(wx + 4, wx + 30)
                if max(raw[3 * (y * SCREEN_W + x): 3 * (y * SCREEN_W + x) + 3]) < 40]
        if not dark:
            fail("the toolbar's Play button was not found")
        px = sum(p[0] for p in dark) // len(dark)
        py = sum(p[1] for p in dark) // len(dark)
        screen.click(px, py)
        raw = screen.wait_screen("the title to leave the field after Go on the toolbar",
                                 lambda raw: (fx + 76, fy + 13) not in sprites.locate(raw, sprites.title))
        screen.save(raw, os.path.join(ARTEFACTS, "03-running.png"))
        # Slower birds are easier to hit: Decrease Speed to 70 ms.
        for _ in range(7):
            screen.key("alt+o", "d")

        hit, shot_offset, seen = False, None, None
        end = time.time() + 60
        while time.time() < end and not hit:
            if screen.find_window("Game Over!", 0.01):
                fail("the game was lost before a bird could be hit")
            before = time.time()
            raw = screen.shot()
            t = (before + time.time()) / 2  # the screen was read about half-way through
            corners = sprites.locate(raw, sprites.birds)
            if seen:
                # Follow each bird from the last look to this one by its nearest corner, and aim at
                # the middle of the hit box where the bird will be when the click lands.
                dt = t - seen[1]
                for corner in sorted(corners):
                    last = min(seen[0], key=lambda c: abs(c[0] - corner[0]) + abs(c[1] - corner[1]))
                    if abs(last[0] - corner[0]) + abs(last[1] - corner[1]) > 60 or dt <= 0:
                        continue
                    vx, vy = (corner[0] - last[0]) / dt, (corner[1] - last[1]) / dt
                    lead = time.time() - t + 0.03
                    x, y = corner[0] + vx * lead, corner[1] + vy * lead
                    # Away from the bounds where a bird turns, and wholly over the field.
                    if not (fx + 10 <= x <= fx + 420 and fy <= y <= fy + 260):
                        continue
                    if shot_offset is None and os.path.exists(sound_file):
                        shot_offset = os.path.getsize(sound_file)
                    screen.click(int(x + 71), int(y + 75))
                    # A hit shows its explosion within a few ticks; a miss shows none.
                    boom = screen.poll_for(lambda: explosion(screen, sprites), 0.4, interval=0.01,
                                           what="an explosion after the shot")
                    if boom:
                        screen.save(boom, os.path.join(ARTEFACTS, "04-hit.png"))
                        hit = True
                    break
            seen = (corners, t) if corners else None
        if not hit:
            fail("no shot hit a bird within a minute")
        log("a bird was hit")
        raw = screen.wait_screen("the score panel to change after the hit",
                                 lambda raw: crop(raw, fx, fy + 402, 600, 24) != status_before)
        screen.save(raw, os.path.join(ARTEFACTS, "05-score.png"))

        over = lose_game(screen)
        screen.shot("06-game-over")
        click_game_over_close(screen, over)
        box = screen.wait_window("New High Score!", "Close in the game-over window")
        screen.wait_focus(box, "the name box")
        screen.xdotool("type", "--delay", "40", NAME)
        screen.shot("07-name")
        screen.key("Return")
        hs = screen.wait_window("High Scores", "Return in the name box")
        region, raw = painted(screen, hs, "the high-score window after the name")
        screen.save(raw, os.path.join(ARTEFACTS, "08-high-scores-named.png"))
        hs_named = crop(raw, *region)
        screen.wait_focus(hs, "the high-score window")
        screen.key("Escape")
        screen.wait_gone("High Scores", "Escape")
        screen.wait_focus(window, "the main window after the high scores")
        leave(screen, game)

        data = open(os.path.join(folder, "scores.dat"), "rb").read()
        if len(data) < 8:
            fail("scores.dat is too short")
        score = struct.unpack_from("<i", data, 2 + len(NAME))[0]
        if score < 50:
            fail("the score in scores.dat is %d: the hit's 50 points are missing" % score)
        if data != expected_scores(score):
            fail("scores.dat differs from the expected bytes: %s" % data.hex())
        log("scores.dat holds %s with %d points" % (NAME, score))

        with open(sound_file, "rb") as f:
            f.seek(shot_offset or 0)
            samples = f.read()
        loud = max((abs(v) for (v,) in struct.iter_unpack("<h", samples[: len(samples) // 2 * 2])), default=0)
        if loud < 3000:
            fail("the mixed sound after the shot is silent (peak %d)" % loud)
        log("the sound output after the shot peaks at %d" % loud)

        game, window = start_game(screen, folder, os.path.join(work, "sound2.raw"))
        hs_again = high_score_window(screen, "09-high-scores-restart", window)
        if hs_again == hs_fresh:
            fail("the high-score window still shows the fresh table after a restart")
        if hs_again != hs_named:
            fail("the high-score window after a restart differs from the one after the name entry")
        leave(screen, game)
    finally:
        screen.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
