#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks need.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential g++ cmake ninja-build pkg-config git ca-certificates \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libcurl4-openssl-dev zlib1g-dev libzip-dev libpugixml-dev \
  clang libclang-rt-14-dev \
  python3 python3-pyftpdlib nginx-light vsftpd curl linkchecker wget2 time bc linux-perf ccache \
  qt6-base-dev qt6-webengine-dev xvfb adwaita-icon-theme libqt6svg6 imagemagick x11-apps xdotool openbox \
  fp-utils unzip libstdc++-12-doc python3.11-doc \
  libsystemd-dev dbus-daemon python3-dbusmock libsqlite3-dev \
  >/dev/null
