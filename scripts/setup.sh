#!/usr/bin/env bash
# Installs every package the project needs (Debian 12) and builds it in
# ./build. Run as root, or with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build g++-multilib
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          libsndfile1-dev libsamplerate0-dev libsdl2-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libsmf-dev pkg-config libcairo2-dev fonts-dejavu-core
          nasm dosbox xvfb xdotool mtools tmux python3)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
