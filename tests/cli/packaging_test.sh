#!/usr/bin/env bash
# Checks the desktop integration, the manual page, the bash completion and the package:
#   packaging_test.sh files      SOURCE_DIR BUILD_DIR          validate the .desktop file and the AppStream metadata
#   packaging_test.sh manpage    SOURCE_DIR BUILD_DIR PROGRAM  the manual page has the commands, options and
#                                                              exit codes of PROGRAM --help, no others
#   packaging_test.sh completion SOURCE_DIR BUILD_DIR PROGRAM  bash completion offers what --help lists
#   packaging_test.sh program    SOURCE_DIR BUILD_DIR PROGRAM  PROGRAM loads no Qt, and becomes the window's
#                                                              program with Qt's options (-session ID)
#   packaging_test.sh deb        SOURCE_DIR BUILD_DIR [lint]   cmake --install into a fresh prefix, build the .deb
#                                                              with cpack, check its control data and contents;
#                                                              with "lint", lintian must find nothing
set -euo pipefail
mode=$1 source=$2 build=$3
app_id=io.github.songguo.mic
fail() { echo "FAIL: $*" >&2; exit 1; }

# Option words (-h, --name) in text: a dash that does not continue a word.
option_words() { grep -oE '(^|[^[:alnum:]_-])--?[a-z][a-z-]*' | sed -E 's/^[^-]//' | sort -u; }
# The roff source as plain text: no comments, no font escapes, \- as -.
roff_text() { sed -e '/^\.\\"/d' -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }
# "NAME: CODE" for every exit code in "NAME<tab>text" lines: a number that
# begins the text or follows ", ", with a word after it.
exit_pairs() {
  awk -F'\t' '{ s = $2; while (match(s, /(^|, )[0-9]+ [A-Za-z]/)) { m = substr(s, RSTART, RLENGTH); gsub(/[^0-9]/, "", m)
                 print $1 ": " m; s = substr(s, RSTART + RLENGTH) } }' | sort -u
}
# Fails with both lists when they differ.
same_words() {
  local what=$1 expected=$2 actual=$3
  [[ "$expected" == "$actual" ]] ||
    fail "$what differ; --help: $(echo $expected); the other: $(echo $actual)"
}

case "$mode" in
files)
  desktop-file-validate "$source/packaging/songguo-mic.desktop"
  appstreamcli validate --no-net --pedantic "$source/packaging/$app_id.metainfo.xml"
  grep -qx 'Categories=AudioVideo;Audio;Recorder;' "$source/packaging/songguo-mic.desktop" || fail "Categories"
  grep -qx 'Exec=songguo-mic' "$source/packaging/songguo-mic.desktop" || fail "Exec"
  grep -qx 'Icon=songguo-mic' "$source/packaging/songguo-mic.desktop" || fail "Icon"
  # English when untranslated, and both Chinese scripts.
  for key in Name GenericName Comment; do
    for entry in "$key" "$key\[zh_CN\]" "$key\[zh_TW\]"; do
      grep -q "^$entry=" "$source/packaging/songguo-mic.desktop" || fail "no $entry in the desktop entry"
    done
  done
  grep -qx 'Name=Songguo Mic' "$source/packaging/songguo-mic.desktop" || fail "the untranslated Name is not English"
  for tag in name summary p; do
    for lang in zh-CN zh-TW; do
      grep -q "<$tag xml:lang=\"$lang\">" "$source/packaging/$app_id.metainfo.xml" ||
        fail "no <$tag xml:lang=\"$lang\"> in the AppStream metadata"
    done
  done
  ;;
manpage)
  program=$4
  man=$build/packaging/songguo-mic.1
  [[ -s "$man" ]] || fail "no manual page at $man"
  help=$("$program" --help)
  same_words "options of the manual page and --help" "$(option_words <<<"$help")" "$(roff_text "$man" | option_words)"
  help_commands=$(awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on && /^  [a-z]/ {print $1}' <<<"$help" | sort)
  man_commands=$(roff_text "$man" | awk '/^\.SH/ {on = ($2 == "COMMANDS"); next} on && last == ".TP" {print $2} {last = $0}' | sort)
  same_words "commands of the manual page and --help" "$help_commands" "$man_commands"
  # Each command's exit codes: "command: code" pairs from the entries of
  # --help's "Exit codes:" (name, then its text from column 22) and from the
  # tags and text of the manual page's EXIT STATUS.
  help_codes=$(sed -n '/^Exit codes:/,$p' <<<"$help" | tail -n +2 |
    awk '{ name = substr($0, 3, 19); sub(/ +$/, "", name); if (name != "") left = name; print left "\t" substr($0, 22) }' |
    exit_pairs)
  man_codes=$(roff_text "$man" |
    awk '/^\.SH/ {on = ($2 == "EXIT"); next}
         on && last == ".TP" {left = $0; sub(/^\.[BIR]+ /, "", left); last = $0; next}
         on && left != "" && !/^\./ {print left "\t" $0} {last = $0}' | exit_pairs)
  [[ -n "$help_codes" ]] || fail "--help lists no exit codes"
  same_words "exit codes of each command in the manual page and --help" "$help_codes" "$man_codes"
  # groff has nothing to say about the page (what lintian checks too).
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "groff warns about the manual page: $warnings"
  ;;
completion)
  program=$4
  # shellcheck source=/dev/null
  source "$source/packaging/songguo-mic.bash-completion"
  [[ $(complete -p songguo-mic) == "complete -F _songguo_mic songguo-mic" ]] || fail "no completion registered"
  # Completes LINE as if Tab were pressed at its end; prints the replies sorted.
  complete_line() {
    COMP_LINE=$1 COMP_POINT=${#1}
    _songguo_mic
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
  }
  help=$("$program" --help)
  [[ $(complete_line "songguo-mic rec") == record ]] || fail "'songguo-mic rec' does not complete to record"
  same_words "commands" "$(awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on && /^  [a-z]/ {print $1}' <<<"$help" | sort)" \
    "$(complete_line "songguo-mic ")"
  # The options of each usage line (continuation lines joined), and --help and
  # --version, are what completes after that command.
  usage=$(sed -n '1,/^$/p' <<<"$help" | sed -e 's/^Usage://' | awk '/^ +\[/ {line = line $0; next} {if (line) print line; line = $0} END {print line}')
  while read -r _ command rest; do
    [[ -z "$command" || $command == --help ]] && continue
    case "$command" in
    \[*) words="songguo-mic " rest="$command $rest" command="the window" ;;
    record) words="songguo-mic record take.wav " ;;
    *) words="songguo-mic $command " ;;
    esac
    expected=$(printf '%s\n%s\n' --help --version; option_words <<<"$rest")
    same_words "options for $command" "$(sort -u <<<"$expected")" "$(complete_line "$words--")"
  done <<<"$usage"
  [[ $(complete_line "songguo-mic record take.wav --f") == $'--force\n--format' ]] || fail "record --f"
  formats=$(complete_line "songguo-mic record take.wav --format ")
  [[ $(wc -l <<<"$formats") -eq 16 && $formats == *2,44100,16* && $formats == *1,8000,8* ]] ||
    fail "--format values: $(echo $formats)"
  [[ $(complete_line "songguo-mic record take.wav --format=1,22050,1") == 1,22050,16 ]] || fail "--format=1,22050,1"
  [[ $(complete_line "songguo-mic check --seconds ") == "" ]] || fail "--seconds has no values to offer"
  # --device offers the numbers and names of `devices`, asked of the program
  # typed, with the --input given on the line.
  name=$("$program" devices --input sine:440 | sed -n 's/^    name: //p')
  [[ -n "$name" ]] || fail "devices --input sine:440 lists no name"
  for line in "$program --input sine:440 check --device " "$program check --input=sine:440 --device=" ; do
    same_words "device numbers and names for '$line'" "$(printf '0\n%s\n' "$name" | sort)" "$(complete_line "$line")"
  done
  [[ $(complete_line "songguo-mic --input sine:4") == 440 ]] || fail "--input sine:4 (readline replaces after ':')"
  ;;
program)
  program=$4
  # The launcher loads neither Qt nor libpulse, and the terminal commands no
  # Qt, not even through another library.
  needed=$(ldd "$program")
  [[ $needed != *libQt* && $needed != *libpulse* ]] ||
    fail "$program loads Qt or libpulse: $(grep -E 'libQt|libpulse' <<<"$needed" | tr -s ' \t' ' ')"
  commands="$(dirname "$program")/../libexec/songguo-mic/songguo-mic-commands"
  needed=$(ldd "$commands")
  [[ $needed != *libQt* ]] || fail "$commands loads Qt: $(grep libQt <<<"$needed" | tr -s ' \t' ' ')"
  # The window loads libpulse from its module after its first frame.
  window_program="$(dirname "$program")/../libexec/songguo-mic/songguo-mic-window"
  needed=$(ldd "$window_program")
  [[ $needed != *libpulse* ]] || fail "$window_program links libpulse: $(grep libpulse <<<"$needed" | tr -s ' \t' ' ')"
  [[ $("$program" --version) == "songguo-mic 0.1.0" ]] || fail "--version"
  # Qt's options are the window's: with no display the window's program says
  # so (it was reached and took them), a terminal command refuses them.
  code=0
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" -session 10d4f2c6e1 -style=Fusion --input silence 2>&1 >/dev/null) ||
    code=$?
  [[ $code -eq 2 && $err == *"no display found"* ]] || fail "-session ID without a display: exit $code, '$err'"
  # On a display the window opens with them and stays until SIGTERM, under
  # the process id songguo-mic started with.
  if [[ -n "${SONGGUO_TEST_DISPLAY:-}" && -n "${DISPLAY:-}" ]]; then
    "$program" -session 10d4f2c6e1 -name songguo-mic --input silence >/dev/null 2>&1 &
    window=$!
    sleep 3
    [[ $(cat "/proc/$window/comm" 2>/dev/null) == songguo-mic-win* ]] ||
      { kill "$window" 2>/dev/null; fail "the window with -session ID did not stay open"; }
    kill -TERM "$window"
    wait "$window" || fail "the window ended SIGTERM with status $?"
  fi
  for line in "-frobnicate" "devices -session 10d4f2c6e1"; do
    code=0
    # shellcheck disable=SC2086
    err=$("$program" $line 2>&1 >/dev/null) || code=$?
    [[ $code -eq 64 && $err == "songguo-mic: "* ]] || fail "'$line': exit $code, '$err'"
  done
  ;;
deb)
  lint=${4:-}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for f in bin/songguo-mic libexec/songguo-mic/songguo-mic-window libexec/songguo-mic/songguo-mic-commands \
           libexec/songguo-mic/songguo-mic-ui.so libexec/songguo-mic/songguo-mic-pulse.so \
           libexec/songguo-mic/songguo-mic-media.so share/applications/songguo-mic.desktop \
           share/metainfo/$app_id.metainfo.xml \
           share/icons/hicolor/scalable/apps/songguo-mic.svg share/icons/hicolor/48x48/apps/songguo-mic.png; do
    [[ -e "$work/prefix/$f" ]] || fail "cmake --install did not put $f"
  done
  [[ -x "$work/prefix/bin/songguo-mic" ]] || fail "the installed binary is not executable"
  for f in songguo-mic-window songguo-mic-commands; do
    [[ -x "$work/prefix/libexec/songguo-mic/$f" ]] || fail "the installed $f is not executable"
  done

  # Under a strict umask, so that the package's modes cannot depend on the builder's.
  (cd "$build" && umask 077 && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  deb=$(ls "$work"/deb/songguo-mic_*.deb)
  dpkg-deb -I "$deb" >"$work/info"
  cat "$work/info"
  grep -q '^ Package: songguo-mic$' "$work/info" || fail "package name"
  grep -q '^ Version: 0.1.0$' "$work/info" || fail "version"
  depends=$(sed -n 's/^ Depends: //p' "$work/info")
  for dep in fonts-wqy-microhei gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-qpa-plugins \
             libqt6widgets6 libqt6multimedia6 libpulse0 libc6 libstdc++6; do
    [[ ",$depends," == *", $dep"[\ ,\(]* || "$depends" == "$dep"[\ ,\(]* ]] || fail "Depends lacks $dep: $depends"
  done

  dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
  for f in ./usr/bin/songguo-mic ./usr/libexec/songguo-mic/songguo-mic-window \
           ./usr/libexec/songguo-mic/songguo-mic-commands ./usr/libexec/songguo-mic/songguo-mic-ui.so \
           ./usr/libexec/songguo-mic/songguo-mic-pulse.so \
           ./usr/libexec/songguo-mic/songguo-mic-media.so ./usr/share/applications/songguo-mic.desktop \
           ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/songguo-mic.svg \
           ./usr/share/icons/hicolor/48x48/apps/songguo-mic.png ./usr/share/man/man1/songguo-mic.1.gz \
           ./usr/share/bash-completion/completions/songguo-mic ./usr/share/doc/songguo-mic/copyright \
           ./usr/share/doc/songguo-mic/changelog.gz; do
    grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
  done
  # Owned by root; folders 755, files 644, the three programs 755.
  dpkg-deb -c "$deb" | awk '$2 != "root/root" ||
      ($1 != "drwxr-xr-x" && $1 != "-rw-r--r--" && !($1 == "-rwxr-xr-x" &&
       ($NF == "./usr/bin/songguo-mic" || $NF == "./usr/libexec/songguo-mic/songguo-mic-window" ||
        $NF == "./usr/libexec/songguo-mic/songguo-mic-commands")))' >"$work/odd"
  [[ ! -s "$work/odd" ]] || fail "owners or modes: $(cat "$work/odd")"
  # Unpacked into a clean root, the files still validate and the binary runs.
  dpkg-deb -x "$deb" "$work/root"
  desktop-file-validate "$work/root/usr/share/applications/songguo-mic.desktop"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null
  version=$("$work/root/usr/bin/songguo-mic" --version)
  [[ "$version" == "songguo-mic 0.1.0" ]] || fail "the packaged binary says '$version'"
  # Compressed with gzip -9n: no file name, no time stamp in the header.
  for f in usr/share/man/man1/songguo-mic.1.gz usr/share/doc/songguo-mic/changelog.gz; do
    header=$(od -An -tx1 -N8 "$work/root/$f" | tr -d ' ')
    [[ $header == 1f8b080000000000 ]] || fail "$f is not gzip -n (header $header)"
  done
  man -l -P cat "$work/root/usr/share/man/man1/songguo-mic.1.gz" | grep -q '^NAME' || fail "man cannot show the page"
  gzip -dc "$work/root/usr/share/doc/songguo-mic/changelog.gz" >"$work/changelog"
  dpkg-parsechangelog -l "$work/changelog" -S Version | grep -qx 0.1.0 ||
    fail "the changelog's version is not the package's"
  # bash-completion finds the completion where it was installed.
  if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    XDG_DATA_DIRS="$work/root/usr/share" bash -c \
      'source /usr/share/bash-completion/bash_completion; __load_completion songguo-mic && complete -p songguo-mic' \
      >/dev/null || fail "bash-completion does not load the installed completion"
  fi
  if [[ $lint == lint ]]; then
    # As root lintian complains about running as root, so it runs as nobody
    # on a copy it can read.
    chmod 755 "$work" "$work/deb"
    chmod 644 "$deb"
    lintian_cmd=(lintian --fail-on error,warning "$deb")
    [[ $(id -u) -eq 0 ]] && lintian_cmd=(runuser -u nobody -- "${lintian_cmd[@]}")
    report=$(cd / && "${lintian_cmd[@]}" 2>&1) || fail "lintian: $report"
    [[ -z "$report" ]] || fail "lintian: $report"
  fi
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
