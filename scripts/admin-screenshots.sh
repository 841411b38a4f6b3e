#!/usr/bin/env bash
# Takes the pictures of the administration hub, staff management (invite
# codes, the code dialog, current staff, the edit sheet) and school settings
# (with the details sheet) manage classes (with the class form) and
# manage children into
# docs/screenshots/ (needs a build; runs under
# Xvfb with GLX so that Material's shadows are drawn). A stand-in backend with
# the demo school runs on a free port; the app signs in as the headmaster by
# typing, then opens the screens through the router.
#
#   scripts/admin-screenshots.sh          every picture
#   scripts/admin-screenshots.sh staff    only those whose name has "staff"
source "$(dirname "$0")/screenshot-common.sh"
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps headmaster@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

HUB="$SIGN_IN;push:/admin;until:adminTiles;wait:900"
STAFF="$SIGN_IN;push:/admin/staff;until:inviteCodeList;wait:1200"
CODE="$STAFF;click:inviteRole_temp_teacher;wait:300;click:generateInviteButton;until:dialogInviteCode;wait:900"
CURRENT="$STAFF;click:currentStaffTab;until:staffTile;wait:1200"
EDIT="$CURRENT;click:staffTile;until:staffEditSheet;wait:1000"
SETTINGS="$SIGN_IN;push:/admin/school-settings;until:operatingDaysCard;wait:1200"
EDIT_SCHOOL="$SETTINGS;click:editSchoolButton;until:editSchoolSheet;wait:1000"
CLASSES="$SIGN_IN;push:/admin/classes;until:classTile;wait:1200"
CLASS_FORM="$CLASSES;click:classTile;until:classFormSheet;wait:1200"
NEW_CLASS="$CLASSES;click:addClassButton;until:classFormSheet;wait:1000"
CHILDREN="$SIGN_IN;push:/admin/children;until:childAdminTile;wait:1200"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "admin_hub_$s" "$theme" "$lang" 1280 820 "$HUB"
    shot "admin_staff_codes_$s" "$theme" "$lang" 1280 820 "$STAFF"
    shot "admin_staff_code_dialog_$s" "$theme" "$lang" 1280 820 "$CODE"
    shot "admin_staff_current_$s" "$theme" "$lang" 1280 820 "$CURRENT"
    shot "admin_staff_edit_$s" "$theme" "$lang" 1280 820 "$EDIT"
    shot "admin_school_settings_$s" "$theme" "$lang" 1280 820 "$SETTINGS"
    shot "admin_school_edit_$s" "$theme" "$lang" 1280 820 "$EDIT_SCHOOL"
    shot "admin_classes_list_$s" "$theme" "$lang" 1280 820 "$CLASSES"
    shot "admin_classes_form_$s" "$theme" "$lang" 1280 820 "$CLASS_FORM"
    shot "admin_classes_new_$s" "$theme" "$lang" 1280 820 "$NEW_CLASS"
    shot "admin_children_$s" "$theme" "$lang" 1280 820 "$CHILDREN"
  done
done
# Narrow.
for theme in light dark; do
  shot "admin_hub_narrow_$theme" "$theme" en 420 820 "$HUB"
  shot "admin_staff_codes_narrow_$theme" "$theme" af 420 820 "$STAFF"
  shot "admin_school_settings_narrow_$theme" "$theme" en 420 820 "$SETTINGS"
  shot "admin_classes_narrow_$theme" "$theme" af 420 820 "$CLASSES"
  shot "admin_children_narrow_$theme" "$theme" en 420 820 "$CHILDREN"
done
echo "pictures in $OUT"
