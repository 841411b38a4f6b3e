#!/usr/bin/env bash
# Takes the pictures of the app's screens into build/screenshots/ on demand
# (needs a build; runs the app under Xvfb with GLX so that Material's shadows
# are drawn): every screen in light and dark, English and Afrikaans, wide and
# narrow. Each feature gets its own stand-in backend with the demo school on
# a free port; the app signs in by typing into the login screen, as a user
# would, then opens its screens through the router.
#
#   scripts/screenshots.sh               every picture of every feature
#   scripts/screenshots.sh billing       every picture of one feature (see --list)
#   scripts/screenshots.sh dark_af       only the pictures whose name holds "dark_af"
#   scripts/screenshots.sh --list        the features
#
# The few pictures the README shows are kept in docs/screenshots/; copy a
# retaken one over its namesake there when a screen changed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BIN="$BUILD_DIR/bin"
OUT=${OUT:-$BUILD_DIR/screenshots}
PASSWORD=kestrin-demo-2024

# ---- The table: feature → what takes its pictures (a function below) --------
FEATURES=(
  "shell                  shots_shell"
  "dashboard              shots_dashboard"
  "daily-log              shots_daily_log"
  "child-log-editor       shots_child_log_editor"
  "classes                shots_classes"
  "families               shots_families"
  "incidents              shots_incidents"
  "incidents-register     shots_incidents_register"
  "messages               shots_messages"
  "announcements          shots_announcements"
  "calendar               shots_calendar"
  "photos                 shots_photos"
  "admin                  shots_admin"
  "add-child              shots_add_child"
  "audit-log              shots_audit_log"
  "billing                shots_billing"
  "billing-fee-structure  shots_billing_fee_structure"
  "weekly-planner         shots_weekly_planner"
  "profile                shots_profile"
  "gallery                shots_gallery"
  "narrow-reach           shots_narrow_reach"
  "readable-texts         shots_readable_texts"
)

# ---- Shared steps --------------------------------------------------------------

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# Whether a picture called `name` is wanted (FILTER: a part of its name).
wanted() { [[ -z "$FILTER" || "$1" == *"$FILTER"* ]]; }
# Whether any picture whose name starts with `prefix` may be wanted.
wanted_family() { [[ -z "$FILTER" || "$1" == *"$FILTER"* || "$FILTER" == "$1"* ]]; }

# Starts a stand-in backend with the demo school on a free port (PORT) for the
# rest of the feature; STANDIN_DB (optional) keeps its data in that file, so
# that a feature can change the demo school before its pictures.
start_standin() {
  PORT=$(free_port)
  "$BIN/kestrin_standin_server" --port "$PORT" --demo --no-rate-limit --demo-password "$PASSWORD" ${STANDIN_DB:+--db "$STANDIN_DB"} >/dev/null &
  CLEANUP_PIDS="${CLEANUP_PIDS:-} $!"
  trap 'kill $CLEANUP_PIDS 2>/dev/null || true; rm -rf ${CLEANUP_DIRS:-}' EXIT
  sleep 1
}

# The steps of typing a demo account into the login screen.
sign_in_steps() { # email
  echo "type:emailField=$1;type:passwordField=$PASSWORD;click:signInButton"
}
# Signed in and on the main shell.
signed_in() { # email
  echo "until:loginScreen;wait:600;$(sign_in_steps "$1");until:mainShell;wait:1200"
}

# take_picture <name> <theme> <lang> <width> <height> <backend port> <steps> [flickable]
# Runs the app under Xvfb with GLX in a fresh data folder holding the theme
# and language, drives it through the steps and saves $OUT/<name>.png (or one
# picture per window-full of the flickable).
take_picture() {
  local name=$1 theme=$2 lang=$3 width=$4 height=$5 port=$6 steps=$7 flick=${8:-}
  wanted "$name" || return 0
  local data
  data=$(mktemp -d)
  printf '{"kestrin_theme_mode":"%s","kestrin_locale":"%s"}\n' "$theme" "$lang" > "$data/preferences.json"
  KESTRIN_DATA_DIR="$data" KESTRIN_BACKEND_URL="http://127.0.0.1:$port" KESTRIN_SCREENSHOT_STEPS="$steps" \
    xvfb-run -a -s "-screen 0 1920x1080x24" ${WRAP:-} "$BIN/kestrin_screenshot" "$OUT/$name.png" 1500 "$width" "$height" $flick \
    >/dev/null 2>"$data/err" || { echo "could not take $name: $(tail -n 3 "$data/err")"; }
  rm -rf "$data"
}

# shot <name> <theme> <lang> <width> <height> <steps> [flickable]: on the feature's stand-in.
shot() { take_picture "$1" "$2" "$3" "$4" "$5" "$PORT" "$6" "${7:-}"; }

# Every theme and language: each_look <callback> calls it with <theme> <lang> <suffix>.
each_look() {
  local theme lang
  for theme in light dark; do
    for lang in en af; do
      "$1" "$theme" "$lang" "${theme}_${lang}"
    done
  done
}

# Pictures that a screen's own test takes (KESTRIN_SCREENSHOT_DIR).
test_pictures() { # test program, picture prefix
  wanted_family "$2" || return 0
  KESTRIN_SCREENSHOT_DIR="$OUT" TZ=Africa/Johannesburg \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$BIN/$1" >/dev/null 2>&1 \
    || echo "$1 failed; pictures may be missing"
}

# ---- The features ----------------------------------------------------------------

# The sign-in screens and the main shell; a server that takes connections and
# never answers keeps a sign-in busy.
shots_shell() {
  start_standin
  local silent
  silent=$(free_port)
  python3 -c "
import socket
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $silent)); s.listen(16)
held = []
while True:
    c, _ = s.accept(); held.append(c)
" &
  CLEANUP_PIDS="$CLEANUP_PIDS $!"
  local head; head="until:loginScreen;wait:600;$(sign_in_steps headmaster@demo.kestrin.test)"
  look() {
    take_picture "login_$3" "$1" "$2" 1280 820 "$PORT" "until:loginScreen;wait:800"
    take_picture "login_busy_$3" "$1" "$2" 1280 820 "$silent" "$head;wait:400"
    take_picture "signup_errors_$3" "$1" "$2" 1280 820 "$PORT" \
      "until:loginScreen;wait:600;click:signUpButton;until:createAccountButton;wait:600;click:createAccountButton;wait:300"
    # A short window scrolls the form to its last line.
    take_picture "signup_errors_scrolled_1280x560_$3" "$1" "$2" 1280 560 "$PORT" \
      "until:loginScreen;wait:600;wheel:loginScreen=-10;click:signUpButton;until:createAccountButton;wait:600;wheel:signUpScreen=-10;click:createAccountButton;wait:300;wheel:signUpScreen=-10"
    take_picture "waiting_$3" "$1" "$2" 1280 820 "$PORT" \
      "until:loginScreen;wait:600;$(sign_in_steps waiting@demo.kestrin.test);until:waitingScreen;wait:800"
    take_picture "shell_$3" "$1" "$2" 1280 820 "$PORT" "$head;until:mainShell;wait:2500"
  }
  each_look look
  # Short windows: the narrow rail (every destination) and the bottom bar.
  local theme
  for theme in light dark; do
    shot "shell_rail_900x560_$theme" "$theme" en 900 560 "$head;until:mainShell;wait:2500"
    shot "shell_rail_900x560_profile_$theme" "$theme" af 900 560 \
      "$head;until:mainShell;wait:1500;wheel:navigationRail=-10;click:railDestination8;wait:1500"
    shot "shell_rail_1000x560_$theme" "$theme" en 1000 560 "$head;until:mainShell;wait:2500"
    shot "shell_bar_720x560_$theme" "$theme" en 720 560 "$head;until:mainShell;wait:2500"
    # The owner's nine destinations in the narrowest window.
    shot "shell_bar_420x820_owner_$theme" "$theme" af 420 820 \
      "until:loginScreen;wait:600;$(sign_in_steps owner@demo.kestrin.test);until:mainShell;wait:2500"
  done
}

# The home dashboard of the headmaster (an administrator, with billing) and
# of the class teacher, taken window by window.
shots_dashboard() {
  start_standin
  local who email theme lang home
  for who in admin teacher; do
    email=headmaster@demo.kestrin.test
    [[ $who == teacher ]] && email=teacher@demo.kestrin.test
    home="until:loginScreen;wait:600;$(sign_in_steps $email);until:dashboardScreen;wait:2500"
    for theme in light dark; do
      for lang in en af; do
        shot "dashboard_${who}_${theme}_${lang}" "$theme" "$lang" 1280 820 "$home" dashboardList
      done
    done
    # Narrow: the bottom bar, two quick actions across.
    shot "dashboard_${who}_narrow_light" light en 420 820 "$home" dashboardList
    shot "dashboard_${who}_narrow_dark" dark af 420 820 "$home" dashboardList
  done
}

# The Butterflies' register of today and the view-only summary of the school
# day before, as their teacher.
shots_daily_log() {
  start_standin
  local butterflies=5c4f2a10-0000-4000-8000-0000000000c1 amahle=5c4f2a10-0000-4000-8000-0000000000d1 back
  case $(date +%u) in 1) back="click:previousDay;wait:300;click:previousDay;wait:300;click:previousDay" ;;
                      7) back="click:previousDay;wait:300;click:previousDay" ;;
                      *) back="click:previousDay" ;; esac
  local open; open="$(signed_in teacher@demo.kestrin.test);push:/daily-log/$butterflies;until:logList;wait:1200"
  look() {
    shot "daily_log_$3" "$1" "$2" 1280 820 "$open"
    shot "daily_log_sheet_$3" "$1" "$2" 1280 820 "$open;$back;wait:1500;click:tile_$amahle;until:viewOnlySheet;wait:800"
  }
  each_look look
  shot "daily_log_narrow_light_en" light en 420 820 "$open"
}

# Amahle's log of today with every section of the editor switched on for the
# Butterflies and a severe allergy on record, window by window, and her
# supply requests. The stand-in keeps the demo school in a file, so that the
# class's switches and the allergy can be set first.
shots_child_log_editor() {
  local db_dir; db_dir=$(mktemp -d)
  CLEANUP_DIRS="$db_dir"
  STANDIN_DB="$db_dir/standin.sqlite" start_standin
  local butterflies=5c4f2a10-0000-4000-8000-0000000000c1 amahle=5c4f2a10-0000-4000-8000-0000000000d1
  for _ in $(seq 1 50); do [[ -s "$db_dir/standin.sqlite" ]] && break; sleep 0.2; done
  sqlite3 "$db_dir/standin.sqlite" "UPDATE class_daily_log_config SET track_potty = 1, track_sunscreen = 1 WHERE class_id = '$butterflies';
INSERT INTO child_allergies (id, child_id, allergen, severity, reaction_description, action_required, created_at)
  VALUES ('5c4f2a10-0000-4000-8000-00000000a11e', '$amahle', 'Eggs', 'severe', 'Hives',
          'Antihistamine and call the parents', '2024-01-15T08:00:00+00:00');"
  local editor
  editor="until:loginScreen;wait:600;$(sign_in_steps teacher@demo.kestrin.test);until:mainShell;wait:800"
  editor="$editor;push:/daily-log/$butterflies;until:logList;wait:1200;click:tile_$amahle;until:childLogEditor;wait:1200;click:medicalTitle;wait:400"
  look() {
    shot "child_log_editor_$3" "$1" "$2" 1280 820 "$editor" editorBody
    shot "supply_requests_$3" "$1" "$2" 1280 820 \
      "$editor;click:requestSupplies;until:supplyRequestSheet;wait:1000;click:item_sunscreen;click:item_other;wait:400"
  }
  each_look look
  shot "child_log_editor_narrow_light_en" light en 420 820 "$editor"
}

# The classes branch (the overview, a class, a child's profile and its edit
# sheet) as the headmaster; the own class as the teacher.
shots_classes() {
  start_standin
  local liam=5c4f2a10-0000-4000-8000-0000000000d2 butterflies=5c4f2a10-0000-4000-8000-0000000000c1
  local head teacher; head=$(signed_in headmaster@demo.kestrin.test); teacher=$(signed_in teacher@demo.kestrin.test)
  local list="$head;click:railDestination1;until:classCards;wait:1200"
  local detail="$head;push:/classes/$butterflies|true;until:classChildren;wait:1200"
  local child="$head;push:/child/$liam;until:childProfileFlick;wait:1500"
  local edit="$child;click:editChild;until:childEditSheetContent;wait:1000"
  look() {
    shot "class_list_$3" "$1" "$2" 1280 820 "$list"
    shot "class_detail_$3" "$1" "$2" 1280 820 "$detail"
    shot "child_profile_$3" "$1" "$2" 1280 820 "$child"
    shot "child_edit_$3" "$1" "$2" 1280 820 "$edit"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "class_own_teacher_$theme" "$theme" en 1280 820 "$teacher;click:railDestination1;until:classChildren;wait:1200"
    shot "class_list_narrow_$theme" "$theme" af 420 820 "$head;click:barDestination1;until:classCards;wait:1200"
    shot "child_profile_narrow_$theme" "$theme" en 420 820 "$child"
    shot "child_family_tab_$theme" "$theme" af 1280 820 "$child;click:familyTabButton;wait:1200"
  done
}

# The families list (with its new-family sheet), a family's page (with its
# sheets) and a child's Family tab; the owner keeps the families.
shots_families() {
  start_standin
  local amahle=5c4f2a10-0000-4000-8000-0000000000d1 zara=5c4f2a10-0000-4000-8000-0000000000d3
  local liam=5c4f2a10-0000-4000-8000-0000000000d2 siobhan=5c4f2a10-0000-4000-8000-0000000000e3
  local owner head; owner=$(signed_in owner@demo.kestrin.test); head=$(signed_in headmaster@demo.kestrin.test)
  local list="$owner;push:/families;until:familyList;wait:1200"
  local tree="$head;push:/child/$amahle;until:childProfileFlick;wait:1200;click:familyTabButton;wait:1500"
  local page="$owner;push:/families/5c4f2a10-0000-4000-8000-0000000000f1;until:familyDetailFlick;wait:1500"
  local obrien="$owner;push:/families/5c4f2a10-0000-4000-8000-0000000000f2;until:familyDetailFlick;wait:1500"
  local photo="$head;push:/child/$liam;until:childProfileFlick;wait:1200;click:familyTabButton;wait:2000"
  local none="$head;push:/child/$zara;until:childProfileFlick;wait:1200;click:familyTabButton;wait:1200"
  look() {
    shot "families_list_$3" "$1" "$2" 1280 820 "$list"
    shot "family_tab_tree_$3" "$1" "$2" 1280 820 "$tree"
    shot "family_page_$3" "$1" "$2" 1280 820 "$page" familyDetailFlick
  }
  each_look look
  local theme lang
  for theme in light dark; do
    shot "families_create_$theme" "$theme" en 1280 820 "$list;click:addFamily;until:createFamilyContent;wait:800"
    shot "family_tab_none_$theme" "$theme" af 1280 820 "$none"
    shot "family_tab_link_$theme" "$theme" en 1280 820 "$none;click:linkToFamily;wait:1200"
    shot "families_list_narrow_$theme" "$theme" en 420 820 "$list"
    # The change sheets of a family's page: English in light, Afrikaans in dark.
    lang=en; [ "$theme" = dark ] && lang=af
    shot "family_edit_sheet_$theme" "$theme" "$lang" 1280 820 "$obrien;click:editFamily;until:editFamilyContent;wait:800"
    shot "family_link_child_$theme" "$theme" "$lang" 1280 820 "$obrien;click:childrenSectionAction;until:linkChildContent;wait:1500"
    shot "family_add_parent_$theme" "$theme" "$lang" 1280 820 "$obrien;click:parentsSectionAction;until:parentSheetContent;wait:800"
    shot "family_edit_parent_$theme" "$theme" "$lang" 1280 820 "$obrien;click:editParent-$siobhan;until:parentSheetContent;wait:800"
    shot "family_add_parent_narrow_$theme" "$theme" "$lang" 420 820 "$obrien;click:parentsSectionAction;until:parentSheetContent;wait:800"
    shot "family_tab_parent_photo_$theme" "$theme" en 1280 820 "$photo"
  done
}

# The incident report (the whole form, then filled with its errors) and a
# child's incident history, as the class teacher.
shots_incidents() {
  start_standin
  local liam=5c4f2a10-0000-4000-8000-0000000000d2 zara=5c4f2a10-0000-4000-8000-0000000000d3
  local signin; signin=$(signed_in teacher@demo.kestrin.test)
  local report="$signin;push:/incident/new?childId=$liam;until:incidentReportScreen;wait:1200"
  local history="$signin;push:/child/$liam/incidents|Liam O'Brien;until:incidentList;wait:1200"
  local filled="$report;click:severity_moderate;click:body_Knee;click:body_Head;wheel:incidentReportForm=-12;wait:800;click:addInvolved;until:childPickerList;wait:700;click:pick_$zara;wait:900"
  look() {
    shot "incident_report_$3" "$1" "$2" 1280 820 "$report" incidentReportForm
    shot "incident_report_picker_$3" "$1" "$2" 1280 820 \
      "$report;wheel:incidentReportForm=-12;click:addInvolved;until:childPickerList;wait:900"
    shot "incident_report_filled_$3" "$1" "$2" 1280 820 \
      "$filled;wheel:incidentReportForm=-12;wait:800;click:submitReport;wait:600" incidentReportForm
    shot "incident_history_$3" "$1" "$2" 1280 820 "$history"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "incident_report_narrow_$theme" "$theme" en 420 820 "$report"
    shot "incident_history_narrow_$theme" "$theme" af 420 820 "$history"
  done
}

# The administration's incidents register and an incident's detail sheet.
shots_incidents_register() {
  start_standin
  local todays=5c4f2a10-0000-4000-8000-000000003101
  local register; register="$(signed_in headmaster@demo.kestrin.test);push:/admin/incidents;until:incidentsList;wait:1200"
  look() {
    shot "incidents_register_$3" "$1" "$2" 1280 820 "$register"
    shot "incidents_register_detail_$3" "$1" "$2" 1280 820 "$register;click:incidentTile_$todays;until:incidentDetail;wait:900"
  }
  each_look look
  shot "incidents_register_narrow_light" light en 420 820 "$register"
}

# The messages list, a conversation and the new-thread sheet, as the headmaster.
shots_messages() {
  start_standin
  local naps=5c4f2a10-0000-4000-8000-000000004201
  local list; list="$(signed_in headmaster@demo.kestrin.test);click:railDestination5;until:threadList;wait:1000"
  local thread="$list;click:thread_$naps;until:messageList;wait:1200"
  local new="$list;click:newThread;until:subjectField;wait:600;type:subjectField=Sun hats;wait:600"
  local picker="$new;click:childBox;until:childPickerList;wait:800;type:childSearch=li;wait:600"
  look() {
    shot "messages_list_$3" "$1" "$2" 1280 820 "$list"
    shot "messages_thread_$3" "$1" "$2" 1280 820 "$thread"
    shot "messages_new_thread_$3" "$1" "$2" 1280 820 "$new"
    shot "messages_child_picker_$3" "$1" "$2" 1280 820 "$picker"
  }
  each_look look
  # Narrower (the rail still shows from 900 points).
  local theme
  for theme in light dark; do
    shot "messages_list_narrow_$theme" "$theme" en 920 820 "$list"
    shot "messages_thread_narrow_$theme" "$theme" af 920 820 "$thread"
  done
}

# The notices list, the detail sheet of a past notice and the form of a new
# one, as the owner. The demo's class notice with a photo is swiped away
# (cleared) first, then opened from its tile under "Past".
shots_announcements() {
  start_standin
  local art=5c4f2a10-0000-4000-8000-000000003003
  local list; list="$(signed_in owner@demo.kestrin.test);click:railDestination4;until:announcementList;wait:1500"
  local detail="$list;drag:active_$art=0.9,0.3,0.1,0.3;until:past_$art;wait:800;click:past_$art;until:detailTitle;wait:1200"
  local form="$list;click:newAnnouncement;until:createAnnouncementForm;wait:800;type:titleField=Closed on Friday;wait:300"
  look() {
    shot "announcements_list_$3" "$1" "$2" 1280 820 "$list"
    shot "announcements_detail_$3" "$1" "$2" 1280 820 "$detail"
    shot "announcements_form_$3" "$1" "$2" 1280 820 "$form"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "announcements_list_narrow_$theme" "$theme" en 920 820 "$list"
  done
}

# The school calendar (the month with the day panel, the event form, a day of
# the book week), as the owner with the Butterflies picked.
shots_calendar() {
  start_standin
  local butterflies=classChip_5c4f2a10-0000-4000-8000-0000000000c1 owner
  owner=$(signed_in owner@demo.kestrin.test)
  local wide="$owner;click:railDestination2;until:calendarMonth;wait:1500;click:$butterflies;wait:1000"
  local narrow="$owner;click:barDestination2;until:calendarMonth;wait:1500;click:$butterflies;wait:1000"
  # The book week runs from the month's second last day into the next month.
  local book_week; book_week="calendarDay-$(date -d "$(date +%Y-%m-01) +1 month -2 days" +%Y-%m-%d)"
  look() {
    shot "calendar_$3" "$1" "$2" 1280 820 "$wide"
    shot "calendar_form_$3" "$1" "$2" 1280 820 "$wide;click:addEvent;until:eventFormSheet;wait:900;click:scope_class_specific;wait:400"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "calendar_book_week_narrow_$theme" "$theme" af 420 820 "$narrow;click:$book_week;wait:900"
    # The smallest window the app allows: the month and the day panel scroll as one.
    shot "calendar_smallest_$theme" "$theme" en 720 560 "$narrow"
  done
}

# The photo gallery (with a photo opened large) as the headmaster; the upload
# screen with its tag sheet and the box editor as the class teacher, sharing
# two of the demo school's own pictures.
shots_photos() {
  start_standin
  local thabo=5c4f2a10-0000-4000-8000-000000007d09 mia=5c4f2a10-0000-4000-8000-000000007d07
  local liam=5c4f2a10-0000-4000-8000-0000000000d2 sandpit=5c4f2a10-0000-4000-8000-0000000006a2
  local pics; pics=$(mktemp -d)
  CLEANUP_DIRS="${CLEANUP_DIRS:-} $pics"
  python3 - "$pics" <<'PY'
import base64, re, sys
seed = open('standin/seed/060_photos.sql').read()
for name in ('story', 'garden'):
    data = re.search(r"'photos/[^/']+/%s\.png', 'image/png', '([^']+)'" % name, seed).group(1)
    open('%s/%s.png' % (sys.argv[1], name), 'wb').write(base64.b64decode(data))
PY
  local gallery; gallery="$(signed_in headmaster@demo.kestrin.test);push:/photos/gallery;until:galleryList;wait:2500"
  local detail="$gallery;click:galleryTile_$sandpit;until:photoDetailImage;wait:1500"
  local upload; upload="$(signed_in teacher@demo.kestrin.test);push:/photos/upload;until:photoUploadScreen;wait:800"
  upload="$upload;call:photoUploadScreen=prepareFiles|$pics/story.png,$pics/garden.png;until:photoStrip;wait:1200"
  local tagging="$upload;click:tagChildrenButton;until:tagSheetList;wait:700;click:tagRow_$thabo;click:tagRow_$mia;click:tagRow_$liam;wait:600"
  local tagged="$tagging;click:tagSheetDone;wait:900"
  local editor="$tagged;click:uploadButton;until:editorImageArea;wait:1200;drag:editorImageArea=0.16,0.33,0.34,0.62;drag:editorImageArea=0.41,0.35,0.59,0.64;wait:700"
  # The photo chooser opens in the pictures folder of a home of its own: a
  # folder, two pictures chosen with Ctrl.
  local home; home=$(mktemp -d)
  CLEANUP_DIRS="${CLEANUP_DIRS:-} $home"
  mkdir -p "$home/Pictures/Outings"
  for name in story garden; do cp "$pics/$name.png" "$home/Pictures/$name.png"; done
  cp "$pics/story.png" "$home/Pictures/Painting day.png"
  local chooser; chooser="$(signed_in teacher@demo.kestrin.test);push:/photos/upload;until:photoUploadScreen;wait:800"
  chooser="$chooser;click:emptyPhotoArea;until:fileDialogDelegate_3;wait:900;click:fileDialogDelegate_1;click:fileDialogDelegate_3=ctrl;wait:900"
  look() {
    shot "photo_gallery_$3" "$1" "$2" 1280 820 "$gallery"
    shot "photo_gallery_detail_$3" "$1" "$2" 1280 820 "$detail"
    shot "photo_upload_tagged_$3" "$1" "$2" 1280 820 "$tagged"
    shot "photo_upload_tag_sheet_$3" "$1" "$2" 1280 820 "$tagging"
    shot "photo_box_editor_$3" "$1" "$2" 1280 820 "$editor"
    WRAP="env HOME=$home" shot "photo_chooser_$3" "$1" "$2" 1280 820 "$chooser"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "photo_gallery_narrow_$theme" "$theme" en 420 820 "$gallery"
    shot "photo_upload_narrow_$theme" "$theme" af 420 820 "$tagged" photoUploadForm
    shot "photo_box_editor_narrow_$theme" "$theme" en 420 820 "$editor"
    WRAP="env HOME=$home" shot "photo_chooser_narrow_$theme" "$theme" af 420 820 "$chooser"
  done
}

# The administration hub, staff management (invite codes, the code dialog,
# current staff, the edit sheet), school settings (with the details sheet),
# manage classes (with the class form) and manage children, as the headmaster.
shots_admin() {
  start_standin
  local signin; signin=$(signed_in headmaster@demo.kestrin.test)
  local hub="$signin;push:/admin;until:adminTiles;wait:900"
  local staff="$signin;push:/admin/staff;until:inviteCodeList;wait:1200"
  local code="$staff;click:inviteRole_temp_teacher;wait:300;click:generateInviteButton;until:dialogInviteCode;wait:900"
  local current="$staff;click:currentStaffTab;until:staffTile;wait:1200"
  local edit="$current;click:staffTile;until:staffEditSheet;wait:1000"
  local settings="$signin;push:/admin/school-settings;until:operatingDaysCard;wait:1200"
  local edit_school="$settings;click:editSchoolButton;until:editSchoolSheet;wait:1000"
  local classes="$signin;push:/admin/classes;until:classTile;wait:1200"
  local class_form="$classes;click:classTile;until:classFormSheet;wait:1200"
  local new_class="$classes;click:addClassButton;until:classFormSheet;wait:1000"
  local children="$signin;push:/admin/children;until:childAdminTile;wait:1200"
  look() {
    shot "admin_hub_$3" "$1" "$2" 1280 820 "$hub"
    shot "admin_staff_codes_$3" "$1" "$2" 1280 820 "$staff"
    shot "admin_staff_code_dialog_$3" "$1" "$2" 1280 820 "$code"
    shot "admin_staff_current_$3" "$1" "$2" 1280 820 "$current"
    shot "admin_staff_edit_$3" "$1" "$2" 1280 820 "$edit"
    shot "admin_school_settings_$3" "$1" "$2" 1280 820 "$settings"
    shot "admin_school_edit_$3" "$1" "$2" 1280 820 "$edit_school"
    shot "admin_classes_list_$3" "$1" "$2" 1280 820 "$classes"
    shot "admin_classes_form_$3" "$1" "$2" 1280 820 "$class_form"
    shot "admin_classes_new_$3" "$1" "$2" 1280 820 "$new_class"
    shot "admin_children_$3" "$1" "$2" 1280 820 "$children"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "admin_hub_narrow_$theme" "$theme" en 420 820 "$hub"
    shot "admin_staff_codes_narrow_$theme" "$theme" af 420 820 "$staff"
    shot "admin_school_settings_narrow_$theme" "$theme" en 420 820 "$settings"
    shot "admin_classes_narrow_$theme" "$theme" af 420 820 "$classes"
    shot "admin_children_narrow_$theme" "$theme" en 420 820 "$children"
  done
  # A school without classes yet, in the smallest window.
  test_pictures tst_admin_actions admin_classes_empty
}

# Adding a child (the form, its checks, the link-to-family sheet in both
# modes) and the parent invite codes (the list, a generated code, the child
# picker), as the headmaster.
shots_add_child() {
  start_standin
  local butterflies=5c4f2a10-0000-4000-8000-0000000000c1 amahle=5c4f2a10-0000-4000-8000-0000000000d1
  local signin; signin=$(signed_in headmaster@demo.kestrin.test)
  # The day the date picker opens on is three years back; pick one in its month.
  local day; day=$(date -d "-1095 days" +%Y-%m-01)
  local form="$signin;push:/add-child?classId=$butterflies;until:addChildForm;wait:1200"
  local checks="$form;click:saveChildAction;wait:900"
  local filled="$form;type:firstNameField=Lerato;type:lastNameField=Mokoena;click:dateOfBirthField;until:datePickerGrid;wait:400"
  filled="$filled;click:datePickerDay-$day;click:datePickerOk;wait:400;call:genderField=activated|Female"
  local link="$filled;click:saveChildAction;until:linkFamilySheetContent;wait:1200"
  local link_new="$link;click:createModeButton;type:familyNameField=Mokoena Family;wait:600"
  local codes="$signin;push:/admin/invite-codes;until:inviteCodeList;wait:1200"
  local generated="$codes;click:childSelector;until:pick_$amahle;wait:900;click:pick_$amahle;wait:900;click:generateCodeButton;until:lastCodeText;wait:1200"
  local picker="$codes;click:childSelector;until:pick_$amahle;wait:1000"
  look() {
    shot "admin_add_child_$3" "$1" "$2" 1280 820 "$form" addChildForm
    shot "admin_add_child_checks_$3" "$1" "$2" 1280 820 "$checks"
    shot "admin_link_family_$3" "$1" "$2" 1280 820 "$link"
    shot "admin_link_family_new_$3" "$1" "$2" 1280 820 "$link_new"
    shot "admin_invite_codes_$3" "$1" "$2" 1280 820 "$codes"
    shot "admin_invite_codes_generated_$3" "$1" "$2" 1280 820 "$generated"
    shot "admin_invite_codes_picker_$3" "$1" "$2" 1280 820 "$picker"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "admin_add_child_narrow_$theme" "$theme" af 420 820 "$form"
    shot "admin_invite_codes_narrow_$theme" "$theme" en 420 820 "$generated"
  done
}

# The audit log and its detail sheet (the seeded edit of a child, an update,
# and the filed incident, an insert), as the headmaster.
shots_audit_log() {
  start_standin
  local log; log="$(signed_in headmaster@demo.kestrin.test);push:/admin/audit;until:auditList;wait:1200"
  local update_sheet="$log;click:auditTile_5c4f2a10-0000-4000-8000-000000009a02;until:auditDetail;wait:900"
  local insert_sheet="$log;click:auditTile_5c4f2a10-0000-4000-8000-000000009a01;until:auditDetail;wait:900"
  look() {
    shot "audit_log_$3" "$1" "$2" 1280 820 "$log"
    shot "audit_sheet_update_$3" "$1" "$2" 1280 820 "$update_sheet"
    shot "audit_sheet_insert_$3" "$1" "$2" 1280 820 "$insert_sheet"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "audit_log_narrow_$theme" "$theme" en 420 820 "$log"
    shot "audit_sheet_narrow_$theme" "$theme" af 420 820 "$update_sheet"
  done
}

# The billing hub, the invoices, an invoice with its payments and the
# record-payment sheet, and the overdue accounts, as the owner.
shots_billing() {
  start_standin
  local amahle_tuition=5c4f2a10-0000-4000-8000-000000000401 naledi_tuition=5c4f2a10-0000-4000-8000-000000000405
  local signin; signin=$(signed_in owner@demo.kestrin.test)
  local hub="$signin;push:/billing;until:billingHubScreen;wait:1500"
  local invoices="$signin;push:/billing/invoices;until:invoiceList;wait:1200"
  local amahle="$invoices;type:invoiceSearch=Amahle;wait:600;click:invoice_$amahle_tuition;until:invoiceDetailScreen;wait:1200"
  local naledi="$invoices;type:invoiceSearch=Naledi;wait:600;click:invoice_$naledi_tuition;until:invoiceDetailScreen;wait:1200"
  local sheet="$amahle;click:recordPaymentAction;until:recordPaymentSheet;wait:900"
  local overdue="$signin;push:/billing/overdue;until:overdueList;wait:1200"
  look() {
    shot "billing_hub_$3" "$1" "$2" 1280 820 "$hub"
    shot "billing_invoices_$3" "$1" "$2" 1280 820 "$invoices"
    shot "billing_invoice_detail_$3" "$1" "$2" 1280 820 "$naledi" invoiceDetailList
    shot "billing_record_payment_$3" "$1" "$2" 1280 820 "$sheet"
    shot "billing_overdue_$3" "$1" "$2" 1280 820 "$overdue"
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "billing_hub_narrow_$theme" "$theme" en 420 820 "$hub"
    shot "billing_invoices_narrow_$theme" "$theme" af 420 820 "$invoices"
    shot "billing_invoices_pending_$theme" "$theme" en 1280 820 "$invoices;click:pill_pending;wait:900"
    shot "billing_overdue_narrow_$theme" "$theme" en 420 820 "$overdue"
  done
}

# The fee templates, the template sheet (new and editing), generating a
# month's invoices and the billing settings, as the owner.
shots_billing_fee_structure() {
  start_standin
  local tuition=5c4f2a10-0000-4000-8000-000000000101
  local signin; signin=$(signed_in owner@demo.kestrin.test)
  local templates="$signin;push:/billing/templates;until:templateList;wait:1200"
  local new_sheet="$templates;click:addTemplate;until:feeTemplateSheet;wait:900"
  local edit_sheet="$templates;click:template_$tuition;until:feeTemplateSheet;wait:900"
  local generate="$signin;push:/billing/generate;until:generateList;wait:1200"
  local settings="$signin;push:/billing/settings;until:billingSettingsList;wait:1500"
  look() {
    shot "billing_templates_$3" "$1" "$2" 1280 820 "$templates"
    shot "billing_template_sheet_$3" "$1" "$2" 1280 900 "$new_sheet"
    shot "billing_template_edit_$3" "$1" "$2" 1280 900 "$edit_sheet"
    shot "billing_generate_$3" "$1" "$2" 1280 820 "$generate"
    shot "billing_settings_$3" "$1" "$2" 1280 820 "$settings" billingSettingsList
  }
  each_look look
  local theme
  for theme in light dark; do
    shot "billing_templates_narrow_$theme" "$theme" en 420 820 "$templates"
    shot "billing_generate_narrow_$theme" "$theme" af 420 820 "$generate"
    shot "billing_settings_narrow_$theme" "$theme" en 420 820 "$settings"
  done
}

# This week's demo plan and next week being planned with its child of the
# week: the screen's own test takes them.
shots_weekly_planner() { test_pictures tst_weekly_content_screen weekly_planner_; }

# The profile's top, its appearance cards and the change-password sheet: the
# screen's own test takes them.
shots_profile() { test_pictures tst_profile_screen profile_; }
# A snack bar over an open sheet, the audit log's scroll bar, the photo
# tagging's chips: in the smallest window (light and English, dark and
# Afrikaans) and a wide one.
shots_narrow_reach() { test_pictures tst_narrow_window_reach narrow_reach_; }
# The sign-up failure banner, a new staff invite code and the sunscreen
# switch, light and dark.
shots_readable_texts() { test_pictures tst_readable_texts readable_; }

# The component gallery, scrolled through from top to bottom: every
# window-full is one picture, gallery_<theme>_<language>_<width>_<n>.png.
shots_gallery() {
  local theme lang width data name
  for theme in light dark; do
    for lang in en af; do
      for width in 1280 760; do
        name="gallery_${theme}_${lang}_${width}"
        wanted "$name" || continue
        data=$(mktemp -d)
        printf '{"kestrin_theme_mode":"%s","kestrin_locale":"%s"}\n' "$theme" "$lang" > "$data/preferences.json"
        KESTRIN_DATA_DIR="$data" KESTRIN_COMPONENT_GALLERY=1 \
          xvfb-run -a -s "-screen 0 1920x1080x24" \
          "$BIN/kestrin_screenshot" "$OUT/$name.png" 3000 "$width" 0 componentGalleryFlick >/dev/null 2>&1 \
          || echo "could not take $name"
        rm -rf "$data"
      done
    done
  done
}

# ---- Which features, which pictures ------------------------------------------------

if [[ "${1:-}" == --list ]]; then
  for row in "${FEATURES[@]}"; do read -r feature _ <<<"$row"; echo "$feature"; done
  exit 0
fi

FILTER=${1:-}
selected=()
for row in "${FEATURES[@]}"; do
  read -r feature run <<<"$row"
  # A feature's name takes all its pictures; anything else is a part of a picture's name.
  if [[ "$FILTER" == "$feature" ]]; then selected=("$run"); FILTER=""; break; fi
  selected+=("$run")
done

for program in kestrin_screenshot kestrin_standin_server; do
  [[ -x "$BIN/$program" ]] || { echo "$BIN/$program is missing: build first (scripts/test.sh or cmake --build $BUILD_DIR)"; exit 1; }
done
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
for run in "${selected[@]}"; do
  # Each feature in a shell of its own: its stand-in and files go with it;
  # one that fails leaves the others to run.
  ( "$run" ) || echo "$run stopped early; its pictures may be missing"
done
echo "pictures in $OUT"
