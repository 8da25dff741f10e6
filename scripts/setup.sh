#!/usr/bin/env bash
# Installs every package the project needs (Debian 12) and builds it in
# ./build. Run as root, or with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build g++-multilib
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          libsndfile1-dev libsamplerate0-dev libsdl2-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libsmf-dev pkg-config libcairo2-dev fonts-dejavu-core
          nasm dosbox xvfb xdotool mtools tmux python3
          emscripten chromium nodejs)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
# npm comes with some builds of nodejs and separately with Debian's.
if ! command -v npm >/dev/null 2>&1; then
  "${sudo_cmd[@]}" apt-get install -y -qq npm
fi

# The studio page's npm packages (web/package-lock.json): its editor, the
# bundler and the browser tests' driver.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
