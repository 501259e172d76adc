#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A minute of busy play, heard at the device: start the built game in a private X server with
SDL's disk driver, raise the speed to the fastest, press Go and shoot at a random point of the play
field every third of a second; a lost game is closed and a new one started. Then count the samples
of the mixed output that sit at full scale (-32768 or 32767), where the mixer clipped, and measure
the mix's integrated loudness (ITU-R BS.1770: K-weighted, gated 400 ms blocks).

usage: busy_minute.py GAME_DIR [--seconds 60] [--seed 12345] [--sounds DIR] [--keep RAW] [--look PNG]
  --sounds DIR plays the wave files of DIR instead of GAME_DIR/Sounds (to compare two mixes);
  --keep RAW keeps the mixed output; --look PNG saves a screenshot half-way through.
Needs Xvfb, xdotool, xwininfo and ImageMagick, as the end-to-end tests do."""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_game import Screen, Sprites, painted, start_game  # noqa: E402

RATE = 22050


def close_lost_game(screen, over):
    """Game Over! -> Close -> the name (if asked) -> the high-score window -> Escape."""
    x, y, width, _ = screen.geometry(over)
    tpp = 4644.0 / width  # the Close button sits at 1320, 3600 twips, 2052 x 492
    screen.click(x + int((1320 + 2052 / 2) / tpp), y + int((3600 + 492 / 2) / tpp))
    if screen.find_window("New High Score!", 3):
        screen.xdotool("type", "--delay", "20", "Busy")
        screen.key("Return")
    scores = screen.find_window("High Scores", 5)
    if scores:
        painted(screen, scores, "the high-score window")
        screen.wait_focus(scores, "the high-score window")
        screen.key("Escape")
        screen.window_gone("High Scores", 5)


def k_weighted(samples, rate):
    """One channel through BS.1770's two K-weighting stages, designed for the rate."""
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    high = (1.0, -2.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    out = samples
    for b0, b1, b2, a1, a2 in (shelf, high):
        x1 = x2 = y1 = y2 = 0.0
        filtered = []
        for x in out:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            filtered.append(y)
        out = filtered
    return out


def integrated_loudness(samples, rate=RATE):
    """BS.1770 integrated loudness of interleaved stereo samples, in LUFS."""
    left = k_weighted([v / 32768.0 for v in samples[0::2]], rate)
    right = k_weighted([v / 32768.0 for v in samples[1::2]], rate)
    prefix = [0.0]
    for l, r in zip(left, right):
        prefix.append(prefix[-1] + l * l + r * r)
    window, hop = int(0.4 * rate), int(0.1 * rate)
    blocks = [(prefix[at + window] - prefix[at]) / window
              for at in range(0, len(left) - window + 1, hop)]
    lufs = lambda power: -0.691 + 10 * math.log10(power) if power > 0 else -200.0
    def gated(gate):
        kept = [b for b in blocks if lufs(b) > gate]
        return sum(kept) / len(kept) if kept else 0.0
    absolute = gated(-70.0)
    return lufs(gated(lufs(absolute) - 10.0)) if absolute > 0 else -200.0


def analyse(raw_path):
    data = open(raw_path, "rb").read()
    samples = [v for (v,) in struct.iter_unpack("<h", data[: len(data) // 2 * 2])]
    clipped = sum(1 for v in samples if v in (32767, -32768))
    peak = max((abs(v) for v in samples), default=0)
    # The loudest 50 ms of the mix, over both channels.
    window = RATE // 20 * 2
    energy = [float(v) * v for v in samples]
    total, loudest = 0.0, 0.0
    for i, e in enumerate(energy):
        total += e
        if i >= window:
            total -= energy[i - window]
        loudest = max(loudest, total)
    level = 10 * math.log10(loudest / window / 32768.0 ** 2) if loudest > 0 else -math.inf
    return len(samples), clipped, peak, level, integrated_loudness(samples)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game_dir")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=12345)
    parser.add_argument("--sounds")
    parser.add_argument("--keep")
    parser.add_argument("--look")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quelpy-busy-")
    folder = os.path.join(work, "game")
    os.makedirs(folder)
    shutil.copy2(os.path.join(args.game_dir, "quelpy-bird-game"), folder)
    shutil.copytree(os.path.join(args.game_dir, "Graphics"), os.path.join(folder, "Graphics"))
    shutil.copytree(args.sounds or os.path.join(args.game_dir, "Sounds"), os.path.join(folder, "Sounds"))
    raw_path = os.path.join(work, "mixed.raw")
    aim = random.Random(args.seed)
    screen = Screen()
    game = None
    try:
        game, window = start_game(screen, folder, raw_path, program=os.path.join(folder, "quelpy-bird-game"),
                                  args=["--seed", str(args.seed)], output=subprocess.DEVNULL)
        origin = Sprites(os.path.join(folder, "Graphics")).field_origin(screen.shot())
        if not origin:
            sys.exit("the play field is not on the screen")
        fx, fy = origin
        for _ in range(12):  # 50 ms down to the fastest, 20 ms
            screen.key("alt+o", "i")
        screen.key("alt+g", "g")
        shots = games = 0
        played = 0.0
        next_shot = time.time()
        while played < args.seconds:
            over = screen.find_window("Game Over!", 0.001)
            if over:
                close_lost_game(screen, over)
                screen.xdotool("windowfocus", "--sync", window, check=False)
                screen.wait_focus(window, "the main window")
                screen.key("alt+g", "g")
                games += 1
                next_shot = time.time()
                continue
            now = time.time()
            if now < next_shot:
                time.sleep(next_shot - now)
            screen.xdotool("mousemove", str(fx + aim.randrange(600)), str(fy + aim.randrange(400)),
                           "click", "1")
            shots += 1
            played += 1 / 3
            if args.look and abs(played - args.seconds / 2) < 0.1:
                subprocess.run(["import", "-window", "root", args.look], env=screen.env, check=False)
            next_shot += 1 / 3
        screen.key("alt+g", "e")
        if screen.find_window(r"Exit Game\?!", 5):
            screen.unwatch(game)
            screen.key("Return")
        game.wait(10)
        frames_samples, clipped, peak, level, loudness = analyse(raw_path)
        if args.keep:
            shutil.copy2(raw_path, args.keep)
        print("shots %d, games lost and restarted %d" % (shots, games))
        print("mixed %.1f s; peak %d (%.2f dBFS); loudest 50 ms %.2f dBFS" % (
            frames_samples / 2 / RATE, peak, 20 * math.log10(max(peak, 1) / 32768.0), level))
        print("integrated loudness %.1f LUFS" % loudness)
        print("samples at -32768 or 32767: %d of %d (%.4f %%)" % (
            clipped, frames_samples, 100.0 * clipped / max(frames_samples, 1)))
        return 1 if clipped else 0
    finally:
        if game and game.poll() is None:
            game.kill()
        screen.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
