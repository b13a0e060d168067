#!/usr/bin/env bash
# Makes the README's pictures from the real program: the main window, a record and the options dialog,
# on a virtual screen (Xvfb with the openbox window manager), with a sample notebook of invented data
# written by vellumar-cli. Everything runs under a scratch HOME and XDG_CONFIG_HOME that are removed at
# the end, so the user's own settings and notebooks are never read or touched.
#
#   scripts/screenshots.sh [BUILD_FOLDER]      (default: build; writes docs/screenshots/*.png)
#
# Needs the packages of scripts/install-deps.sh (Xvfb, openbox, xdotool, ImageMagick's import).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || true)
out="$top/docs/screenshots"
if [ -z "$build" ]; then
    build="$top/build"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vellumar vellumar-cli
for tool in Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vellumar-przyklad.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# The sample notebook, in the strong form: a few folders and records, every name, login and password
# made up.
cli="$build/vellumar-cli"
notebook="$HOME/Przykład.vlm"
sample_password="Przyklad-Haslo-2026" # ASCII: xdotool types other letters unreliably
export VELLUMAR_PASSWORD="$sample_password" VELLUMAR_NEW_PASSWORD="$sample_password"
"$cli" new "$notebook" --to strong
"$cli" edit "$notebook" / --note "Przykładowy notatnik: wszystkie dane są zmyślone."
for folder in Banki Poczta Praca Sklepy; do
    "$cli" mkdir "$notebook" "$folder"
done
"$cli" edit "$notebook" Praca --note "$(printf '%s\n' "Serwer testowy: wtorki 9:00-11:00." \
    "VPN: klient z działu IT, profil \"Biuro\"." "" "Do zrobienia:" "- zmienić hasło do poczty służbowej" \
    "- przenieść wpisy z zeszytu")"
add() { # add PATH NAME LOGIN PASSWORD DESCRIPTION
    "$cli" add "$notebook" "$1" --row "Nazwa=$2" --row "Login / hasło=$(printf '%s\n%s' "$3" "$4")" \
        --row "Opis=$5"
}
add "Banki/Bank Przykładowy" "Bank Przykładowy S.A." "jan.kowalski" "Zielona-Lampa-42" \
    "Konto osobiste, karta debetowa. Infolinia: 800 000 000."
add "Banki/Kasa Oszczędności" "Kasa Oszczędności Wzorcowa" "12345678" "kU7#wq9Lm2!z" "Lokata, koniec w marcu."
add "Poczta/Skrzynka domowa" "poczta.example.org" "jan@example.org" "Trzy-Koty-Na-Dachu" \
    "Adres zapasowy: jan.k@example.net"
add "Poczta/Skrzynka służbowa" "mail.example.com" "j.kowalski@example.com" "R8v!pQ2x#Lt5" "Przez VPN."
add "Praca/Intranet" "intranet.example.com" "jkowalski" "Szary-Most-17" "Hasło zmieniać co 90 dni."
add "Sklepy/Księgarnia" "ksiegarnia.example.pl" "jan.kowalski" "Pod-Lipą-2026" "Karta stałego klienta 0042."
"$cli" ls -R "$notebook" >/dev/null

# The virtual screen (Xvfb picks a free display number and tells it) and its window manager.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

window_of() { # window_of TITLE_REGEX: the first visible window whose title matches, within 30 s
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "screenshots: no window \"$1\" appeared; the program said:" >&2
    cat "$scratch/vellumar.log" >&2
    return 1
}
shot() { # shot WINDOW FILE: the window with its frame
    sleep 0.8
    import -window "$1" -frame "$2"
    echo "screenshots: $2"
}

keys() { xdotool key --clearmodifiers --delay 80 "$@"; }
"$build/vellumar" "$notebook" >"$scratch/vellumar.log" 2>&1 &
pids+=($!)
# The notebook's password, typed into the program's own password dialog.
asked=$(window_of "^Hasło$")
xdotool windowactivate --sync "$asked"
xdotool type --delay 20 "$sample_password"
keys Return
main=$(window_of "Przykład")
xdotool windowactivate --sync "$main"
mkdir -p "$out"
# The tree has the focus with the root selected: "*" opens every folder below it.
keys asterisk
# The folder "Praca" and its notes.
keys Down Down Down Down Down Down Down
shot "$main" "$out/main-window.png"
# The record "Banki/Bank Przykładowy".
keys Home Down Down
shot "$main" "$out/record.png"
# "Opcje" from the menu "Narzędzia": Alt+D opens it on its first enabled command, and with the tree
# focused that is "Opcje" ("Minibox" is off until the record grid or the notes have the focus).
keys alt+d Return
options=$(window_of "^Opcje$")
shot "$options" "$out/options.png"
