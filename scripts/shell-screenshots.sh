#!/usr/bin/env bash
# Takes the pictures of the sign-in screens and the main shell into
# docs/screenshots/ (needs a build; runs under Xvfb with GLX so that
# Material's shadows are drawn). A stand-in backend with the demo school runs
# on a free port for the duration; the app signs in with the demo accounts as
# a user would (typing into the fields).
#
#   scripts/shell-screenshots.sh            every picture
#   scripts/shell-screenshots.sh login      only those whose name has "login"
source "$(dirname "$0")/screenshot-common.sh"
# A server that takes connections and never answers: a sign-in stays busy.
SILENT_PORT=$(free_port)
python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $SILENT_PORT)); s.listen(16)
held = []
while True:
    c, _ = s.accept(); held.append(c)
" &
SILENT_PID=$!
CLEANUP_PIDS="$CLEANUP_PIDS $SILENT_PID"

sign_in() { sign_in_steps "$1"; }

# shot <name> <theme> <lang> <width> <height> <backend port> <steps>
shot() { take_picture "$@"; }

for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "login_$s" "$theme" "$lang" 1280 820 "$PORT" "until:loginScreen;wait:800"
    shot "login_busy_$s" "$theme" "$lang" 1280 820 "$SILENT_PORT" \
      "until:loginScreen;wait:600;$(sign_in headmaster@demo.kestrin.test);wait:400"
    shot "signup_errors_$s" "$theme" "$lang" 1280 820 "$PORT" \
      "until:loginScreen;wait:600;click:signUpButton;until:createAccountButton;wait:600;click:createAccountButton;wait:300"
    # A short window scrolls the form to its last line.
    shot "signup_errors_scrolled_1280x560_$s" "$theme" "$lang" 1280 560 "$PORT" \
      "until:loginScreen;wait:600;wheel:loginScreen=-10;click:signUpButton;until:createAccountButton;wait:600;wheel:signUpScreen=-10;click:createAccountButton;wait:300;wheel:signUpScreen=-10"
    shot "waiting_$s" "$theme" "$lang" 1280 820 "$PORT" \
      "until:loginScreen;wait:600;$(sign_in waiting@demo.kestrin.test);until:waitingScreen;wait:800"
    shot "shell_$s" "$theme" "$lang" 1280 820 "$PORT" \
      "until:loginScreen;wait:600;$(sign_in headmaster@demo.kestrin.test);until:mainShell;wait:2500"
  done
done

# Short windows: the narrow rail (headmaster, every destination) and the bottom bar.
for theme in light dark; do
  shot "shell_rail_900x560_$theme" "$theme" en 900 560 "$PORT" \
    "until:loginScreen;wait:600;$(sign_in headmaster@demo.kestrin.test);until:mainShell;wait:2500"
  shot "shell_rail_900x560_profile_$theme" "$theme" af 900 560 "$PORT" \
    "until:loginScreen;wait:600;$(sign_in headmaster@demo.kestrin.test);until:mainShell;wait:1500;wheel:navigationRail=-10;click:railDestination8;wait:1500"
  shot "shell_rail_1000x560_$theme" "$theme" en 1000 560 "$PORT" \
    "until:loginScreen;wait:600;$(sign_in headmaster@demo.kestrin.test);until:mainShell;wait:2500"
  shot "shell_bar_720x560_$theme" "$theme" en 720 560 "$PORT" \
    "until:loginScreen;wait:600;$(sign_in headmaster@demo.kestrin.test);until:mainShell;wait:2500"
done
ls "$OUT"
