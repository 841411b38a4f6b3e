#!/usr/bin/env bash
# Takes the pictures of adding a child (the form, its checks, the
# link-to-family sheet in both modes) and of the parent invite codes (the
# list, a generated code, the child picker) into docs/screenshots/ (needs a
# build; runs under Xvfb with GLX so that Material's shadows are drawn). A
# stand-in backend with the demo school runs on a free port; the app signs in
# as the headmaster by typing, then opens the screens through the router.
#
#   scripts/add-child-screenshots.sh          every picture
#   scripts/add-child-screenshots.sh invite   only those whose name has "invite"
source "$(dirname "$0")/screenshot-common.sh"
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps headmaster@demo.kestrin.test);until:mainShell;wait:1200"
BUTTERFLIES=5c4f2a10-0000-4000-8000-0000000000c1

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

# The day the date picker opens on is three years back; pick one in its month.
DAY=$(date -d "-1095 days" +%Y-%m-01)
FORM="$SIGN_IN;push:/add-child?classId=$BUTTERFLIES;until:addChildForm;wait:1200"
CHECKS="$FORM;click:saveChildAction;wait:900"
FILLED="$FORM;type:firstNameField=Lerato;type:lastNameField=Mokoena;click:dateOfBirthField;until:datePickerGrid;wait:400"
FILLED="$FILLED;click:datePickerDay-$DAY;click:datePickerOk;wait:400;call:genderField=activated|Female"
LINK="$FILLED;click:saveChildAction;until:linkFamilySheetContent;wait:1200"
LINK_NEW="$LINK;click:createModeButton;type:familyNameField=Mokoena Family;wait:600"
CODES="$SIGN_IN;push:/admin/invite-codes;until:inviteCodeList;wait:1200"
GENERATED="$CODES;click:childSelector;until:pick_5c4f2a10-0000-4000-8000-0000000000d1;wait:900;click:pick_5c4f2a10-0000-4000-8000-0000000000d1;wait:900;click:generateCodeButton;until:lastCodeText;wait:1200"
PICKER="$CODES;click:childSelector;until:pick_5c4f2a10-0000-4000-8000-0000000000d1;wait:1000"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "admin_add_child_$s" "$theme" "$lang" 1280 820 "$FORM" addChildForm
    shot "admin_add_child_checks_$s" "$theme" "$lang" 1280 820 "$CHECKS"
    shot "admin_link_family_$s" "$theme" "$lang" 1280 820 "$LINK"
    shot "admin_link_family_new_$s" "$theme" "$lang" 1280 820 "$LINK_NEW"
    shot "admin_invite_codes_$s" "$theme" "$lang" 1280 820 "$CODES"
    shot "admin_invite_codes_generated_$s" "$theme" "$lang" 1280 820 "$GENERATED"
    shot "admin_invite_codes_picker_$s" "$theme" "$lang" 1280 820 "$PICKER"
  done
done
# Narrow.
for theme in light dark; do
  shot "admin_add_child_narrow_$theme" "$theme" af 420 820 "$FORM"
  shot "admin_invite_codes_narrow_$theme" "$theme" en 420 820 "$GENERATED"
done
echo "pictures in $OUT"
