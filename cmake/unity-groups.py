#!/usr/bin/env python3
"""Groups the sources of one target into unity batches in which no two sources define the same file-scope name.

    unity-groups.py BATCH SOURCE...

Prints one batch number per source, in the order given. The names a source defines are read from its lines that
start in column 0 (our sources keep namespace contents unindented): functions, variables and constants, types,
aliases and macros. Definitions of members ("TFoo::Bar(") are not file-scope names. The scan may find a few names
too many; that only keeps two sources out of one batch. A source joins the first batch that has room and none of
its names.
"""
import re
import sys

SKIP = re.compile(r"^(namespace|extern|template|typedef|friend|return|using namespace)\b")
MACRO = re.compile(r"^#define ([A-Za-z_]\w*)")
TYPE = re.compile(r"^(?:struct|class|union|enum class|enum struct|enum) ([A-Za-z_]\w*)")
ALIAS = re.compile(r"^using ([A-Za-z_]\w*) =")
DECLARATION = re.compile(r"^[A-Za-z_][\w:<>,*& ]*? [*&]*([A-Za-z_]\w*) *[(={;\[]")
NOT_NAMES = {"namespace", "operator", "main", "const", "constexpr", "static", "inline"}


def names(path):
    found = set()
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return found
    for line in lines:
        if not line or not (line[0].isalpha() or line[0] == "_" or line.startswith("#define ")):
            continue
        if SKIP.match(line) or (line.startswith("using ") and not ALIAS.match(line)):
            continue
        match = MACRO.match(line) or TYPE.match(line) or ALIAS.match(line)
        if match is None:
            match = DECLARATION.match(line)
            if match is not None and line[match.start(1) - 2:match.start(1)] == "::":
                match = None
        if match is not None and match.group(1) not in NOT_NAMES:
            found.add(match.group(1))
    return found


def main():
    batch = max(1, int(sys.argv[1]))
    groups = []  # (names, count)
    chosen = []
    for path in sys.argv[2:]:
        mine = names(path)
        for index, (taken, count) in enumerate(groups):
            if count < batch and not (mine & taken):
                taken |= mine
                groups[index] = (taken, count + 1)
                chosen.append(index)
                break
        else:
            groups.append((set(mine), 1))
            chosen.append(len(groups) - 1)
    print(" ".join(str(c) for c in chosen))


if __name__ == "__main__":
    main()
