#!/usr/bin/env bash
# Takes the pictures of the daily log into docs/screenshots/ (needs a build;
# runs under Xvfb with GLX so that Material's shadows are drawn): the
# Butterflies' register of today and the view-only summary of yesterday, in
# both looks and both languages. A stand-in backend with the demo school runs
# on a free port for the duration; the app signs in as the Butterflies'
# teacher by typing, as a user would.
#
#   scripts/daily-log-screenshots.sh          every picture
#   scripts/daily-log-screenshots.sh sheet    only those whose name has "sheet"
source "$(dirname "$0")/screenshot-common.sh"
BUTTERFLIES=5c4f2a10-0000-4000-8000-0000000000c1
AMAHLE=5c4f2a10-0000-4000-8000-0000000000d1

sign_in() { # email
  echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:mainShell;wait:800"
}

# shot <name> <theme> <lang> <width> <height> <steps>
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6"; }

# The register held for earlier days is the school day before today.
case $(date +%u) in 1) BACK="click:previousDay;wait:300;click:previousDay;wait:300;click:previousDay" ;;
                    7) BACK="click:previousDay;wait:300;click:previousDay" ;;
                    *) BACK="click:previousDay" ;; esac
OPEN="$(sign_in teacher@demo.kestrin.test);push:/daily-log/$BUTTERFLIES;until:logList;wait:1200"
for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "daily_log_$s" "$theme" "$lang" 1280 820 "$OPEN"
    shot "daily_log_sheet_$s" "$theme" "$lang" 1280 820 \
      "$OPEN;$BACK;wait:1500;click:tile_$AMAHLE;until:viewOnlySheet;wait:800"
  done
done
shot "daily_log_narrow_light_en" light en 420 820 "$OPEN"
