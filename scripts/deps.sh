# Debian packages that building, running and testing need; sourced by test.sh and run.sh.
WLX_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  qt6-webengine-dev qt6-pdf-dev poppler-utils
  zlib1g-dev nettle-dev libssl-dev libpsl-dev
  libgsf-1-dev libgsf-bin libgcab-dev gcab cabextract
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth curl
  libsecret-1-dev xdg-utils libxml2-utils
  qt6-translations-l10n
  # Qt's SVG image plug-in: favicons in SVG are drawn through it.
  libqt6svg6
  qt6-declarative-dev dbus-daemon libglib2.0-bin
  # The build draws the shipped image strips from the Breeze icon theme's SVG icons.
  breeze-icon-theme librsvg2-bin python3
  # The linker the builds use when it is there (CMakeLists.txt), much faster than the default one.
  mold
)

# Optional groups, installed only when asked for by name: `wlx_install_deps bench` adds the
# programs the start-up benchmark runs beside Wendlarix (Falkon hands a second start over to
# the running one through the session bus, which the benchmark starts for each run), and KDE's
# bookmark library that the XBEL save benchmark runs beside its own (bench/kbookmarks), and
# libcurl, which the HTTP benchmark runs in its own process beside the program's client, and
# KDE's bookmark editor, which wrote the KDE-edited bookmark fixtures, and the X libraries through
# which the options-dialog benchmark presses keys and reads the windows back.
WLX_BENCH_PACKAGES=(falkon dbus-daemon libkf5bookmarks-dev libcurl4-openssl-dev keditbookmarks libx11-6 libxtst6)

wlx_install_deps() {
  local missing=() p wanted=("${WLX_PACKAGES[@]}") group
  for group in "$@"; do
    case "$group" in
      bench) wanted+=("${WLX_BENCH_PACKAGES[@]}") ;;
      *) echo "wlx_install_deps: unknown group '$group'" >&2; return 2 ;;
    esac
  done
  # One query for all of them: a later run spends no time here.
  local installed
  installed=" $( { dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true; } |
    awk '$NF == "installed" { printf "%s ", $1 }') "
  for p in "${wanted[@]}"; do
    [[ "$installed" == *" $p "* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
