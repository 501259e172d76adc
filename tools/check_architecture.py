#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks docs/architecture.md against the code, after a build.

    check_architecture.py BUILD_DIR [--page PAGE] [--src SRC]

- Every folder of src/ has a row in the page's folder table, naming exactly the libraries the
  build makes of it (read from BUILD_DIR/architecture/targets.txt, which CMake writes).
- Every stateful object of src/ has a row in the page's module-state table naming it and its owner
  file (in its state or owner column), and every name in that table is found in a file its row
  names. A stateful object is a variable of
  static storage (namespace scope, static member or function-local static) that the program may
  write: a data symbol of the built objects in a writable section (.data, .bss and their thread-
  local kin, not .data.rel.ro or .rodata), declared (by the debug information) in a file of src/.
  The compiler's own objects fall away by that rule: vtables and typeinfo are read-only, guard
  variables have no declaration, and Qt's moc tables and templates are declared outside src/.
- Each count the page states in a form below is worked out from the code.
- Every quoted include in src/ names its folder from src/ ("game/modGame.h"): one that climbs
  ("../game/modGame.h") or names no folder is found by the compiler beside the including file,
  around the include folders that keep each library to what it links.

Prints what is missing or extra, and exits 1 if anything is.
"""

import argparse
import os
import re
import subprocess
import sys

# Counts the page may state, the pattern that finds each and how the code gives it.
COUNT_PATTERNS = {
    "libraries": r"\b(\d+) libraries\b",
    "picture names": r"\b(\d+) picture names\b",
    "repaint rectangles": r"\bat most (\d+) rectangles\b",
}

WRITABLE_SECTION = re.compile(r"^\.(bss|data|tbss|tdata)(\.|$)")
READ_ONLY_SECTION = re.compile(r"^\.data\.rel\.ro(\.|$)")


def read_targets(build):
    """{target: (type, sources from src/, object files)} from the build's manifest."""
    path = os.path.join(build, "architecture", "targets.txt")
    targets = {}
    with open(path, encoding="utf-8") as manifest:
        for line in manifest:
            line = line.rstrip("\n")
            if not line:
                continue
            name, kind, sources, objects = line.split("\t")
            targets[name] = (kind, [s for s in sources.split("|") if s],
                             [o for o in objects.split("|") if o])
    return targets


def folder_of(source):
    return "src/" + source.split("/")[0] + "/" if "/" in source else "src/" + source


def code_folders(src, targets):
    """{folder: set of targets built from it}, every folder of src/ included."""
    folders = {}
    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)):
            folders["src/" + entry + "/"] = set()
    for name, (_, sources, _) in targets.items():
        for source in sources:
            folders.setdefault(folder_of(source), set()).add(name)
    return folders


def split_scope(name):
    """Splits a demangled name at the :: that are not inside brackets."""
    parts, depth, current, i = [], 0, "", 0
    while i < len(name):
        c = name[i]
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth -= 1
        if depth == 0 and name.startswith("::", i):
            parts.append(current)
            current = ""
            i += 2
            continue
        current += c
        i += 1
    parts.append(current)
    return parts


def short_name(demangled):
    """The name the page uses: the variable, after its function for a function-local static
    (tables()::t), without namespaces."""
    demangled = re.sub(r"\[abi:\w+\]", "", demangled)
    parts = [p for p in split_scope(demangled) if p != "(anonymous namespace)"]
    for i in range(len(parts) - 1, -1, -1):
        if parts[i].endswith(")"):
            function = re.sub(r"\(.*\)$", "()", parts[i])
            return "::".join([function] + parts[i + 1:])
    return parts[-1]


def state_in_objects(objects, src):
    """[(short name, owner file from the repository root)] of the stateful objects in objects, and
    the symbols whose declaration the debug information does not give."""
    src = os.path.realpath(src)
    root = os.path.dirname(src)
    found, unplaced = set(), []
    for obj in objects:
        sections = {}
        table = subprocess.run(["objdump", "-t", obj], capture_output=True, text=True, check=True)
        for line in table.stdout.splitlines():
            fields = line.split()
            # value, flags..., section, size, name: an object symbol has the flag O.
            if len(fields) < 5 or " O " not in line:
                continue
            sections[fields[-1]] = fields[-3]
        listing = subprocess.run(["nm", "-l", "--defined-only", obj],
                                 capture_output=True, text=True, check=True)
        candidates = []
        for line in listing.stdout.splitlines():
            symbol, _, place = line.partition("\t")
            fields = symbol.split()
            if len(fields) < 3 or fields[1] not in "bBdDuV":
                continue
            section = sections.get(fields[2], "")
            if not WRITABLE_SECTION.match(section) or READ_ONLY_SECTION.match(section):
                continue
            if not place:
                # Guard variables of statics and the personality routine's reference are the
                # compiler's own.
                if not fields[2].startswith(("_ZGV", "DW.ref.")):
                    unplaced.append("%s in %s" % (fields[2], obj))
                continue
            path = os.path.realpath(place.rsplit(":", 1)[0])
            if path.startswith(src + os.sep):
                candidates.append((fields[2], os.path.relpath(path, root)))
        if not candidates:
            continue
        demangled = subprocess.run(["c++filt"], input="\n".join(n for n, _ in candidates),
                                   capture_output=True, text=True, check=True).stdout.splitlines()
        for name, (_, owner) in zip(demangled, candidates):
            found.add((short_name(name), owner))
    return sorted(found), unplaced


def section_of(page, heading):
    """The lines of the section whose heading starts with heading, up to the next heading."""
    lines, inside = [], False
    for line in page.splitlines():
        if line.startswith("## "):
            inside = line[3:].startswith(heading)
            continue
        if inside:
            lines.append(line)
    return lines


def table_rows(lines):
    """The cells of each row of the first table in lines, the header and its rule left out."""
    rows = []
    for line in lines:
        if not line.startswith("|"):
            if rows:
                break
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if all(re.fullmatch(r":?-+:?", c) for c in cells):
            continue
        rows.append(cells)
    return rows[1:]


def ticked(cell):
    return re.findall(r"`([^`]+)`", cell)


def check_folders(page, folders):
    problems = []
    rows = table_rows(section_of(page, "Layers and folders"))
    named = {}
    for cells in rows:
        for folder in ticked(cells[0]):
            named[folder] = {n for n in ticked(cells[1])}
    for folder, built in sorted(folders.items()):
        if folder not in named:
            problems.append("folder table: no row for %s (the build makes %s of it)"
                            % (folder, ", ".join(sorted(built)) or "nothing"))
            continue
        libraries = {n for n in named[folder] if re.fullmatch(r"[\w-]+", n)}
        if folder.endswith("/") or built:
            for name in sorted(built - libraries):
                problems.append("folder table: %s does not name %s, which the build makes of it"
                                % (folder, name))
            for name in sorted(libraries - built):
                problems.append("folder table: %s names %s, which the build does not make of it"
                                % (folder, name))
    for folder in sorted(named):
        if folder.startswith("src/") and folder not in folders:
            problems.append("folder table: %s is named but not in src/" % folder)
    return problems


def identifiers(name):
    return re.findall(r"[A-Za-z_]\w*", name)


def check_state(page, state, root):
    problems = []
    rows = table_rows(section_of(page, "Module state"))
    if not rows:
        return ["module-state table: not found under a heading that starts with \"Module state\""]
    owners_of = {}
    for cells in rows:
        # The files a row names, in the state column (where it is declared) or the owner column,
        # are its owners; the state column's other names are the state.
        names = [t for t in ticked(cells[0]) if not t.startswith("src/")]
        owners = [t for t in ticked(cells[0]) + ticked(cells[1]) if t.startswith("src/")]
        for name in names:
            owners_of.setdefault(name, set()).update(owners)
            texts = ""
            for owner in owners:
                path = os.path.join(root, owner)
                if os.path.isfile(path):
                    with open(path, encoding="utf-8") as f:
                        texts += f.read()
            if not owners:
                problems.append("module-state table: %s names no owner file of src/" % name)
            elif not all(re.search(r"\b%s\b" % re.escape(i), texts) for i in identifiers(name)):
                problems.append("module-state table: %s is not found in %s"
                                % (name, ", ".join(owners)))
    for name, owner in state:
        if name not in owners_of:
            problems.append("module-state table: no row names %s (in %s)" % (name, owner))
        elif owner not in owners_of[name]:
            problems.append("module-state table: %s is owned by %s, not %s"
                            % (name, owner, ", ".join(sorted(owners_of[name]))))
    return problems


def code_counts(targets, src, build):
    counts = {"libraries": sum(1 for kind, _, _ in targets.values() if kind.endswith("_LIBRARY"))}
    graphics = os.path.join(build, "game", "Graphics")
    if os.path.isdir(graphics):
        counts["picture names"] = sum(1 for f in os.listdir(graphics) if "@2x" not in f)
    screen = os.path.join(src, "graphics", "GameScreen.cpp")
    if os.path.isfile(screen):
        with open(screen, encoding="utf-8") as f:
            most = re.search(r"kMostRepaintRects\s*=\s*(\d+)", f.read())
        if most:
            counts["repaint rectangles"] = int(most.group(1))
    return counts


def check_counts(page, counts):
    problems = []
    for what, pattern in COUNT_PATTERNS.items():
        for stated in re.finditer(pattern, page):
            if what not in counts:
                problems.append("count: the page states %s, which the code does not give"
                                % stated.group(0))
            elif int(stated.group(1)) != counts[what]:
                problems.append("count: the page states \"%s\", the code has %d %s"
                                % (stated.group(0), counts[what], what))
    return problems


def check_includes(src):
    problems = []
    for folder, _, files in os.walk(src):
        for file in sorted(files):
            if not file.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    include = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                    if not include:
                        continue
                    name = include.group(1)
                    configured = name == "BuildSettings.h" or name.endswith(".moc")
                    if ".." in name.split("/") or ("/" not in name and not configured):
                        problems.append("%s:%d: \"%s\" does not name its folder from src/"
                                        % (os.path.relpath(path, os.path.dirname(src)), number,
                                           name))
    return problems


def check(build, page_path, src):
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    targets = read_targets(build)
    objects = [o for _, (_, _, objs) in sorted(targets.items()) for o in objs]
    missing = [o for o in objects if not os.path.isfile(o)]
    if missing:
        return ["the build has not made %s (build first)" % missing[0]]
    state, unplaced = state_in_objects(objects, src)
    if unplaced:
        return ["no declaration of %s in the debug information: the check reads it with nm -l, "
                "which needs GCC's debug information (or clang's with -gdwarf-4)" % unplaced[0]]
    problems = check_folders(page, code_folders(src, targets))
    problems += check_state(page, state, os.path.dirname(os.path.realpath(src)))
    problems += check_counts(page, code_counts(targets, src, build))
    problems += check_includes(src)
    return problems


def main():
    here = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--page", default=os.path.join(here, "docs", "architecture.md"))
    parser.add_argument("--src", default=os.path.join(here, "src"))
    args = parser.parse_args()
    problems = check(args.build, args.page, args.src)
    for problem in problems:
        print(problem)
    if problems:
        print("%s is not true of the code: %d problem(s) above" % (args.page, len(problems)),
              file=sys.stderr)
        return 1
    print("%s agrees with the code" % args.page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
