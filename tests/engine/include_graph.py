#!/usr/bin/env python3
"""Fails when the engine's quoted includes form a cycle or point up the folders' order.

Three faults are looked for:
  - an include from one folder (subsystem) of the engine into a folder above it in
    LAYERS, or into another folder of its own layer, or into a folder LAYERS does not name;
  - a cycle among engine headers (a.h includes b.h, which includes a.h back, at any depth);
  - a cycle among the engine's concepts, a concept being a header and its .cpp taken
    together: a.cpp includes b.h while b.cpp (or b.h) includes a.h, at any depth. A .cpp
    that includes a header which includes the .cpp's own header back is one such cycle.

Usage: include_graph.py ENGINE_DIR
Includes are resolved the way the engine's build resolves them: from ENGINE_DIR first,
then from the including file's folder. System and library headers (<...>) are not followed.
"""
import os
import re
import sys

# The engine's folders from the bottom up: a folder includes only from layers below its
# own (and from itself). Folders of one layer know nothing of each other.
LAYERS = [
    ["text"],
    ["base"],
    ["folder"],
    ["input"],
    ["report"],
    ["predict"],
    ["jrdb"],
    ["store"],
    ["import", "results"],
    ["backtest", "fetch"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def engine_files(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(folder, name), root)


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    for name in INCLUDE.findall(text):
        for candidate in (name, os.path.join(os.path.dirname(path), name)):
            candidate = os.path.normpath(candidate)
            if os.path.isfile(os.path.join(root, candidate)):
                found.append(candidate)
                break
    return found


def cycles_of(graph):
    """Every cycle the depth-first walk meets, each as the list of nodes along it."""
    cycles, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return cycles


def concept_of(path):
    return os.path.splitext(path)[0]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    files = list(engine_files(root))
    graph = {f: includes_of(root, f) for f in files}
    headers = {f: [i for i in graph[f] if i.endswith(".h")] for f in files if f.endswith(".h")}

    concepts = {}
    for f in files:
        uses = concepts.setdefault(concept_of(f), set())
        uses.update(concept_of(i) for i in graph[f] if concept_of(i) != concept_of(f))
    concepts = {c: sorted(uses) for c, uses in concepts.items()}

    faults = []
    rank = {folder: n for n, layer in enumerate(LAYERS) for folder in layer}
    for f in files:
        here = f.split(os.sep)[0] if os.sep in f else None
        if here is None:
            continue   # the engine's own root headers (port.h) sit below every folder
        if here not in rank:
            faults.append(f"{f}: the folder {here} is not in include_graph.py's LAYERS")
            continue
        for i in graph[f]:
            there = i.split(os.sep)[0] if os.sep in i else None
            if there is None or there == here:
                continue
            if there not in rank or rank[there] >= rank[here]:
                faults.append(f"{f} includes {i}: {there} is not below {here}")
    for cycle in cycles_of(headers):
        faults.append("header cycle: " + " -> ".join(cycle))
    for cycle in cycles_of(concepts):
        steps = [f"{a} uses {b}: " + ", ".join(
                     f"{f} includes {i}" for f in files if concept_of(f) == a
                     for i in graph[f] if concept_of(i) == b)
                 for a, b in zip(cycle, cycle[1:])]
        faults.append("cycle between " + " and ".join(sorted(set(cycle))) + "\n  " + "\n  ".join(steps))

    for fault in faults:
        print(fault)
    print(f"include_graph: {len(files)} files, {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
