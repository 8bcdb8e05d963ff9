#!/usr/bin/env bash
# Checks the desktop integration:
#   packaging_test.sh files SOURCE_DIR BUILD_DIR  validate the .desktop file and the AppStream metadata
#   packaging_test.sh deb   SOURCE_DIR BUILD_DIR  cmake --install into a fresh prefix, build the .deb
#                                                 with cpack and check its control data and contents
set -euo pipefail
mode=$1 source=$2 build=$3
app_id=io.github.songguo.mic
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$mode" in
files)
  desktop-file-validate "$source/packaging/songguo-mic.desktop"
  appstreamcli validate --no-net --pedantic "$source/packaging/$app_id.metainfo.xml"
  grep -qx 'Categories=AudioVideo;Audio;Recorder;' "$source/packaging/songguo-mic.desktop" || fail "Categories"
  grep -qx 'Exec=songguo-mic' "$source/packaging/songguo-mic.desktop" || fail "Exec"
  grep -qx 'Icon=songguo-mic' "$source/packaging/songguo-mic.desktop" || fail "Icon"
  ;;
deb)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for f in bin/songguo-mic share/applications/songguo-mic.desktop share/metainfo/$app_id.metainfo.xml \
           share/icons/hicolor/scalable/apps/songguo-mic.svg share/icons/hicolor/48x48/apps/songguo-mic.png; do
    [[ -e "$work/prefix/$f" ]] || fail "cmake --install did not put $f"
  done
  [[ -x "$work/prefix/bin/songguo-mic" ]] || fail "the installed binary is not executable"

  (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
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
  for f in ./usr/bin/songguo-mic ./usr/share/applications/songguo-mic.desktop \
           ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/songguo-mic.svg \
           ./usr/share/icons/hicolor/48x48/apps/songguo-mic.png; do
    grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
  done
  # Unpacked into a clean root, the files still validate and the binary runs.
  dpkg-deb -x "$deb" "$work/root"
  desktop-file-validate "$work/root/usr/share/applications/songguo-mic.desktop"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null
  version=$("$work/root/usr/bin/songguo-mic" --version)
  [[ "$version" == "songguo-mic 0.1.0" ]] || fail "the packaged binary says '$version'"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
