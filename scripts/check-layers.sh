#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The layers, lowest first:
#   platform <- RUV <- Common <- net <- settings <- controls <- themes <- bookmarks <- browser
# converter sees platform, RUV, Common and controls; tests/<folder> sees what <folder> sees plus
# tests/support; docs/shots (the screenshot programs) see what the converter sees, and settings and themes; bench and fuzz see
# everything. Subfolders (browser/pages/, tests/browser/pages/) belong to their folder's layer.
# Every quoted include names its folder ("RUV/RuvStrings.h"); moc's own output
# ("Foo.moc") is the one exception. Test fixtures and fuzz corpora are data, not sources.
# Usage: check-layers.sh [SOURCE_ROOT [STAMP_FILE]]; the stamp is written when all is well.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
stamp=${2:-}
cd "$root"

dirs=()
for d in platform RUV Common net settings controls themes bookmarks browser converter tests bench fuzz docs; do
  [[ -d $d ]] && dirs+=("$d")
done

# One grep over the tree; awk judges every quoted include by the folder of the file holding it.
{ grep -rn -E --include='*.h' --include='*.cpp' --exclude-dir=fixtures --exclude-dir=corpus '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${dirs[@]}" || [[ $? -eq 1 ]]; } |
awk '
BEGIN {
  n = split("platform RUV Common net settings controls themes bookmarks browser", chain, " ")
  for (i = 1; i <= n; i++) {
    may[chain[i]] = ""
    for (j = 1; j <= i; j++) may[chain[i]] = may[chain[i]] " " chain[j]
    known[chain[i]] = 1
  }
  known["converter"] = 1; known["support"] = 1; known["fuzz"] = 1; known["bench"] = 1
  may["converter"] = " platform RUV Common controls converter"
  may["docs"] = may["converter"] " settings themes docs"; known["docs"] = 1
  everything = " platform RUV Common net settings controls themes bookmarks browser converter support fuzz bench"
  may["bench"] = everything; may["fuzz"] = everything; may["support"] = everything
  bad = 0
}
{
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2)
  line = rest; sub(/:.*/, "", line)
  target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
  split(file, part, "/")
  owner = part[1]
  if (owner == "tests") owner = part[2]
  allowed = may[owner]
  if (part[1] == "tests" && owner != "support") allowed = allowed " support"
  if (!(owner in may)) {
    printf "%s: folder %s has no place in the layers\n", file, owner > "/dev/stderr"; bad = 1; next
  }
  if (target ~ /^[^\/]*\.moc$/) next
  top = target; sub(/\/.*/, "", top)
  if (index(target, "/") == 0 || !(top in known)) {
    printf "%s:%s: #include \"%s\" does not name its folder\n", file, line, target > "/dev/stderr"; bad = 1
  } else if (index(allowed " ", " " top " ") == 0) {
    printf "%s:%s: #include \"%s\" points upward: %s may not include %s/\n", file, line, target, owner, top > "/dev/stderr"
    bad = 1
  }
}
END { exit bad }
' || { echo "check-layers: an include breaks the layering (see above)" >&2; exit 1; }

if [[ -n $stamp ]]; then
  touch "$stamp"
fi
