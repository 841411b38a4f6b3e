#!/usr/bin/env bash
# Takes the pictures of the classes branch (the overview, a class, a child's
# profile and its edit sheet) into docs/screenshots/ (needs a build; runs under
# Xvfb with GLX so that Material's shadows are drawn). A stand-in backend with
# the demo school runs on a free port; the app signs in as the headmaster (the
# teacher for the own class) by typing, then opens the screens.
#
#   scripts/classes-screenshots.sh            every picture
#   scripts/classes-screenshots.sh child      only those whose name has "child"
source "$(dirname "$0")/screenshot-common.sh"
LIAM=5c4f2a10-0000-4000-8000-0000000000d2
BUTTERFLIES=5c4f2a10-0000-4000-8000-0000000000c1
signed_in() { echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:mainShell;wait:1200"; }
HEAD=$(signed_in headmaster@demo.kestrin.test)
TEACHER=$(signed_in teacher@demo.kestrin.test)

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

LIST="$HEAD;click:railDestination1;until:classCards;wait:1200"
DETAIL="$HEAD;push:/classes/$BUTTERFLIES|true;until:classChildren;wait:1200"
CHILD="$HEAD;push:/child/$LIAM;until:childProfileFlick;wait:1500"
EDIT="$CHILD;click:editChild;until:childEditSheetContent;wait:1000"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "class_list_$s" "$theme" "$lang" 1280 820 "$LIST"
    shot "class_detail_$s" "$theme" "$lang" 1280 820 "$DETAIL"
    shot "child_profile_$s" "$theme" "$lang" 1280 820 "$CHILD"
    shot "child_edit_$s" "$theme" "$lang" 1280 820 "$EDIT"
  done
done
# Narrow; the teacher's own class; the Family tab.
for theme in light dark; do
  shot "class_own_teacher_$theme" "$theme" en 1280 820 "$TEACHER;click:railDestination1;until:classChildren;wait:1200"
  shot "class_list_narrow_$theme" "$theme" af 420 820 "$HEAD;click:barDestination1;until:classCards;wait:1200"
  shot "child_profile_narrow_$theme" "$theme" en 420 820 "$CHILD"
  shot "child_family_tab_$theme" "$theme" af 1280 820 "$CHILD;click:familyTabButton;wait:1200"
done
echo "pictures in $OUT"
