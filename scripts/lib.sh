# Sourced by the scripts (source scripts/lib.sh): what several of them do
# alike with Wine, Xvfb and the dialog's window.

clockr_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# --- Wine -------------------------------------------------------------------

# wine_work NAME: sets work to a new folder (clockr-NAME.XXXXXX in TMPDIR)
# holding the Wine prefix WINEPREFIX, made by its first use. At exit the
# prefix's server is stopped, then the folder goes.
wine_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/clockr-$1.XXXXXX")
    export WINEPREFIX=$work/wine
    trap 'stop_wine; rm -rf "$work"' EXIT
}

# start_wine: one Wine server for all that follows in WINEPREFIX instead of
# one per program; the first start creates the prefix, which takes a while.
start_wine() {
    mkdir -p "$WINEPREFIX"
    WINEDEBUG=-all timeout 60 wineserver -p >/dev/null 2>&1
    "$clockr_scripts/wine-run" wineboot --init >/dev/null 2>&1
}

# stop_wine: ends WINEPREFIX's server and every program still running in it.
stop_wine() {
    WINEDEBUG=-all timeout 30 wineserver -k >/dev/null 2>&1 || true
}

# --- A virtual display and the dialog's window --------------------------------

# on_xvfb SECONDS COMMAND...: COMMAND on a virtual display of its own, ended
# after SECONDS. CLOCKR_ON_DISPLAY=1 tells a script that runs itself again
# there that it is on that display.
on_xvfb() {
    CLOCKR_ON_DISPLAY=1 timeout "$1" xvfb-run -a -s "-screen 0 1024x768x24" "${@:2}"
}

# shown_windows: the ids of the dialog's windows that show, by their title.
# Fails when none does, with status 2 when it could not tell: xdotool ends its
# search with BadWindow when a window goes while it looks, and Wine's come
# and go.
# The dialog's caption, as the program has it.
dialog_caption() {
    sed -n 's/^#define CLOCKR_CAPTION "\(.*\)"$/\1/p' "$clockr_scripts/../dialog/resource.h"
}

shown_windows() {
    local out
    out=$(xdotool search --onlyvisible --name "^$(dialog_caption)\$" 2>&1) && { echo "$out"; return 0; }
    [[ $out != *"X Error"* ]] || return 2
    return 1
}

# wait_window SECONDS: the id of the first of the dialog's windows to show;
# fails when none has shown in SECONDS.
wait_window() {
    local deadline=$((SECONDS + $1)) shown
    while ((SECONDS < deadline)); do
        if shown=$(shown_windows); then
            echo "${shown%%$'\n'*}"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# focus_window WINDOW: gives WINDOW the keyboard, as far as the display lets it.
focus_window() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
}
