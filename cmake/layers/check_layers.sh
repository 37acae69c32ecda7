#!/usr/bin/env bash
# Fails, naming file and line, when a source file includes a header of a folder
# that its own folder may not use (layers.txt beside this script), when
# layers.txt lets a folder use one that is not below it, or when it allows an
# edge that no file uses.
# Usage: check_layers.sh <repository root> [<layers file>]
set -euo pipefail
root=${1:?repository root}
table=${2:-$(dirname "$0")/layers.txt}
cd "$root"
grep -rn --include='*.h' --include='*.cpp' --include='*.c' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  --exclude-dir=build --exclude-dir=.git . |
  sed -E 's#^\./##' |
  awk -v table="$table" '
  BEGIN {
    n = 0
    while ((getline line < table) > 0) {
      sub(/#.*/, "", line)
      if (line !~ /:/) continue
      split(line, parts, ":")
      folder = parts[1]; gsub(/[[:space:]]/, "", folder)
      rank[folder] = n++; order[rank[folder]] = folder
      m = split(parts[2], deps, /[[:space:]]+/)
      for (i = 1; i <= m; i++) if (deps[i] != "") {
        allowed[folder SUBSEP deps[i]] = 1
        edges[++ne] = folder SUBSEP deps[i]
      }
    }
    bad = 0
    for (e = 1; e <= ne; e++) {
      split(edges[e], fe, SUBSEP)
      if (!(fe[2] in rank)) { printf "%s: %s may use %s, which is not a listed folder\n", table, fe[1], fe[2]; bad = 1 }
      else if (rank[fe[2]] >= rank[fe[1]]) { printf "%s: %s may use %s, which is not below it\n", table, fe[1], fe[2]; bad = 1 }
    }
  }
  # The listed folder holding a path: the longest listed prefix.
  function owner(path,   best, f) {
    best = ""
    for (f in rank) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  {
    # file:line:text
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    lineno = rest; sub(/:.*/, "", lineno)
    text = substr(rest, length(lineno) + 2)
    src = owner(file)
    if (src == "") next
    inc = text; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    if (inc !~ /\//) next
    dst = owner(inc)
    if (dst == "") {
      top = inc; sub(/\/.*/, "", top)
      if (system("test -d \"" top "\"") == 0) {
        printf "%s:%s: %s includes %s, which belongs to no layer\n", file, lineno, src, inc; bad = 1
      }
      next
    }
    if (dst == src) next
    if ((src SUBSEP dst) in allowed) { used[src SUBSEP dst] = 1; next }
    printf "%s:%s: %s may not include %s\n", file, lineno, src, inc; bad = 1
  }
  END {
    for (e = 1; e <= ne; e++) if (!(edges[e] in used)) {
      split(edges[e], fe, SUBSEP)
      printf "%s: %s may use %s, but no file does; remove the edge\n", table, fe[1], fe[2]; bad = 1
    }
    exit bad
  }'
