#!/usr/bin/env python3
"""Checks that the layers of the tree run one way.

1. Every source file of the checked directories belongs to a layer of
   LAYERS, and includes files of its own layer or of the layers it names as
   used; each layer uses only layers above it in the table (lower ones).
2. No cycle between files: a module is a header with its .cpp (same path,
   other extension); no module reaches itself through its includes.
3. With --link-graph: no cycle in the CMake link graph of the project's
   targets (cmake --graphviz on a scratch configuration).

usage: check_layers.py SOURCE_DIR [--link-graph]
Prints every violation and exits 1 if there is one.
"""
import os
import re
import subprocess
import sys
import tempfile

# The layers, lowest first: (name, path prefixes, the layers it may include).
# A file belongs to the layer of its longest matching prefix.
LAYERS = [
    ("chip", ["chip/"], []),
    ("platform interface", ["platform/platform.h", "platform/pc_ports.h"], []),
    ("engine", ["driver/engine/"], []),
    ("music", ["driver/music/"], ["engine", "platform interface"]),
    ("samples", ["driver/samples/"], ["engine", "platform interface"]),
    ("services", ["driver/services/"], ["engine", "music", "samples", "platform interface"]),
    ("installer", ["install/"], ["platform interface"]),
    ("DOS platform", ["platform/dos/"], ["platform interface"]),
    ("OPL2 emulator", ["opl2/"], []),
    # The recording card runs the emulator's timers.
    ("host platform", ["platform/host/"], ["platform interface", "OPL2 emulator"]),
    ("DOS programs", ["dos/"],
     ["engine", "music", "samples", "services", "installer", "DOS platform", "platform interface"]),
    ("tools: common", ["tools/common/"], ["engine", "music"]),
    ("installer on the host", ["install/host/"], ["installer", "tools: common", "host platform", "platform interface"]),
    ("tools: assembler", ["tools/asm/"], ["tools: common", "engine", "music"]),
    ("tools: game script", ["tools/script/"],
     ["tools: common", "engine", "music", "samples", "services", "host platform", "platform interface"]),
    ("tools: render", ["tools/render/"],
     ["tools: game script", "tools: common", "OPL2 emulator", "host platform", "music", "engine",
      "platform interface"]),
    ("tools: MIDI", ["tools/midi/"],
     ["tools: render", "tools: assembler", "tools: common", "music", "engine"]),
    ("tools: roll", ["tools/roll/"],
     ["tools: MIDI", "tools: render", "tools: assembler", "tools: common", "music", "engine"]),
    ("tools: game programmer's kit", ["tools/sdk/"], ["services"]),
    ("tools: sdtool", ["tools/sdtool/"],
     ["tools: roll", "tools: MIDI", "tools: game programmer's kit", "tools: render", "tools: game script",
      "tools: assembler", "tools: common", "OPL2 emulator", "host platform", "services", "samples", "music",
      "engine", "platform interface"]),
    # The studio page's engine: the host libraries in the browser.
    ("web", ["web/"],
     ["tools: roll", "tools: MIDI", "tools: render", "tools: game script", "tools: assembler", "tools: common",
      "OPL2 emulator", "host platform", "services", "samples", "music", "engine", "platform interface"]),
    # The kit a game programmer copies: its header and examples use nothing
    # else of the tree.
    ("game programmer's kit", ["sdk/"], []),
]
# The chip's register map is the ground: every layer may use it.
for _name, _prefixes, _uses in LAYERS[1:]:
    _uses.append("chip")
CHECKED = ["chip", "driver", "platform", "install", "tools", "dos", "opl2", "sdk", "web/engine"]
SOURCE_EXTENSIONS = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    best = None
    for name, prefixes, _ in LAYERS:
        for prefix in prefixes:
            if (path == prefix or path.startswith(prefix)) and (best is None or len(prefix) > len(best[1])):
                best = (name, prefix)
    return best[0] if best else None


def check_table(problems):
    seen = set()
    for name, _, uses in LAYERS:
        for used in uses:
            if used not in seen:
                problems.append(f"layer table: '{name}' uses '{used}', which is not below it")
        seen.add(name)


def source_files(root):
    for top in CHECKED:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if f.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(directory, f), root)


def resolve(root, including, name):
    """The included file's path from the root, or None outside the tree."""
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def find_cycles(graph):
    """Strongly connected components with more than one node, or a self-loop."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        # Iterative Tarjan: the graph of a large tree is deeper than Python's stack.
        work = [(v, iter(sorted(graph.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, children = work[-1]
            advanced = False
            for w in children:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    component.append(w)
                    if w == node:
                        break
                if len(component) > 1 or node in graph.get(node, ()):
                    result.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def check_includes(root, problems):
    allowed = {name: set(uses) | {name} for name, _, uses in LAYERS}
    modules = {}
    for path in source_files(root):
        layer = layer_of(path)
        if layer is None:
            problems.append(f"{path}: in no layer (add its directory to LAYERS in scripts/check_layers.py)")
            continue
        module = os.path.splitext(path)[0]
        modules.setdefault(module, set())
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target = resolve(root, path, name)
            if target is None:
                continue  # generated, or outside the tree
            target_layer = layer_of(target)
            if target_layer is None:
                continue  # tests, fuzz and bench are above every layer checked here
            if target_layer not in allowed[layer]:
                problems.append(f"{path}: includes {target}: layer '{layer}' does not use '{target_layer}'")
            target_module = os.path.splitext(target)[0]
            if target_module != module:
                modules[module].add(target_module)
    for cycle in find_cycles(modules):
        problems.append("include cycle between modules: " + " <-> ".join(cycle))


def check_link_graph(root, problems):
    with tempfile.TemporaryDirectory() as scratch:
        dot = os.path.join(scratch, "targets.dot")
        run = subprocess.run(["cmake", "-S", root, "-B", os.path.join(scratch, "build"), "-G", "Ninja",
                              f"--graphviz={dot}"], capture_output=True, text=True)
        if run.returncode != 0:
            problems.append("cmake --graphviz failed: " + run.stderr.strip().splitlines()[-1])
            return
        with open(dot, encoding="utf-8") as f:
            text = f.read()
    names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', text))
    graph = {}
    for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
        # CMake lists a test executable as depending on itself; that is no cycle.
        if a in names and b in names and a != b:
            graph.setdefault(names[a], set()).add(names[b])
    for cycle in find_cycles(graph):
        problems.append("link cycle between targets: " + " <-> ".join(cycle))


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--link-graph"):
        print("usage: check_layers.py SOURCE_DIR [--link-graph]", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    problems = []
    check_table(problems)
    check_includes(root, problems)
    if len(argv) == 3:
        check_link_graph(root, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
