#!/usr/bin/env bash
# Takes the pictures of the families list (with its new-family sheet), a
# family's page (with its edit-family, link-child and parent sheets) and a
# child's Family tab into docs/screenshots/ (needs a build; runs under Xvfb
# with GLX so that Material's shadows are drawn). A stand-in backend with the
# demo school runs on a free port; the app signs in as the owner (the
# headmaster for the Family tab) by typing.
#
#   scripts/families-screenshots.sh            every picture
#   scripts/families-screenshots.sh tab        only those whose name has "tab"
source "$(dirname "$0")/screenshot-common.sh"
AMAHLE=5c4f2a10-0000-4000-8000-0000000000d1
ZARA=5c4f2a10-0000-4000-8000-0000000000d3
LIAM=5c4f2a10-0000-4000-8000-0000000000d2
SIOBHAN=5c4f2a10-0000-4000-8000-0000000000e3
signed_in() { echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:mainShell;wait:1200"; }
OWNER=$(signed_in owner@demo.kestrin.test)
HEAD=$(signed_in headmaster@demo.kestrin.test)

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

LIST="$OWNER;push:/families;until:familyList;wait:1200"
TREE="$HEAD;push:/child/$AMAHLE;until:childProfileFlick;wait:1200;click:familyTabButton;wait:1500"
PAGE="$OWNER;push:/families/5c4f2a10-0000-4000-8000-0000000000f1;until:familyDetailFlick;wait:1500"
OBRIEN="$OWNER;push:/families/5c4f2a10-0000-4000-8000-0000000000f2;until:familyDetailFlick;wait:1500"
PHOTO="$HEAD;push:/child/$LIAM;until:childProfileFlick;wait:1200;click:familyTabButton;wait:2000"
NONE="$HEAD;push:/child/$ZARA;until:childProfileFlick;wait:1200;click:familyTabButton;wait:1200"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "families_list_$s" "$theme" "$lang" 1280 820 "$LIST"
    shot "family_tab_tree_$s" "$theme" "$lang" 1280 820 "$TREE"
    shot "family_page_$s" "$theme" "$lang" 1280 820 "$PAGE" familyDetailFlick
  done
  shot "families_create_$theme" "$theme" en 1280 820 "$LIST;click:addFamily;until:createFamilyContent;wait:800"
  shot "family_tab_none_$theme" "$theme" af 1280 820 "$NONE"
  shot "family_tab_link_$theme" "$theme" en 1280 820 "$NONE;click:linkToFamily;wait:1200"
  shot "families_list_narrow_$theme" "$theme" en 420 820 "$LIST"
  # The change sheets of a family's page: English in light, Afrikaans in dark.
  lang=en; [ "$theme" = dark ] && lang=af
  shot "family_edit_sheet_$theme" "$theme" "$lang" 1280 820 "$OBRIEN;click:editFamily;until:editFamilyContent;wait:800"
  shot "family_link_child_$theme" "$theme" "$lang" 1280 820 "$OBRIEN;click:childrenSectionAction;until:linkChildContent;wait:1500"
  shot "family_add_parent_$theme" "$theme" "$lang" 1280 820 "$OBRIEN;click:parentsSectionAction;until:parentSheetContent;wait:800"
  shot "family_edit_parent_$theme" "$theme" "$lang" 1280 820 "$OBRIEN;click:editParent-$SIOBHAN;until:parentSheetContent;wait:800"
  shot "family_add_parent_narrow_$theme" "$theme" "$lang" 420 820 "$OBRIEN;click:parentsSectionAction;until:parentSheetContent;wait:800"
  shot "family_tab_parent_photo_$theme" "$theme" en 1280 820 "$PHOTO"
done
echo "pictures in $OUT"
