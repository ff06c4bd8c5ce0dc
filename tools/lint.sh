#!/usr/bin/env bash
# Format and layering gate: every C++ source file is clang-formatted, every project include
# names its layer from src/ ("core/..." or "ui/..."), and nothing in src/core includes ui/ or Qt.
set -uo pipefail
cd "$(dirname "$0")/.."
fail=0
mapfile -t files < <(git ls-files '*.cpp' '*.h')
bad=$(clang-format --dry-run -Werror "${files[@]}" 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u)
if [ -n "$bad" ]; then
  echo "Not formatted (run: clang-format -i FILE):"
  printf '  %s\n' $bad
  fail=1
fi
layer=$(git grep -nE '^\s*#\s*include\s*"(common|storage|engine|shell|workspace|jobs|reports|io|manufacturers)/' -- src app bench tools tests fuzz 2>/dev/null)
if [ -n "$layer" ]; then
  echo "Includes must start at src/ with their layer (core/... or ui/...):"
  printf '%s\n' "$layer"
  fail=1
fi
upward=$(git grep -nE '^\s*#\s*include\s*[<"](ui/|Q[A-Za-z]|qt)' -- src/core 2>/dev/null)
if [ -n "$upward" ]; then
  echo "src/core must not include ui/ or Qt:"
  printf '%s\n' "$upward"
  fail=1
fi
exit $fail
