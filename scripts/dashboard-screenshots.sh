#!/usr/bin/env bash
# Takes the pictures of the home dashboard into docs/screenshots/ (needs a
# build; runs under Xvfb with GLX so that Material's shadows are drawn). A
# stand-in backend with the demo school runs on a free port; the app signs in
# as the headmaster (an administrator, with billing) or the class teacher by
# typing and lands on the dashboard, whose page is taken window by window.
#
#   scripts/dashboard-screenshots.sh            every picture
#   scripts/dashboard-screenshots.sh teacher    only those whose name has "teacher"
source "$(dirname "$0")/screenshot-common.sh"

signed_in() { # email
  echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:dashboardScreen;wait:2500"
}

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

for who in admin teacher; do
  email=headmaster@demo.kestrin.test
  [[ $who == teacher ]] && email=teacher@demo.kestrin.test
  for theme in light dark; do
    for lang in en af; do
      shot "dashboard_${who}_${theme}_${lang}" "$theme" "$lang" 1280 820 "$(signed_in $email)" dashboardList
    done
  done
  # Narrow: the bottom bar, two quick actions across.
  shot "dashboard_${who}_narrow_light" light en 420 820 "$(signed_in $email)" dashboardList
  shot "dashboard_${who}_narrow_dark" dark af 420 820 "$(signed_in $email)" dashboardList
done
echo "pictures in $OUT"
