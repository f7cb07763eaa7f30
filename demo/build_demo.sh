#!/usr/bin/env bash
# Builds the demo SQLite database DEMO.DB, its data-link file DEMO.UDL, the settings file
# gerador-relatorios.ini and the demo screen's query VENDAS.SQL in the folder given.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
DEST=${1:?program folder}
mkdir -p "$DEST"
exec /usr/bin/python3 "$HERE/build_demo.py" "$DEST" "${2:-30000}"
