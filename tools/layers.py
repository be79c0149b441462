#!/usr/bin/env python3
"""Prints the layers of src/: which top folder includes which, lowest first.

A folder counts with its sub-folders. An include names a path under src/
("console/console.h") or a file of its own folder. Exits 1 when two folders
reach each other (a cycle), naming the includes that close it; exits 0 and
prints the folders layer by layer otherwise.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def top(path):
    return path.split("/", 1)[0]


def edges():
    found = defaultdict(list)  # (from, to) -> ["file: include", ...]
    folders = set()
    for folder, _, files in os.walk(ROOT):
        for name in files:
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, ROOT).replace(os.sep, "/")
            if "/" not in rel:
                continue
            source = top(rel)
            folders.add(source)
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                resolved = os.path.normpath(os.path.join(os.path.dirname(rel), included)).replace(os.sep, "/")
                if os.path.exists(os.path.join(ROOT, resolved)):
                    target = top(resolved)
                elif os.path.exists(os.path.join(ROOT, included)):
                    target = top(included)
                else:
                    continue
                if target != source:
                    found[(source, target)].append(f"{rel}: {included}")
    return folders, found


def main():
    folders, found = edges()
    graph = defaultdict(set)
    for (a, b) in found:
        graph[a].add(b)
    # Strongly connected groups (Tarjan): a group of more than one folder is a cycle.
    index, low, stack, on, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            groups.append(sorted(group))

    for v in sorted(folders):
        if v not in index:
            visit(v)
    cycles = [g for g in groups if len(g) > 1]
    if cycles:
        pairs = sorted((a, b) for (a, b) in found if b in graph and a in graph[b] and (b, a) in found and a < b)
        for g in cycles:
            print("cycle between: " + ", ".join(g))
        for a, b in pairs:
            print(f"{a} <-> {b}")
            for line in found[(a, b)][:3] + found[(b, a)][:3]:
                print("    " + line)
        reaching = sum(len(g) * (len(g) - 1) // 2 for g in cycles)
        print(f"{reaching} pairs of folders reach each other, {len(pairs)} of them directly")
        return 1
    # Layer of a folder: one above the highest folder it includes.
    layer = {}

    def height(v):
        if v not in layer:
            layer[v] = 1 + max((height(w) for w in graph[v]), default=-1)
        return layer[v]

    for v in folders:
        height(v)
    for n in range(max(layer.values()) + 1):
        members = sorted(v for v in folders if layer[v] == n)
        below = sorted({w for v in members for w in graph[v]})
        print(f"layer {n}: {' '.join(members)}" + (f"   (includes {' '.join(below)})" if below else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
