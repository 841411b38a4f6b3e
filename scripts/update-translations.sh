#!/usr/bin/env bash
# Refreshes the catalogues from the texts of the code: l10n/kestrin_af.ts
# (every text) and l10n/kestrin_en.ts (only the texts with plural forms,
# which English needs too); then give every new message its Afrikaans form
# and every new plural its English forms (a test fails while any is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/lib/qt6/bin/lupdate -locations none -no-obsolete -source-language en -target-language af \
  app kestrin_shared -ts app/l10n/kestrin_af.ts
/usr/lib/qt6/bin/lupdate -locations none -no-obsolete -pluralonly -source-language en -target-language en \
  app kestrin_shared -ts app/l10n/kestrin_en.ts
