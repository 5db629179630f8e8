# Shared frame of the source checks' own tests (sourced): `root`, `expect` and `check_tree`.
# check_tree SCRIPT DESCRIPTION runs a check on the program's tree, which must pass.
root="$(cd "$(dirname "${BASH_SOURCE[1]}")/../.." && pwd)"
failed=0
expect() { # description, condition
  if eval "$2"; then echo "PASS   : $1"; else echo "FAIL!  : $1"; failed=1; fi
}
check_tree() {
  local out rc
  out=$(python3 "$root/scripts/$1" "$root"); rc=$?
  expect "$2" '[ $rc -eq 0 ]'
  [ $rc -eq 0 ] || echo "$out"
}
# check_fixture SCRIPT FIXTURE runs a check on tests/fixtures/FIXTURE, which must fail; the
# check's report is left in `out`.
check_fixture() {
  local rc
  out=$(python3 "$root/scripts/$1" "$root/tests/fixtures/$2"); rc=$?
  expect "the fixture fails" '[ $rc -eq 1 ]'
}
