#!/usr/bin/env bash
# Takes the pictures of the child log editor and the supply-request sheet into
# docs/screenshots/ (needs a build; Xvfb with GLX): Amahle's log of today with
# every section of the editor switched on for the Butterflies and a severe
# allergy on record, scrolled through window by window, and her supply
# requests, in both looks and both languages. The stand-in keeps the demo
# school in a file for the duration, so that the class's switches and the
# allergy can be set before the pictures.
#
#   scripts/child-log-editor-screenshots.sh          every picture
#   scripts/child-log-editor-screenshots.sh supply   only those whose name has "supply"
DB_DIR=$(mktemp -d)
export STANDIN_DB="$DB_DIR/standin.sqlite"
source "$(dirname "$0")/screenshot-common.sh"
CLEANUP_PIDS="$CLEANUP_PIDS"
trap 'kill $CLEANUP_PIDS 2>/dev/null || true; rm -rf "$DB_DIR"' EXIT
BUTTERFLIES=5c4f2a10-0000-4000-8000-0000000000c1
AMAHLE=5c4f2a10-0000-4000-8000-0000000000d1

for _ in $(seq 1 50); do [[ -s "$STANDIN_DB" ]] && break; sleep 0.2; done
sqlite3 "$STANDIN_DB" "UPDATE class_daily_log_config SET track_potty = 1, track_sunscreen = 1 WHERE class_id = '$BUTTERFLIES';
INSERT INTO child_allergies (id, child_id, allergen, severity, reaction_description, action_required, created_at)
  VALUES ('5c4f2a10-0000-4000-8000-00000000a11e', '$AMAHLE', 'Eggs', 'severe', 'Hives',
          'Antihistamine and call the parents', '2024-01-15T08:00:00+00:00');"

sign_in() { # email
  echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:mainShell;wait:800"
}
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

EDITOR="$(sign_in teacher@demo.kestrin.test);push:/daily-log/$BUTTERFLIES;until:logList;wait:1200;click:tile_$AMAHLE;until:childLogEditor;wait:1200;click:medicalTitle;wait:400"
for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "child_log_editor_$s" "$theme" "$lang" 1280 820 "$EDITOR" editorBody
    shot "supply_requests_$s" "$theme" "$lang" 1280 820 \
      "$EDITOR;click:requestSupplies;until:supplyRequestSheet;wait:1000;click:item_sunscreen;click:item_other;wait:400"
  done
done
shot "child_log_editor_narrow_light_en" light en 420 820 "$EDITOR"
