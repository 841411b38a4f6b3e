#!/usr/bin/env bash
# Refreshes l10n/kestrin_af.ts from the texts of the code; then give every new
# message its Afrikaans form (a test fails while any is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/lib/qt6/bin/lupdate -locations none -no-obsolete -source-language en -target-language af \
  app kestrin_shared -ts app/l10n/kestrin_af.ts
