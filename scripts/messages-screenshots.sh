#!/usr/bin/env bash
# Takes the pictures of the messages list, a conversation and the new-thread
# sheet into docs/screenshots/ (needs a build; runs under Xvfb with GLX so that
# Material's shadows are drawn). A stand-in backend with the demo school runs
# on a free port; the app signs in as the headmaster by typing, then opens the
# chat branch on the rail and a conversation by a click on its tile.
#
#   scripts/messages-screenshots.sh            every picture
#   scripts/messages-screenshots.sh thread     only those whose name has "thread"
source "$(dirname "$0")/screenshot-common.sh"
NAPS=5c4f2a10-0000-4000-8000-000000004201
SIGN_IN="until:loginScreen;wait:600;$(sign_in_steps headmaster@demo.kestrin.test);until:mainShell;wait:1200"

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

LIST="$SIGN_IN;click:railDestination5;until:threadList;wait:1000"
THREAD="$LIST;click:thread_$NAPS;until:messageList;wait:1200"
NEW="$LIST;click:newThread;until:subjectField;wait:600;type:subjectField=Sun hats;wait:600"
PICKER="$NEW;click:childBox;until:childPickerList;wait:800;type:childSearch=li;wait:600"

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "messages_list_$s" "$theme" "$lang" 1280 820 "$LIST"
    shot "messages_thread_$s" "$theme" "$lang" 1280 820 "$THREAD"
    shot "messages_new_thread_$s" "$theme" "$lang" 1280 820 "$NEW"
    shot "messages_child_picker_$s" "$theme" "$lang" 1280 820 "$PICKER"
  done
done
# Narrower (the rail still shows from 900 points).
for theme in light dark; do
  shot "messages_list_narrow_$theme" "$theme" en 920 820 "$LIST"
  shot "messages_thread_narrow_$theme" "$theme" af 920 820 "$THREAD"
done
echo "pictures in $OUT"
