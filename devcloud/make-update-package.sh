#!/usr/bin/env bash
# Makes devcloud's test update: an Ed25519 signing key beside the test CA (update-signing.key,
# readable by its owner only, and update-signing.pub), a small package VeskPro-update.tar.gz,
# and puts the public half beside the program (the second argument, a file path). The key is
# made once and kept; the package is made again at every run.
set -euo pipefail
out="$1"
program_key="$2"
mkdir -p "$out" "$(dirname "$program_key")"
umask 077
if [ ! -s "$out/update-signing.key" ] || [ ! -s "$out/update-signing.pub" ]; then
  openssl genpkey -algorithm ed25519 -out "$out/update-signing.key.tmp" 2>/dev/null
  openssl pkey -in "$out/update-signing.key.tmp" -pubout -out "$out/update-signing.pub" 2>/dev/null
  chmod 0600 "$out/update-signing.key.tmp"
  chmod 0644 "$out/update-signing.pub"
  mv "$out/update-signing.key.tmp" "$out/update-signing.key"
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/pkg/resources"
printf 'devcloud test update\n' > "$tmp/pkg/README"
printf 'version=99.0.0\n' > "$tmp/pkg/resources/VERSION"
chmod 0644 "$tmp/pkg/README" "$tmp/pkg/resources/VERSION"
chmod 0755 "$tmp/pkg" "$tmp/pkg/resources"
tar -C "$tmp/pkg" --owner=0 --group=0 --numeric-owner -czf "$tmp/VeskPro-update.tar.gz" .
chmod 0644 "$tmp/VeskPro-update.tar.gz"
mv "$tmp/VeskPro-update.tar.gz" "$out/VeskPro-update.tar.gz"
cp "$out/update-signing.pub" "$program_key.tmp"
chmod 0644 "$program_key.tmp"
mv "$program_key.tmp" "$program_key"
