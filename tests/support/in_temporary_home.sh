#!/usr/bin/env bash
# Runs the command with HOME, its documents folder and TMPDIR in a fresh folder of its own, which
# goes afterwards whatever the command's outcome; exits with the command's status. For ctest
# tests that run zavoriz-tool directly: a repeated run starts afresh and leaves nothing behind.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/zavoriz-tool-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_DOCUMENTS_DIR="$home/Documents" TMPDIR="$home" "$@"
