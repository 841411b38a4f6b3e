#!/usr/bin/env bash
# Takes the pictures of the school calendar (month view with the day panel,
# a day of the book week, the event form) into
# docs/screenshots/ (needs a build; runs under Xvfb with GLX). A stand-in
# backend with the demo school runs on a free port; the app signs in as the
# school's owner, who keeps the events, opens the calendar branch and picks
# the Butterflies.
#
#   scripts/calendar-screenshots.sh           every picture
#   scripts/calendar-screenshots.sh form      only those whose name has "form"
source "$(dirname "$0")/screenshot-common.sh"
BUTTERFLIES=classChip_5c4f2a10-0000-4000-8000-0000000000c1
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps owner@demo.kestrin.test);until:mainShell;wait:1200"
WIDE="$SIGN_IN;click:railDestination2;until:calendarMonth;wait:1500;click:$BUTTERFLIES;wait:1000"
NARROW="$SIGN_IN;click:barDestination2;until:calendarMonth;wait:1500;click:$BUTTERFLIES;wait:1000"
# The book week runs from the month's second last day into the next month.
BOOK_WEEK="calendarDay-$(date -d "$(date +%Y-%m-01) +1 month -2 days" +%Y-%m-%d)"

# shot <name> <theme> <lang> <width> <height> <steps>
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6"; }

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    # Today with the Butterflies' register; the form of a new event.
    shot "calendar_$s" "$theme" "$lang" 1280 820 "$WIDE"
    shot "calendar_form_$s" "$theme" "$lang" 1280 820 "$WIDE;click:addEvent;until:eventFormSheet;wait:900;click:scope_class_specific;wait:400"
  done
done
for theme in light dark; do
  shot "calendar_book_week_narrow_$theme" "$theme" af 420 820 "$NARROW;click:$BOOK_WEEK;wait:900"
done
echo "pictures in $OUT"
