#!/usr/bin/env bash
# Takes the component gallery's pictures in light and dark, English and
# Afrikaans, wide and narrow, into docs/screenshots/ (needs a build; runs
# under Xvfb with GLX so that Material's shadows are drawn). The gallery is
# scrolled through from top to bottom: every window-full is one picture,
# gallery_<theme>_<language>_<width>_<n>.png, n counting from the top.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=docs/screenshots
mkdir -p "$OUT"
rm -f "$OUT"/gallery_*.png
for theme in light dark; do
  for lang in en af; do
    for width in 1280 760; do
      data=$(mktemp -d)
      printf '{"kestrin_theme_mode":"%s","kestrin_locale":"%s"}\n' "$theme" "$lang" > "$data/preferences.json"
      name="gallery_${theme}_${lang}_${width}.png"
      KESTRIN_DATA_DIR="$data" KESTRIN_COMPONENT_GALLERY=1 \
        xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$BUILD_DIR/bin/kestrin_screenshot" "$OUT/$name" 3000 "$width" 0 componentGalleryFlick >/dev/null 2>&1 \
        || echo "could not take $name"
      rm -rf "$data"
    done
  done
done
ls "$OUT"
