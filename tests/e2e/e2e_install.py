#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""cmake --install into a temporary prefix, then the installed game: exactly the files a player
gets are installed and listed in the install manifest (so the README's uninstall removes them
all), the desktop entry and metainfo validate and carry the build's application id, the manual
page is there, gzipped; the game starts from the desktop entry's command in a real X server with
its pictures from the installed data folder, its window's class is the entry's StartupWMClass, it
shows the title screen and keeps scores.dat in the user's data folder, not under the prefix. The
build folder's own install_manifest.txt (the player's uninstall list) is left as it was.

usage: e2e_install.py BUILD_DIR ARTEFACT_DIR SETTINGS_DIR"""

import configparser
import fcntl
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

import e2e_game
from e2e_game import Screen, Sprites, fail, leave, log, start_game

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from installed_files import installed_files  # noqa: E402


def files_under(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs}


def check_installed_tree(build_dir, prefix, app_id, version):
    installed = files_under(prefix)
    wanted = installed_files(build_dir, app_id)
    if installed != wanted:
        fail("installed files differ: missing %s, unexpected %s"
             % (sorted(wanted - installed), sorted(installed - wanted)))
    manifest = open(os.path.join(build_dir, "install_manifest.txt")).read().split("\n")
    listed = {os.path.relpath(p, prefix) for p in manifest if p}
    if listed != installed:
        fail("the install manifest does not list exactly the installed files: missing %s, extra %s"
             % (sorted(installed - listed), sorted(listed - installed)))
    if not os.access(os.path.join(prefix, "bin/quelpy-bird-game"), os.X_OK):
        fail("the installed program is not executable")

    with gzip.open(os.path.join(prefix, "share/man/man6/quelpy-bird-game.6.gz"), "rt") as f:
        page = f.read()
    for needed in ('.TH QUELPY-BIRD-GAME 6 ', "The Quelpy Bird Game %s" % version, r"\-\-seed",
                   r"\-\-version", r"\-\-help", "scores.dat", ".SH FILES"):
        if needed not in page:
            fail("the manual page lacks %r" % needed)
    r = subprocess.run(["man", "--warnings", "-l", "-Tutf8", "-"], input=page, capture_output=True,
                       text=True) if shutil.which("man") else None
    if r is not None and (r.returncode != 0 or r.stderr.strip()):
        fail("the manual page does not format cleanly: " + r.stderr)

    share = os.path.join(prefix, "share")
    entry_path = os.path.join(share, "applications/%s.desktop" % app_id)
    metainfo_path = os.path.join(share, "metainfo/%s.metainfo.xml" % app_id)
    for check in (["desktop-file-validate", entry_path],
                  ["appstreamcli", "validate", "--no-net", metainfo_path]):
        r = subprocess.run(check, capture_output=True, text=True)
        if r.returncode != 0:
            fail("%s: %s%s" % (check[0], r.stdout, r.stderr))
    metainfo = open(metainfo_path).read()
    for needed in ("<id>%s</id>" % app_id,
                   '<launchable type="desktop-id">%s.desktop</launchable>' % app_id,
                   "<project_license>GPL-3.0-or-later</project_license>",
                   "<metadata_license>CC0-1.0</metadata_license>",
                   '<screenshot type="default">', "<control>pointing</control>",
                   '<content_attribute id="violence-cartoon">moderate</content_attribute>'):
        if needed not in metainfo:
            fail("the metainfo lacks " + needed)
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry_path)
    entry = parser["Desktop Entry"]
    if entry.get("Icon") != app_id:
        fail("the desktop entry's icon is %r, not the application id" % entry.get("Icon"))
    if not entry.get("StartupWMClass"):
        fail("the desktop entry has no StartupWMClass")
    return entry


def window_class(screen, window):
    out = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=screen.env, capture_output=True,
                         text=True).stdout
    # WM_CLASS(STRING) = "instance", "class"
    parts = [p.strip().strip('"') for p in out.partition("=")[2].split(",")]
    return parts[1] if len(parts) == 2 else None


def main():
    build_dir, e2e_game.ARTEFACTS, settings_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    sys.path.insert(0, settings_dir)
    import build_settings
    os.makedirs(e2e_game.ARTEFACTS, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quelpy-install-")
    prefix, home = os.path.join(work, "prefix"), os.path.join(work, "home")
    os.makedirs(home)
    # cmake --install writes the build folder's install_manifest.txt: the player's own list for
    # uninstalling may be there, and must be there again, unchanged, when this test ends.
    manifest = os.path.join(build_dir, "install_manifest.txt")
    # Another run of this test on the same build folder (a second suite started beside this one)
    # waits here until this one has put the manifest back.
    lock = open(os.path.join(build_dir, "install_manifest.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    players_manifest = open(manifest, "rb").read() if os.path.exists(manifest) else None
    try:
        r = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], capture_output=True, text=True)
        if r.returncode != 0:
            fail("cmake --install failed: " + r.stderr)
        entry = check_installed_tree(build_dir, prefix, build_settings.APP_ID, build_settings.VERSION)
        log("installed files are in place, listed in the manifest, and validate")

        screen = Screen()
        try:
            env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                   "PATH": os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", "")}
            # The menu's command, found on the PATH as a desktop would find it.
            program = shutil.which(entry["Exec"].split()[0], path=env["PATH"])
            if not program or os.path.dirname(program) != os.path.join(prefix, "bin"):
                fail("the desktop entry's command %r is not the installed program" % entry["Exec"])
            graphics = os.path.join(prefix, "share/quelpy-bird-game/Graphics")
            game, window = start_game(screen, prefix, os.path.join(work, "sound.raw"),
                                      program=program, extra_env=env, graphics=graphics)
            cls = window_class(screen, window)
            if cls != entry["StartupWMClass"]:
                fail("the window's class %r is not the desktop entry's StartupWMClass %r"
                     % (cls, entry["StartupWMClass"]))
            raw = screen.shot("install-01-title")
            sprites = Sprites(graphics)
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
        if any(f.endswith("scores.dat") for f in files_under(prefix)):
            fail("the installed game wrote scores.dat under its prefix")
        log("the installed game runs from its menu command and keeps its scores in the user's data folder")

        # The README's uninstall, with this install's manifest: nothing of the game is left.
        with open(manifest) as listed:
            subprocess.run(["xargs", "rm", "-f"], stdin=listed, check=True)
        left = files_under(prefix)
        if left:
            fail("the uninstall left files behind: %s" % sorted(left))
        log("the uninstall removes every installed file")
    finally:
        if players_manifest is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(players_manifest)
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
