#!/usr/bin/env bash
# Takes the pictures of the incident report and of a child's incident history
# into docs/screenshots/ (needs a build; runs under Xvfb with GLX so that
# Material's shadows are drawn). A stand-in backend with the demo school runs
# on a free port; the app signs in as the class teacher by typing, then opens
# the screens through the router.
#
#   scripts/incidents-screenshots.sh            every picture
#   scripts/incidents-screenshots.sh history    only those whose name has "history"
source "$(dirname "$0")/screenshot-common.sh"
LIAM=5c4f2a10-0000-4000-8000-0000000000d2
ZARA=5c4f2a10-0000-4000-8000-0000000000d3
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps teacher@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

REPORT="$SIGN_IN;push:/incident/new?childId=$LIAM;until:incidentReportScreen;wait:1200"
HISTORY="$SIGN_IN;push:/child/$LIAM/incidents|Liam O'Brien;until:incidentList;wait:1200"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    # The whole form, window by window; then one with severity, body parts,
    # an involved child and the errors of an empty submission.
    shot "incident_report_$s" "$theme" "$lang" 1280 820 "$REPORT" incidentReportForm
    FILLED="$REPORT;click:severity_moderate;click:body_Knee;click:body_Head;wheel:incidentReportForm=-12;wait:800;click:addInvolved;until:childPickerList;wait:700;click:pick_$ZARA;wait:900"
    shot "incident_report_picker_$s" "$theme" "$lang" 1280 820 \
      "$REPORT;wheel:incidentReportForm=-12;click:addInvolved;until:childPickerList;wait:900"
    shot "incident_report_filled_$s" "$theme" "$lang" 1280 820 "$FILLED;wheel:incidentReportForm=-12;wait:800;click:submitReport;wait:600" incidentReportForm
    shot "incident_history_$s" "$theme" "$lang" 1280 820 "$HISTORY"
  done
done
# Narrow.
for theme in light dark; do
  shot "incident_report_narrow_$theme" "$theme" en 420 820 "$REPORT"
  shot "incident_history_narrow_$theme" "$theme" af 420 820 "$HISTORY"
done
echo "pictures in $OUT"
