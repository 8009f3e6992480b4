#!/usr/bin/env bash
# Installs every package the project needs on Debian 12 (run as root). Idempotent:
# when everything is present it changes nothing.
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t packages < <(grep -hv '^\s*\(#\|$\)' packages/*.txt | sort -u)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
if printf '%s\n' "${packages[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
# One transaction: the amd64 and i386 halves of a multiarch library must agree on the version.
apt-get install -y --no-install-recommends "${packages[@]}"
