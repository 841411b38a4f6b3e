#!/usr/bin/env bash
# Takes the pictures of the administration's incidents register and of an
# incident's detail sheet into docs/screenshots/ (needs a build; runs under
# Xvfb with GLX). A stand-in backend with the demo school runs on a free
# port; the app signs in as the headmaster and opens the register.
#
#   scripts/incidents-register-screenshots.sh          every picture
#   scripts/incidents-register-screenshots.sh detail   only those whose name has "detail"
source "$(dirname "$0")/screenshot-common.sh"
TODAYS=5c4f2a10-0000-4000-8000-000000003101
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps headmaster@demo.kestrin.test);until:mainShell;wait:1200"
REGISTER="$SIGN_IN;push:/admin/incidents;until:incidentsList;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps>
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6"; }

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "incidents_register_$s" "$theme" "$lang" 1280 820 "$REGISTER"
    shot "incidents_register_detail_$s" "$theme" "$lang" 1280 820 "$REGISTER;click:incidentTile_$TODAYS;until:incidentDetail;wait:900"
  done
done
shot "incidents_register_narrow_light" light en 420 820 "$REGISTER"
echo "pictures in $OUT"
