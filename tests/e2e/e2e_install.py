#!/usr/bin/env python3
"""cmake --install into a temporary prefix, then the installed game: its desktop entry and
metainfo validate, it starts in a real X server with its pictures from the installed data folder,
shows the title screen, and keeps scores.dat in the user's data folder, not under the prefix.

usage: e2e_install.py BUILD_DIR ARTEFACT_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile

import e2e_game
from e2e_game import Screen, Sprites, fail, leave, log, start_game


def main():
    build_dir, e2e_game.ARTEFACTS = sys.argv[1], sys.argv[2]
    os.makedirs(e2e_game.ARTEFACTS, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quelpy-install-")
    prefix, home = os.path.join(work, "prefix"), os.path.join(work, "home")
    os.makedirs(home)
    try:
        r = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], capture_output=True, text=True)
        if r.returncode != 0:
            fail("cmake --install failed: " + r.stderr)
        share = os.path.join(prefix, "share")
        for path in ["bin/quelpy-bird-game", "share/quelpy-bird-game/Graphics/BackGround.bmp",
                     "share/quelpy-bird-game/Sounds/GUN_Fire.wav",
                     "share/applications/com.example.QuelpyBirdGame.desktop",
                     "share/metainfo/com.example.QuelpyBirdGame.metainfo.xml"] + [
                "share/icons/hicolor/%dx%d/apps/com.example.QuelpyBirdGame.png" % (n, n)
                for n in (16, 32, 48, 64, 128, 256)]:
            if not os.path.isfile(os.path.join(prefix, path)):
                fail("not installed: " + path)
        for check in (["desktop-file-validate", os.path.join(share, "applications/com.example.QuelpyBirdGame.desktop")],
                      ["appstreamcli", "validate", "--no-net",
                       os.path.join(share, "metainfo/com.example.QuelpyBirdGame.metainfo.xml")]):
            r = subprocess.run(check, capture_output=True, text=True)
            if r.returncode != 0:
                fail("%s: %s%s" % (check[0], r.stdout, r.stderr))
        log("installed files are in place and validate")

        screen = Screen()
        try:
            env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share")}
            game, _ = start_game(screen, prefix, os.path.join(work, "sound.raw"),
                                 program=os.path.join(prefix, "bin/quelpy-bird-game"), extra_env=env)
            raw = screen.shot("install-01-title")
            sprites = Sprites(os.path.join(share, "quelpy-bird-game/Graphics"))
            origin = sprites.field_origin(raw)
            if not origin:
                fail("the installed game does not show its background")
            if (origin[0] + 76, origin[1] + 13) not in sprites.locate(raw, sprites.title):
                fail("the installed game does not show its title")
            leave(screen, game)
        finally:
            screen.stop()
        if not os.path.isfile(os.path.join(home, ".local/share/quelpy-bird-game/scores.dat")):
            fail("the installed game did not keep scores.dat in the user's data folder")
        for root, _, files in os.walk(prefix):
            if "scores.dat" in files:
                fail("the installed game wrote scores.dat under its prefix: " + root)
        log("the installed game runs and keeps its scores in the user's data folder")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
