#!/usr/bin/env python3
"""The symbol half of the layering check (see cmake/Layering.cmake), run as

    python3 SymbolCheck.py <manifest>

over the built static libraries, with `nm -C`. It holds two rules that the include
check cannot see:

1. Every member of a class is defined in a library that declares the class: a
   strong definition (nm types T, D, B, R) of `Class::member` in a library none of
   whose files holds `class Class {` / `struct Class {` is reported. A class name
   declared by several libraries belongs to each of them.
2. No library uses what only a higher library defines: a symbol a library leaves
   undefined, strongly defined by other libraries of the manifest, all of them of
   a higher layer (or of its own layer, listed after it in the table), is reported.
   (Which lower libraries a library may use is the include check's and the
   configure step's: a symbol of a lower library reached through another one's
   links is no fault here.)

The manifest has one line per fact, fields separated by tabs, the libraries in the
table's order:
    lib      <name> <rank> <layer> <archive>
    file     <name> <path>
Prints one line per finding and exits 1 when there is any.
"""
import re
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

STRONG = set("TDBR")
SKIPPED_PREFIXES = ("vtable for", "typeinfo", "VTT for", "construction vtable", "guard variable",
                    "TLS ", "transaction clone", "reference temporary")
THUNKS = ("non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ")
NM_LINE = re.compile(r"^[0-9a-fA-F]*\s+([A-Za-z])\s+(.+)$")
CLASS_DECL = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{}()]*)?\{")


def read_manifest(path):
    libs, files = {}, defaultdict(list)
    order = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "lib" and len(fields) == 5:
                libs[fields[1]] = (int(fields[2]), fields[3], fields[4])
                order.append(fields[1])
            elif fields[0] == "file" and len(fields) == 3:
                files[fields[1]].append(fields[2])
    return libs, order, files


def nm(archive):
    """(defined: {name: set of types}, undefined: set of names) of an archive."""
    out = subprocess.run(["nm", "-C", archive], check=True, capture_output=True, text=True).stdout
    defined, undefined = defaultdict(set), set()
    for line in out.splitlines():
        m = NM_LINE.match(line)
        if not m:
            continue
        kind, name = m.group(1), m.group(2)
        if kind == "U":
            undefined.add(name)
        else:
            defined[name].add(kind)
    return defined, undefined - set(defined)


def strip_templates(text):
    out, depth = [], 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def qualifiers(name):
    """The scopes a demangled symbol names, outermost first (without the member
    itself), or None for what is no named member (a local, a lambda, a table)."""
    if name.startswith(SKIPPED_PREFIXES) or "(anonymous namespace)" in name:
        return None
    for thunk in THUNKS:
        if name.startswith(thunk):
            name = name[len(thunk):]
    name = name.replace("[abi:cxx11]", "")
    name = re.sub(r" \[clone [^\]]*\]", "", name)
    if "{lambda" in name or "{unnamed" in name:
        return None
    head = name
    if ")" in name:
        end = name.rfind(")")
        depth = 0
        for i in range(end, -1, -1):
            if name[i] == ")":
                depth += 1
            elif name[i] == "(":
                depth -= 1
                if depth == 0:
                    head = name[:i]
                    break
    at = head.rfind("::operator")
    if at >= 0:
        head = head[:at] + "::operator"
    head = strip_templates(head)
    if "(" in head:
        return None  # a function's local static or type
    parts = [p.strip() for p in head.split("::")]
    return parts[:-1] if len(parts) > 1 else []


def declared_classes(files):
    names = set()
    for path in files:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        text = re.sub(r"//[^\n]*", "", text)
        names.update(CLASS_DECL.findall(text))
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit("SymbolCheck: usage: SymbolCheck.py <manifest>")
    libs, order, files = read_manifest(sys.argv[1])
    declarers = defaultdict(set)
    for lib in order:
        for cls in declared_classes(files[lib]):
            declarers[cls].add(lib)

    defined, undefined = {}, {}
    # Three nm runs at a time: the build machine's cores are shared.
    with ThreadPoolExecutor(max_workers=3) as pool:
        runs = {lib: pool.submit(nm, libs[lib][2]) for lib in order}
        for lib in order:
            try:
                defined[lib], undefined[lib] = runs[lib].result()
            except (OSError, subprocess.CalledProcessError) as e:
                sys.exit(f"SymbolCheck: cannot read {lib}'s archive {libs[lib][2]} ({e}); build it first")

    strong_definers = defaultdict(list)
    for lib in order:
        for name, kinds in defined[lib].items():
            if kinds & STRONG:
                strong_definers[name].append(lib)

    strays = []
    for lib in order:
        for name in sorted(n for n, k in defined[lib].items() if k & STRONG):
            scopes = qualifiers(name)
            if not scopes:
                continue
            owners = next((declarers[s] for s in reversed(scopes) if s in declarers), None)
            if owners is not None and lib not in owners:
                cls = next(s for s in reversed(scopes) if s in declarers)
                strays.append(f"  {lib} defines {name}, a member of {cls}, which {', '.join(sorted(owners))} declares")

    position = {lib: i for i, lib in enumerate(order)}

    def above(d, lib):
        return libs[d][0] > libs[lib][0] or (libs[d][0] == libs[lib][0] and position[d] > position[lib])

    upward = []
    for lib in order:
        for name in sorted(undefined[lib]):
            definers = [d for d in strong_definers.get(name, []) if d != lib]
            if not definers or not all(above(d, lib) for d in definers):
                continue
            d = definers[0]
            where = f"of the layer {libs[d][1]}, above {lib}'s layer {libs[lib][1]}" if libs[d][0] > libs[lib][0] \
                else f"listed after it in their layer {libs[lib][1]}"
            upward.append(f"  {lib} uses {name}, defined by {d} {where}")

    if strays:
        print(f"layering: {len(strays)} member(s) defined outside the library that declares the class "
              "(define it in its own library; a lower library calls up through an entry the higher one fills):")
        print("\n".join(strays))
    if upward:
        print(f"layering: {len(upward)} symbol(s) used by a library and defined only by a higher one "
              "(the lower library calls up through an entry the higher one fills):")
        print("\n".join(upward))
    if strays or upward:
        sys.exit(1)
    print(f"layering: the {len(order)} static libraries define only their own classes' members and use "
          "nothing only a higher library defines")


if __name__ == "__main__":
    main()
