#!/usr/bin/env bash
# Takes the pictures of the fee templates, the template sheet (new and
# editing), generating a month's invoices and the billing settings into
# docs/screenshots/ (needs a build; runs under Xvfb with GLX). A stand-in
# backend with the demo school runs on a free port; the app signs in as the
# school's owner (super_admin) by typing, then opens the screens.
#
#   scripts/billing-fee-structure-screenshots.sh             every picture
#   scripts/billing-fee-structure-screenshots.sh settings    only those whose name has "settings"
source "$(dirname "$0")/screenshot-common.sh"
TUITION=5c4f2a10-0000-4000-8000-000000000101
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps owner@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

TEMPLATES="$SIGN_IN;push:/billing/templates;until:templateList;wait:1200"
NEW_SHEET="$TEMPLATES;click:addTemplate;until:feeTemplateSheet;wait:900"
EDIT_SHEET="$TEMPLATES;click:template_$TUITION;until:feeTemplateSheet;wait:900"
GENERATE="$SIGN_IN;push:/billing/generate;until:generateList;wait:1200"
SETTINGS="$SIGN_IN;push:/billing/settings;until:billingSettingsList;wait:1500"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "billing_templates_$s" "$theme" "$lang" 1280 820 "$TEMPLATES"
    shot "billing_template_sheet_$s" "$theme" "$lang" 1280 900 "$NEW_SHEET"
    shot "billing_template_edit_$s" "$theme" "$lang" 1280 900 "$EDIT_SHEET"
    shot "billing_generate_$s" "$theme" "$lang" 1280 820 "$GENERATE"
    shot "billing_settings_$s" "$theme" "$lang" 1280 820 "$SETTINGS" billingSettingsList
  done
done
# Narrow.
for theme in light dark; do
  shot "billing_templates_narrow_$theme" "$theme" en 420 820 "$TEMPLATES"
  shot "billing_generate_narrow_$theme" "$theme" af 420 820 "$GENERATE"
  shot "billing_settings_narrow_$theme" "$theme" en 420 820 "$SETTINGS"
done
echo "pictures in $OUT"
