#!/usr/bin/env bash
# Takes the pictures of the audit log and its detail sheet into
# docs/screenshots/ (needs a build; runs under Xvfb with GLX so that
# Material's shadows are drawn). A stand-in backend with the demo school runs
# on a free port; the app signs in as the headmaster by typing, then opens
# the log through the router.
#
#   scripts/audit-log-screenshots.sh            every picture
#   scripts/audit-log-screenshots.sh sheet      only those whose name has "sheet"
source "$(dirname "$0")/screenshot-common.sh"
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps headmaster@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

LOG="$SIGN_IN;push:/admin/audit;until:auditList;wait:1200"
# The seeded edit of a child (an update) and the filed incident (an insert).
UPDATE_SHEET="$LOG;click:auditTile_5c4f2a10-0000-4000-8000-000000009a02;until:auditDetail;wait:900"
INSERT_SHEET="$LOG;click:auditTile_5c4f2a10-0000-4000-8000-000000009a01;until:auditDetail;wait:900"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "audit_log_$s" "$theme" "$lang" 1280 820 "$LOG"
    shot "audit_sheet_update_$s" "$theme" "$lang" 1280 820 "$UPDATE_SHEET"
    shot "audit_sheet_insert_$s" "$theme" "$lang" 1280 820 "$INSERT_SHEET"
  done
done
# Narrow.
for theme in light dark; do
  shot "audit_log_narrow_$theme" "$theme" en 420 820 "$LOG"
  shot "audit_sheet_narrow_$theme" "$theme" af 420 820 "$UPDATE_SHEET"
done
echo "pictures in $OUT"
