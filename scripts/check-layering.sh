#!/usr/bin/env bash
# Each folder of src/ includes only folders below it:
#   base -> platform -> formats, engine -> db, text -> tables -> load -> model -> run -> ui/*/logic
#   -> ui/* -> app
# Folders on one level do not include each other, except the areas of the windows (ui/<area>/logic
# among themselves, ui/<area> among themselves). Nothing under src/ includes app/ (the roof), no
# core folder includes a Qt header (only the widget folders ui/<area>/ may), and base/ includes
# only the standard library. Prints every include that breaks the rule; exits 1 when there is one.
# Usage: check-layering.sh [ROOT]   (ROOT holds src/; the repository by default)
set -u
cd "${1:-$(dirname "$0")/..}"

find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 grep -H -n -E '^[[:space:]]*#[[:space:]]*include' |
  awk '
    function folder(path,   parts, n) {
      n = split(path, parts, "/")
      if (parts[1] == "ui" && n >= 4 && parts[3] == "logic") return "ui/" parts[2] "/logic"
      if (parts[1] == "ui" && n >= 3) return "ui/" parts[2]
      return n > 1 ? parts[1] : ""
    }
    function rank(f) {
      if (f == "base") return 0
      if (f == "platform") return 1
      if (f == "formats" || f == "engine") return 2
      if (f == "db" || f == "text") return 3
      if (f == "tables") return 4
      if (f == "load") return 5
      if (f == "model") return 6
      if (f == "run") return 7
      if (f ~ /^ui\/[^\/]+\/logic$/) return 8
      if (f ~ /^ui\/[^\/]+$/) return 9
      if (f == "app") return 10
      return -1
    }
    {
      split($0, head, ":")
      file = head[1]; line = head[2]
      text = substr($0, length(file) + length(line) + 3)
      from = folder(substr(file, 5))
      if (rank(from) < 0) { print file ": folder " from " is not in the layering table"; bad = 1; next }
      if (!match(text, /[<"][^">]*[">]/)) next
      target = substr(text, RSTART + 1, RLENGTH - 2)
      quoted = substr(text, RSTART, 1) == "\""
      if (!quoted) {
        if (target ~ /^Q/ || target ~ /^Qt[A-Za-z]*\// || target ~ /^Qsci\//) {
          if (rank(from) != 9) { print file ":" line ": " from " includes a Qt header (" target ")"; bad = 1 }
        } else if (from == "base" && target ~ /^(mysql|mariadb|libssh|curl|pcre2|nettle|iconv|gtest|gmock|benchmark)/) {
          print file ":" line ": base/ includes only the standard library (" target ")"; bad = 1
        }
        next
      }
      to = folder(target)
      if (from == "base" && to != "base") { print file ":" line ": base/ includes only the standard library and itself (" target ")"; bad = 1; next }
      if (to == from) next
      # The areas of the windows may use each other: widgets other widgets, logic other logic.
      if (rank(from) == rank(to) && from ~ /^ui\//) next
      if (rank(to) < 0 || rank(to) >= rank(from)) { print file ":" line ": " from " includes " to " (" target ")"; bad = 1 }
    }
    END {
      if (bad) exit 1
      print "layering: every include of src/ points to a lower folder"
    }'
