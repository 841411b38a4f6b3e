#!/usr/bin/env bash
# Takes the pictures of the announcements list, the detail sheet of a past
# notice and the form of a new notice into docs/screenshots/ (needs a build;
# runs under Xvfb with GLX so that Material's shadows are drawn). A stand-in
# backend with the demo school runs on a free port; the app signs in as the
# owner by typing, then opens the notices branch on the rail.
#
#   scripts/announcements-screenshots.sh          every picture
#   scripts/announcements-screenshots.sh form     only those whose name has "form"
source "$(dirname "$0")/screenshot-common.sh"
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps owner@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

LIST="$SIGN_IN;click:railDestination4;until:announcementList;wait:1500"
# The detail sheet of a past notice: the demo's class notice with a photo is
# swiped away (cleared) first, then opened from its tile under "Past" (a
# click on an active tile lands in its swipeable row, not the tile).
ART=5c4f2a10-0000-4000-8000-000000003003
DETAIL="$LIST;drag:active_$ART=0.9,0.3,0.1,0.3;until:past_$ART;wait:800;click:past_$ART;until:detailTitle;wait:1200"
FORM="$LIST;click:newAnnouncement;until:createAnnouncementForm;wait:800;type:titleField=Closed on Friday;wait:300"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "announcements_list_$s" "$theme" "$lang" 1280 820 "$LIST"
    shot "announcements_detail_$s" "$theme" "$lang" 1280 820 "$DETAIL"
    shot "announcements_form_$s" "$theme" "$lang" 1280 820 "$FORM"
  done
done
for theme in light dark; do
  shot "announcements_list_narrow_$theme" "$theme" en 920 820 "$LIST"
done
echo "pictures in $OUT"
