# Debian packages that building, running and testing need; sourced by test.sh and run.sh.
WLX_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  qt6-webengine-dev
  zlib1g-dev nettle-dev libssl-dev libpsl-dev
  libgsf-1-dev libgsf-bin libgcab-dev gcab cabextract
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth curl
  libsecret-1-dev xdg-utils libxml2-utils
  qt6-translations-l10n
)

wlx_install_deps() {
  local missing=() p
  for p in "${WLX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
