#!/usr/bin/env bash
# Installs dist/kvapp_*_amd64.deb (scripts/package.sh makes it) on this
# machine as a school would, with apt-get, and checks what it gets: the
# programs and their version, the demo school, KVAPP's start-up (offscreen),
# the manual pages, the menu entry, the metainfo, the icons and kvadmin's
# completion. Then it removes the package and every package apt-get brought
# in for it (as its own output names them: another program may install
# packages meanwhile), leaving the machine as it was. Needs root (or sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
debs=("$root"/dist/kvapp_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "test-package: expected one dist/kvapp_*_amd64.deb (run scripts/package.sh)" >&2
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600)

if dpkg-query -W -f='${db:Status-Status}' kvapp 2>/dev/null | grep -q '^installed'; then
  echo "test-package: kvapp is installed on this machine already; it is left alone" >&2
  exit 1
fi
fail() { echo "test-package: $*" >&2; exit 1; }

work=$(mktemp -d)
# The packages apt-get installed, from its list of NEW packages.
brought_in() {
  awk '/^The following NEW packages will be installed:/ {on = 1; next} on && /^  / {print; next} {on = 0}' \
    "$work/apt.log" 2>/dev/null | tr ' ' '\n' | sed '/^$/d'
}
remove() {
  local status=$? left
  "${apt[@]}" purge kvapp >/dev/null || status=1
  mapfile -t extra < <(brought_in | grep -vx kvapp || true)
  if [ ${#extra[@]} -gt 0 ]; then
    "${apt[@]}" purge "${extra[@]}" >/dev/null || status=1
  fi
  left=$(for p in kvapp "${extra[@]}"; do
    { dpkg-query -W -f='${db:Status-Status} ${Package}\n' "$p" 2>/dev/null || true; } | awk '$1 != "not-installed" {print $2}'
  done)
  if [ -n "$left" ] || [ -e /usr/bin/kvapp ] || [ -e /usr/bin/kvadmin ]; then
    echo "test-package: left on the machine: ${left:-the programs}" >&2
    status=1
  else
    echo "test-package: removed kvapp${extra[*]:+ and what it brought in: ${extra[*]}}"
  fi
  rm -rf "$work"
  exit $status
}
trap remove EXIT

depends=$(dpkg-deb -f "$deb" Depends)
if grep -Eq '(^|[ ,])postgresql($|-[0-9])' <<<"$depends"; then
  fail "the package depends on the PostgreSQL server: $depends"
fi
grep -q libpq5 <<<"$depends" || fail "libpq5 is not among the dependencies: $depends"

"${apt[@]}" install "$deb" >"$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }

[ "$(command -v kvadmin)" = /usr/bin/kvadmin ] && [ "$(command -v kvapp)" = /usr/bin/kvapp ] || fail "the programs are not in /usr/bin"
[ "$(kvadmin --version)" = "kvadmin $version" ] || fail "kvadmin --version says '$(kvadmin --version)', not $version"
[ "$(kvapp --version)" = "kvapp $version" ] || fail "kvapp --version says '$(kvapp --version)', not $version"

kvadmin --dir "$work/escuela" demo >"$work/demo.log" || { cat "$work/demo.log" >&2; fail "kvadmin demo failed"; }
grep -q 20345678 "$work/demo.log" || fail "kvadmin demo named no teacher"
# print is drawn by the helper program kvadmin hands it to.
env -u XDG_RUNTIME_DIR -u DISPLAY -u QT_QPA_PLATFORM kvadmin --dir "$work/escuela" print progress 101 "$work/progreso.pdf" \
  >"$work/print.log" 2>&1 || { cat "$work/print.log" >&2; fail "kvadmin print failed"; }
[ "$(head -c 5 "$work/progreso.pdf")" = "%PDF-" ] || fail "kvadmin print wrote no PDF"

# KVAPP starts up to its login window, then ends (the start-up probe),
# without a display: in the demo school's folder as from a terminal, and
# given that folder from elsewhere.
mkdir -m 0700 "$work/runtime"
probe() {
  QT_QPA_PLATFORM=offscreen KVAPP_STARTUP_PROBE=1 XDG_RUNTIME_DIR="$work/runtime" HOME="$work" \
    XDG_CONFIG_HOME="$work/config" timeout 60 kvapp "$@"
}
(cd "$work/escuela" && probe) || fail "kvapp did not reach its login window in the school's folder"
(cd "$work" && probe "$work/escuela") || fail "kvapp $work/escuela did not reach its login window"
[ ! -e "$work/config/kvapp" ] || fail "kvapp kept an answer it was never asked for"

for page in kvadmin kvapp; do
  man -w "$page" >/dev/null || fail "no manual page $page(1)"
done
desktop-file-validate /usr/share/applications/kvapp.desktop || fail "the menu entry is not valid"
appstreamcli validate --no-net /usr/share/metainfo/net.kvapp.kvapp.metainfo.xml >"$work/appstream.log" \
  || { cat "$work/appstream.log" >&2; fail "the metainfo is not valid"; }
for icon in 48x48/apps/kvapp.png 256x256/apps/kvapp.png scalable/apps/kvapp.svg; do
  [ -s "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
file -b /usr/share/icons/hicolor/48x48/apps/kvapp.png | grep -q '48 x 48' || fail "the 48 px icon is not 48 px"

# kvadmin's completion, as bash-completion loads it.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  completions_for() {
    bash -c 'source /usr/share/bash-completion/bash_completion
      source /usr/share/bash-completion/completions/kvadmin
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _kvadmin kvadmin "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"; echo "${COMPREPLY[*]}"' _ "$@"
  }
  [ "$(completions_for kvadmin exp)" = export ] || fail "completion of a command: '$(completions_for kvadmin exp)'"
  [ "$(completions_for kvadmin --dir x import kvse)" = KVSEGUIR ] || fail "completion of a label: '$(completions_for kvadmin --dir x import kvse)'"
  [ "$(completions_for kvadmin --mo)" = --mode ] || fail "completion of an option: '$(completions_for kvadmin --mo)'"
  [ "$(completions_for kvadmin print p)" = progress ] || fail "completion of a sheet: '$(completions_for kvadmin print p)'"
fi
echo "test-package: $(basename "$deb") installed and checked"
