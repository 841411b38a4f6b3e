#!/usr/bin/env bash
# Takes the pictures of the photo gallery (with a photo opened large), of the
# upload screen with its tag sheet and of the box editor into
# docs/screenshots/ (needs a build; runs under Xvfb with GLX). A stand-in
# backend with the demo school runs on a free port; the headmaster looks at
# the gallery, the class teacher shares two of the demo school's pictures.
#
#   scripts/photos-screenshots.sh            every picture
#   scripts/photos-screenshots.sh editor     only those whose name has "editor"
source "$(dirname "$0")/screenshot-common.sh"
THABO=5c4f2a10-0000-4000-8000-000000007d09
MIA=5c4f2a10-0000-4000-8000-000000007d07
LIAM=5c4f2a10-0000-4000-8000-0000000000d2
SANDPIT=5c4f2a10-0000-4000-8000-0000000006a2

# Two pictures to share: the demo school's own, out of its seed.
PICS=$(mktemp -d)
CLEANUP_PIDS="$CLEANUP_PIDS"
trap 'kill $CLEANUP_PIDS 2>/dev/null || true; rm -rf "$PICS"' EXIT
python3 - "$PICS" <<'PY'
import base64, re, sys
seed = open('standin/seed/060_photos.sql').read()
for name in ('story', 'garden'):
    data = re.search(r"'photos/demo/%s\.png', 'image/png', '([^']+)'" % name, seed).group(1)
    open('%s/%s.png' % (sys.argv[1], name), 'wb').write(base64.b64decode(data))
PY

shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

signed_in() { echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:mainShell;wait:1200"; }
GALLERY="$(signed_in headmaster@demo.kestrin.test);push:/photos/gallery;until:galleryList;wait:2500"
DETAIL="$GALLERY;click:galleryTile_$SANDPIT;until:photoDetailImage;wait:1500"
UPLOAD="$(signed_in teacher@demo.kestrin.test);push:/photos/upload;until:photoUploadScreen;wait:800;call:photoUploadScreen=prepareFiles|$PICS/story.png,$PICS/garden.png;until:photoStrip;wait:1200"
TAGGING="$UPLOAD;click:tagChildrenButton;until:tagSheetList;wait:700;click:tagRow_$THABO;click:tagRow_$MIA;click:tagRow_$LIAM;wait:600"
TAGGED="$TAGGING;click:tagSheetDone;wait:900"
EDITOR="$TAGGED;click:uploadButton;until:editorImageArea;wait:1200;drag:editorImageArea=0.16,0.33,0.34,0.62;drag:editorImageArea=0.41,0.35,0.59,0.64;wait:700"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "photo_gallery_$s" "$theme" "$lang" 1280 820 "$GALLERY"
    shot "photo_gallery_detail_$s" "$theme" "$lang" 1280 820 "$DETAIL"
    shot "photo_upload_tagged_$s" "$theme" "$lang" 1280 820 "$TAGGED"
    shot "photo_upload_tag_sheet_$s" "$theme" "$lang" 1280 820 "$TAGGING"
    shot "photo_box_editor_$s" "$theme" "$lang" 1280 820 "$EDITOR"
  done
done
# Narrow.
for theme in light dark; do
  shot "photo_gallery_narrow_$theme" "$theme" en 420 820 "$GALLERY"
  shot "photo_upload_narrow_$theme" "$theme" af 420 820 "$TAGGED" photoUploadForm
  shot "photo_box_editor_narrow_$theme" "$theme" en 420 820 "$EDITOR"
done
echo "pictures in $OUT"
