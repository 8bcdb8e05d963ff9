#!/usr/bin/env bash
# Many short 按钮1 takes in the window on the sound server's input, with the
# Desktop and the spool folder on two tmpfs mounts and every core busy with a
# CPU hog, and counts the boxes that said the input was lost while the
# server's input never went: each is a false "input lost". Then every take
# must be a numbered file. Needs root (the mounts), the sound server and a
# display with a window manager and xdotool: run it under
# scripts/test-servers.sh.
#
#   bash bench/false_input_lost.sh [BINARY] [TAKES] [WINDOWS]
#
# Defaults: the built songguo-mic, 50 takes, spread over 5 windows (one at a
# time). Prints the count of takes, of saved takes and of false boxes; exits
# non-zero when a box came or a take is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/default/bin/songguo-mic}
[[ -x "$binary" ]] || { echo "no built program; pass its path" >&2; exit 2; }
takes=${2:-50}
windows=${3:-5}
[[ -n "${DISPLAY:-}" && -n "${PULSE_SERVER:-}" ]] || { echo "run under scripts/test-servers.sh" >&2; exit 2; }
[[ $(id -u) == 0 ]] || { echo "needs root for the tmpfs mounts" >&2; exit 2; }

work=$(mktemp -d)
mounts=()
hogs=()
cleanup() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for dir in "${mounts[@]}"; do umount "$dir" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Each window's home: the Desktop and the state folder (the spool) on two
# tmpfs mounts, so the save copies across filesystems.
for ((i = 0; i < windows; i++)); do
  for folder in Desktop state; do
    mkdir -p "$work/home-$i/$folder"
    mount -t tmpfs -o size=64m tmpfs "$work/home-$i/$folder"
    mounts+=("$work/home-$i/$folder")
  done
  mkdir -p "$work/home-$i/tmp"
done
for ((i = 0; i < $(nproc); i++)); do
  python3 -c 'while True: pass' &
  hogs+=($!)
done

python3 - "$binary" "$takes" "$windows" "$work" <<'PY'
import os, random, signal, subprocess, sys, time

binary, takes, windows, work = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
TITLE = "松果麦克风测试 录音机"
RECORD_BUTTON = ("44", "184")  # 按钮1's centre in the client area
LOST = "录音的输入设备已断开"

def window_ids():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                         capture_output=True, text=True).stdout
    return out.split()

def click(window):
    subprocess.run(["xdotool", "mousemove", "--window", window, *RECORD_BUTTON, "mousedown", "1", "sleep", "0.015",
                    "mouseup", "1"], check=True)

def one_window(index, count):
    """`count` takes in one window; answers (takes saved, false boxes)."""
    home = os.path.join(work, f"home-{index}")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=home, XDG_CONFIG_HOME=f"{home}/config",
               XDG_DATA_HOME=f"{home}/data", XDG_STATE_HOME=f"{home}/state", TMPDIR=f"{home}/tmp")
    err_path = os.path.join(work, f"err-{index}.txt")
    with open(err_path, "w") as err:
        p = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=err)
    deadline = time.monotonic() + 30
    window = None
    while window is None and time.monotonic() < deadline:
        found = window_ids()
        window = found[0] if found else None
        time.sleep(0.05)
    if window is None:
        p.kill()
        raise RuntimeError("the window did not appear")
    time.sleep(1.5)  # framed, sized and monitoring
    boxes = 0
    for take in range(count):
        click(window)  # start
        time.sleep(random.uniform(0.3, 1.2))
        seen = open(err_path).read().count(LOST)
        if seen > boxes:  # a false box holds the window: answer it before the stop
            boxes = seen
            subprocess.run(["xdotool", "key", "--window", window_ids()[-1], "Return"])
            time.sleep(0.3)
        click(window)  # stop and save
        saved = f"{home}/Desktop/Record/{take + 1}.wav"
        deadline = time.monotonic() + 20
        while not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.05)
        if not os.path.exists(saved):
            print(f"window {index}, take {take + 1}: no {saved}", flush=True)
        time.sleep(0.3)
    p.send_signal(signal.SIGTERM)
    p.wait(20)
    saved = len([n for n in os.listdir(f"{home}/Desktop/Record") if n.endswith(".wav")])
    boxes = open(err_path).read().count(LOST)
    if boxes:
        sys.stderr.write(open(err_path).read())
    return saved, boxes

per_window = [takes // windows + (1 if i < takes % windows else 0) for i in range(windows)]
saved = boxes = 0
for index, count in enumerate(per_window):
    s, b = one_window(index, count)
    saved += s
    boxes += b
print(f"takes {takes}, saved {saved}, false 'input lost' boxes {boxes}")
sys.exit(0 if saved == takes and boxes == 0 else 1)
PY
