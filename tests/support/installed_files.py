# SPDX-License-Identifier: GPL-3.0-or-later
"""The files that installing the game puts under a prefix, worked out from the build folder."""

import os


def installed_files(build_dir, app_id, prefix="", program_dir="bin"):
    """Every file of an install: the program in program_dir, the pictures and sounds as built,
    the icons, the manual page, the desktop entry and the metainfo, each under prefix."""
    game = os.path.join(build_dir, "game")
    data = ["share/quelpy-bird-game/%s/%s" % (sub, name)
            for sub in ("Graphics", "Sounds") for name in os.listdir(os.path.join(game, sub))]
    icons = ["share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, app_id)
             for n in (16, 24, 32, 48, 64, 128, 256)]
    files = data + icons + [
        "%s/quelpy-bird-game" % program_dir,
        "share/man/man6/quelpy-bird-game.6.gz",
        "share/applications/%s.desktop" % app_id,
        "share/metainfo/%s.metainfo.xml" % app_id,
    ]
    return {os.path.join(prefix, f) for f in files}
