#!/usr/bin/env python3
"""Fails when two sources of one target define a file-local function of the
same name.

Each target's sources are compiled in batches, each batch one translation
unit (TS_UNITY). A file-local function (in an anonymous namespace, or
`static` at namespace scope) is then visible to the sources that follow it
in its batch. Two such functions of one name with the same parameters stop
the compile; with different parameters they compile as overloads, and a call
in the later source may silently pick the other source's function. Which
sources share a batch changes as files are added, so no two sources of one
target may share such a name at all, whatever batch they sit in today.

Usage: check-file-local-names.py TARGET_SOURCES_FILE
  TARGET_SOURCES_FILE: lines "target<TAB>source path", written by CMake.
Needs Universal Ctags (Debian: universal-ctags).
"""
import collections
import json
import shutil
import subprocess
import sys


# Names that are overloaded by argument type on purpose: GoogleTest's value
# printer and operators, which a call finds by its arguments' types. The
# test macros only look like functions to ctags.
OVERLOADED_BY_DESIGN = {"PrintTo"}
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P",
               "INSTANTIATE_TYPED_TEST_SUITE_P", "REGISTER_TYPED_TEST_SUITE_P", "FRIEND_TEST"}


def exempt(name):
    return name in OVERLOADED_BY_DESIGN or name in TEST_MACROS or name.startswith("operator")


def file_local_functions(paths):
    """Maps each path to {name: first line} of its file-local functions."""
    ctags = shutil.which("ctags")
    if ctags is None:
        sys.exit("check-file-local-names: ctags not found (Debian package universal-ctags)")
    version = subprocess.run([ctags, "--version"], capture_output=True, text=True).stdout
    if "Universal Ctags" not in version:
        sys.exit("check-file-local-names: this needs Universal Ctags (Debian package universal-ctags)")
    out = subprocess.run(
        [ctags, "--output-format=json", "--language-force=C++", "--kinds-C++=f",
         "--fields=+nsKZf", "--fields-C++=+{properties}", "-L", "-", "-o", "-"],
        input="\n".join(paths), capture_output=True, text=True, check=True).stdout
    found = collections.defaultdict(dict)
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag":
            continue
        scope_kind = tag.get("scopeKind")
        if scope_kind not in (None, "namespace"):
            continue  # a member of a class: the class itself is what could clash
        scope = tag.get("scope", "")
        parts = [p for p in scope.split("::") if p]
        in_anonymous = any(p.startswith("__anon") for p in parts)
        is_static = "static" in tag.get("properties", "").split(",")
        if not (in_anonymous or is_static) or exempt(tag["name"]):
            continue
        name = "::".join([p for p in parts if not p.startswith("__anon")] + [tag["name"]])
        found[tag["path"]].setdefault(name, tag.get("line", 0))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    targets = collections.defaultdict(list)
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            target, path = line.split("\t", 1)
            if path.endswith(".cpp") and path not in targets[target]:
                targets[target].append(path)
    paths = sorted({p for ps in targets.values() for p in ps})
    functions = file_local_functions(paths)
    clashes = 0
    for target in sorted(targets):
        where = collections.defaultdict(list)
        for path in targets[target]:
            for name, line in functions.get(path, {}).items():
                where[name].append(f"{path}:{line}")
        for name in sorted(where):
            if len(where[name]) > 1:
                clashes += 1
                print(f"{target}: file-local function '{name}' is defined in more than one source:")
                for place in where[name]:
                    print(f"    {place}")
    if clashes:
        print(f"{clashes} file-local name(s) shared within a target. In a batched compile a call may "
              "pick the other source's function: give each a name of its own, or share one from a header.")
        return 1
    print(f"{len(paths)} sources of {len(targets)} targets: no file-local function name shared within a target.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
