#!/usr/bin/env bash
# The layering check on small trees: each case is a file, the line it holds, and whether the
# check must accept it.
set -u
check=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0

run_case() {
  local name=$1 file=$2 line=$3 expected=$4
  rm -rf "$root/src"
  mkdir -p "$root/src/$(dirname "$file")"
  printf '%s\n' "$line" > "$root/src/$file"
  if bash "$check" "$root" > "$root/out" 2>&1; then actual=accept; else actual=reject; fi
  if [ "$actual" != "$expected" ]; then
    echo "FAIL $name: expected $expected, got $actual"
    cat "$root/out"
    failed=1
  else
    echo "ok   $name"
  fi
}

run_case "a lower folder"                 load/A.cpp       '#include "db/UniQuery.h"'          accept
run_case "its own folder"                 model/A.cpp      '#include "model/B.h"'              accept
run_case "the standard library in base"   base/A.h         '#include <string>'                 accept
run_case "a higher folder"                db/A.cpp         '#include "load/SqlText.h"'         reject
run_case "a folder on the same level"     formats/A.cpp    '#include "engine/DataReader.h"'    reject
run_case "the application from below"     model/A.cpp      '#include "app/App.h"'              reject
run_case "the run loop from the options"  model/A.cpp      '#include "run/SessionExecutor.h"'  reject
run_case "the system interface in base"   base/A.cpp       '#include <unistd.h>'               accept
run_case "a library header in base"       base/A.cpp       '#include <mysql.h>'                reject
run_case "a project header in base"       base/A.cpp       '#include "platform/Paths.h"'       reject
run_case "Qt in the core"                 load/A.cpp       '#include <QString>'                reject
run_case "Qt in window logic"             ui/wizard/logic/A.cpp '#include <QtCore/QObject>'    reject
run_case "Qt in a widget folder"          ui/wizard/A.cpp  '#include <QWidget>'                accept
run_case "window logic from a widget"     ui/wizard/A.cpp  '#include "ui/wizard/logic/B.h"'    accept
run_case "another area's widgets"        ui/workspace/A.cpp '#include "ui/logon/B.h"'         accept
run_case "another area's logic"          ui/workspace/logic/A.cpp '#include "ui/update/logic/B.h"' accept
run_case "the application from widgets"  ui/workspace/A.cpp '#include "app/App.h"'              reject
run_case "a widget from window logic"     ui/wizard/logic/A.cpp '#include "ui/wizard/B.h"'     reject
run_case "an unknown folder"              misc/A.cpp       '#include "base/Errors.h"'          reject
exit $failed
