#!/usr/bin/env bash
# Takes the pictures of the billing hub, the invoices, an invoice with its
# payments and the record-payment sheet, and the overdue accounts into
# docs/screenshots/ (needs a build; runs under Xvfb with GLX). A stand-in
# backend with the demo school runs on a free port; the app signs in as the
# school's owner (super_admin) by typing, then opens the screens.
#
#   scripts/billing-screenshots.sh            every picture
#   scripts/billing-screenshots.sh overdue    only those whose name has "overdue"
source "$(dirname "$0")/screenshot-common.sh"
AMAHLE_TUITION=5c4f2a10-0000-4000-8000-000000000401
NALEDI_TUITION=5c4f2a10-0000-4000-8000-000000000405
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps owner@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

HUB="$SIGN_IN;push:/billing;until:billingHubScreen;wait:1500"
INVOICES="$SIGN_IN;push:/billing/invoices;until:invoiceList;wait:1200"
AMAHLE="$INVOICES;type:invoiceSearch=Amahle;wait:600;click:invoice_$AMAHLE_TUITION;until:invoiceDetailScreen;wait:1200"
NALEDI="$INVOICES;type:invoiceSearch=Naledi;wait:600;click:invoice_$NALEDI_TUITION;until:invoiceDetailScreen;wait:1200"
SHEET="$AMAHLE;click:recordPaymentAction;until:recordPaymentSheet;wait:900"
OVERDUE="$SIGN_IN;push:/billing/overdue;until:overdueList;wait:1200"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "billing_hub_$s" "$theme" "$lang" 1280 820 "$HUB"
    shot "billing_invoices_$s" "$theme" "$lang" 1280 820 "$INVOICES"
    shot "billing_invoice_detail_$s" "$theme" "$lang" 1280 820 "$NALEDI" invoiceDetailList
    shot "billing_record_payment_$s" "$theme" "$lang" 1280 820 "$SHEET"
    shot "billing_overdue_$s" "$theme" "$lang" 1280 820 "$OVERDUE"
  done
done
# Narrow.
for theme in light dark; do
  shot "billing_hub_narrow_$theme" "$theme" en 420 820 "$HUB"
  shot "billing_invoices_narrow_$theme" "$theme" af 420 820 "$INVOICES"
  shot "billing_overdue_narrow_$theme" "$theme" en 420 820 "$OVERDUE"
done
echo "pictures in $OUT"
