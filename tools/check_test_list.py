#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every case that a GoogleTest program of the build holds is run by ctest: lists each test
program's cases (--gtest_list_tests) and the cases that ctest's tests run (their --gtest_filter),
and fails naming every case that no ctest test runs, or that ctest only lists as disabled.

usage: check_test_list.py [BUILD_DIR]   (default build)"""

import json
import os
import subprocess
import sys


def listed_cases(program):
    """The full names (Suite.Case) that a GoogleTest program holds."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    r = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True, env=env,
                       timeout=120)
    if r.returncode != 0:
        sys.exit("%s --gtest_list_tests failed (status %d): %s" % (program, r.returncode, r.stderr))
    cases, suite = set(), None
    for line in r.stdout.splitlines():
        name = line.split("#", 1)[0].rstrip()
        if not name:
            continue
        if not line.startswith(" "):
            suite = name  # "Suite." or "Prefix/Suite."
        elif suite:
            cases.add(suite + name.strip())
    return cases


def ctest_cases(build_dir):
    """(program, case) for every enabled ctest test that runs one case of a GoogleTest program,
    and the programs that ctest's tests run at all."""
    r = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("ctest --show-only failed: " + r.stderr)
    run, programs = set(), set()
    for test in json.loads(r.stdout)["tests"]:
        command = test.get("command") or []
        disabled = any(p["name"] == "DISABLED" and p["value"] for p in test.get("properties", []))
        if not command or disabled:
            continue
        program = os.path.realpath(command[0])
        programs.add(program)
        for arg in command[1:]:
            if arg.startswith("--gtest_filter="):
                run.add((program, arg[len("--gtest_filter="):]))
    return run, programs


def gtest_programs(build_dir):
    """The build's GoogleTest programs: tests/test_<folder>."""
    folder = os.path.join(build_dir, "tests")
    return sorted(os.path.realpath(os.path.join(folder, f)) for f in os.listdir(folder)
                  if f.startswith("test_") and os.access(os.path.join(folder, f), os.X_OK)
                  and os.path.isfile(os.path.join(folder, f)))


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build"
    run, programs = ctest_cases(build_dir)
    missing, total = [], 0
    found = gtest_programs(build_dir)
    if not found:
        sys.exit("no GoogleTest program in %s/tests: build first" % build_dir)
    for program in found:
        cases = listed_cases(program)
        total += len(cases)
        if program not in programs:
            missing += ["%s (no ctest test runs this program)" % os.path.basename(program)]
            continue
        missing += ["%s: %s" % (os.path.basename(program), c)
                    for c in sorted(cases) if (program, c) not in run]
    if missing:
        print("%d of %d GoogleTest cases are never run by ctest:" % (len(missing), total))
        for m in missing:
            print("  " + m)
        return 1
    print("ctest runs every one of the %d cases of %d GoogleTest programs" % (total, len(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
