#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""cpack -G DEB with this build folder's configuration, into a temporary folder: the package has
Debian's name for it, installs exactly the game's files under /usr (the program in /usr/games)
with their owners and modes, a stripped program, Depends worked out from the linked libraries
plus the platform plugins, a machine-readable copyright file pointing to common-licenses/GPL-3,
a changelog for its version signed by the package's maintainer (a packager's own contact when
they set one), and lintian finds no error, no warning and no missing hardening in it. The build
folder's install_manifest.txt (the player's uninstall list) is left as it was.

usage: package_deb.py BUILD_DIR SETTINGS_DIR"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from installed_files import installed_files  # noqa: E402


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def run(*command, **kwargs):
    r = subprocess.run(list(command), capture_output=True, **kwargs)
    if r.returncode != 0:
        fail("%s failed: %s%s" % (" ".join(command), r.stdout, r.stderr))
    return r.stdout


def stanzas(text):
    """deb822 paragraphs as dicts of field to value (continuation lines joined by newlines)."""
    out = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, last = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t") and last:
                fields[last] += "\n" + line.strip()
            else:
                last, _, value = line.partition(":")
                fields[last] = value.strip()
        out.append(fields)
    return out


def expected_files(build_dir, app_id):
    # Debian keeps games' programs in /usr/games, and the package brings its documents.
    return installed_files(build_dir, app_id, prefix="usr", program_dir="games") | {
        "usr/share/doc/quelpy-bird-game/copyright",
        "usr/share/doc/quelpy-bird-game/changelog.gz",
    }


def check_contents(deb, build_dir, app_id):
    files = {}
    for line in run("dpkg-deb", "-c", deb, text=True).splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        path = path[2:] if path.startswith("./") else path
        if owner != "root/root":
            fail("%s is owned by %s, not root/root" % (path, owner))
        if mode.startswith("d"):
            if mode != "drwxr-xr-x":
                fail("the folder %s has mode %s" % (path, mode))
        else:
            files[path] = mode
    wanted = expected_files(build_dir, app_id)
    if set(files) != wanted:
        fail("the package's files differ: missing %s, unexpected %s"
             % (sorted(wanted - set(files)), sorted(set(files) - wanted)))
    for path, mode in files.items():
        expected = "-rwxr-xr-x" if path == "usr/games/quelpy-bird-game" else "-rw-r--r--"
        if mode != expected:
            fail("%s has mode %s, not %s" % (path, mode, expected))


def check_control(deb, version, arch):
    """The control fields; gives the maintainer."""
    control = stanzas(run("dpkg-deb", "-f", deb, text=True))[0]
    for field, value in (("Package", "quelpy-bird-game"), ("Version", version),
                         ("Architecture", arch), ("Section", "games")):
        if control.get(field) != value:
            fail("the package's %s is %r, not %r" % (field, control.get(field), value))
    if not re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", control.get("Maintainer", "")):
        fail("the maintainer %r is no name with a mail address" % control.get("Maintainer"))
    depends = {d.strip().split()[0] for d in control.get("Depends", "").split(",") if d.strip()}
    # Found from the linked libraries, and the platform plugins that Qt loads at run time.
    for needed in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                   "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "qt6-qpa-plugins"):
        if needed not in depends:
            fail("Depends lacks %s: %s" % (needed, control.get("Depends")))
    if "qt6-wayland" not in control.get("Recommends", ""):
        fail("Recommends lacks qt6-wayland: %r" % control.get("Recommends"))
    return control["Maintainer"]


def member(deb, path):
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    return subprocess.run(["tar", "-xO", "./" + path], input=tar, capture_output=True,
                          check=True).stdout


def changelog_maintainer(changelog):
    """The name and address of the trailer line of the changelog's newest entry."""
    found = re.search(r"^ -- (.+?)  \w{3}, ", changelog, re.M)
    return found.group(1) if found else None


def check_packagers_contact(source_dir):
    """A packager's own maintainer, and otherwise their own contact address, signs the changelog:
    a configure-only run of the source with each setting."""
    for settings, expected in (
            (["-DQUELPY_CONTACT_MAIL=games@example.org"],
             "The Quelpy Bird Game developers <games@example.org>"),
            (["-DQUELPY_CONTACT_MAIL=games@example.org",
              "-DCPACK_DEBIAN_PACKAGE_MAINTAINER=Pat Packager <pat@example.net>"],
             "Pat Packager <pat@example.net>")):
        work = tempfile.mkdtemp(prefix="quelpy-configure-")
        try:
            run("cmake", "-S", source_dir, "-B", work, "-DQUELPY_TESTS=OFF", "-DQUELPY_BENCH=OFF",
                *settings)
            signed = changelog_maintainer(open(os.path.join(work, "dist/changelog")).read())
            if signed != expected:
                fail("with %s the changelog is signed %r, not %r" % (settings, signed, expected))
        finally:
            shutil.rmtree(work, ignore_errors=True)


def check_documents(deb, version, maintainer):
    copyright_text = member(deb, "usr/share/doc/quelpy-bird-game/copyright").decode()
    paragraphs = stanzas(copyright_text)
    header = paragraphs[0]
    if header.get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        fail("the copyright file is not machine-readable: Format is %r" % header.get("Format"))
    files = [p for p in paragraphs if p.get("Files") == "*"]
    if not files or files[0].get("License") != "GPL-3+" or not files[0].get("Copyright"):
        fail("the copyright file has no Files: * paragraph under GPL-3+ with its holders")
    licence = [p for p in paragraphs if p.get("License", "").startswith("GPL-3+\n")]
    if not licence or "/usr/share/common-licenses/GPL-3" not in licence[0]["License"]:
        fail("the copyright file's GPL-3+ licence does not point to /usr/share/common-licenses/GPL-3")

    changelog = gzip.decompress(member(deb, "usr/share/doc/quelpy-bird-game/changelog.gz")).decode()
    top = changelog.split("\n", 1)[0]
    if not top.startswith("quelpy-bird-game (%s) " % version):
        fail("the changelog's newest entry is not for %s: %r" % (version, top))
    if changelog_maintainer(changelog) != maintainer:
        fail("the changelog is signed %r, the package's maintainer is %r"
             % (changelog_maintainer(changelog), maintainer))
    page = gzip.decompress(member(deb, "usr/share/man/man6/quelpy-bird-game.6.gz")).decode()
    if ".TH QUELPY-BIRD-GAME 6" not in page:
        fail("the manual page in the package is not the game's")

    with tempfile.NamedTemporaryFile() as program:
        program.write(member(deb, "usr/games/quelpy-bird-game"))
        program.flush()
        sections = run("readelf", "-S", "-W", program.name, text=True)
        if ".debug_info" in sections or ".symtab" in sections:
            fail("the packaged program is not stripped")


def main():
    build_dir, settings_dir = sys.argv[1], sys.argv[2]
    sys.path.insert(0, settings_dir)
    import build_settings
    manifest = os.path.join(build_dir, "install_manifest.txt")
    players_manifest = open(manifest, "rb").read() if os.path.exists(manifest) else None
    work = tempfile.mkdtemp(prefix="quelpy-deb-")
    try:
        run("cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
            "-B", work)
        now = open(manifest, "rb").read() if os.path.exists(manifest) else None
        if now != players_manifest:
            fail("cpack changed the build folder's install_manifest.txt")
        arch = run("dpkg", "--print-architecture", text=True).strip()
        deb = os.path.join(work, "quelpy-bird-game_%s_%s.deb" % (build_settings.VERSION, arch))
        if not os.path.isfile(deb):
            fail("cpack made no %s: %s" % (os.path.basename(deb), os.listdir(work)))
        check_contents(deb, build_dir, build_settings.APP_ID)
        maintainer = check_control(deb, build_settings.VERSION, arch)
        check_documents(deb, build_settings.VERSION, maintainer)
        check_packagers_contact(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
        print("the package's files, control fields and documents are right", flush=True)

        if not shutil.which("lintian"):
            fail("lintian is not installed (bash tools/setup.sh test installs it)")
        # Informational tags shown too, so that a missing hardening flag (an I: tag) shows.
        r = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning", deb],
                           capture_output=True, text=True)
        print(r.stdout, end="")
        if r.returncode != 0:
            fail("lintian finds errors or warnings: %s%s" % (r.stdout, r.stderr))
        hardening = [line for line in r.stdout.splitlines() if re.search(r": hardening-", line)]
        if build_settings.CXX_COMPILER_ID == "Clang":
            # Of the program's calls, GCC fortifies only the printf family, which glibc fortifies
            # for GCC alone: a clang build has no *_chk call to show.
            hardening = [line for line in hardening if "hardening-no-fortify-functions" not in line]
        if hardening:
            fail("the program lacks hardening: %s" % "; ".join(hardening))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
