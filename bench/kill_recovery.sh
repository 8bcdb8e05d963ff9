#!/usr/bin/env bash
# Kills `songguo-mic record` (or the window during a 按钮1 take) with SIGKILL
# at random moments of a take of a known simulated signal (paced in real
# time, as a microphone delivers) and checks what is left afterwards: for
# record, FILE itself; for the window, the numbered take that the next start
# of the program recovers from its spool. Python's wave reads it, it holds at
# least what was captured minus 1 s, and every sample equals the signal.
# The reference is the same signal recorded unpaced, in the same run.
#
#   bash bench/kill_recovery.sh [BINARY] [KILLS] [TAKE_SECONDS] [PARALLEL] [FRONT]
#
# Defaults: the built songguo-mic, 20 kills, within a 60 s take, 4 at once,
# FRONT record. FRONT window needs a display with a window manager and
# xdotool (run it under scripts/test-servers.sh); its kills run one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/default/bin/songguo-mic}
[[ -x "$binary" ]] || binary=build/default/tests/cli/songguo-cli
[[ -x "$binary" ]] || { echo "no built program with the record command; pass its path" >&2; exit 2; }
kills=${2:-20}
take=${3:-60}
parallel=${4:-4}
front=${5:-record}
case "$front" in
record) ;;
window) parallel=1; [[ -n "${DISPLAY:-}" ]] || { echo "FRONT window needs DISPLAY" >&2; exit 2; } ;;
*) echo "FRONT must be record or window, not '$front'" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

python3 - "$binary" "$kills" "$take" "$parallel" "$work" "$front" <<'PY'
import os, random, signal, subprocess, sys, time, wave
from concurrent.futures import ThreadPoolExecutor

binary, kills, take, parallel, work = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
front = sys.argv[6]
signal_spec = "sine:440"
rate = 44100

ref_path = os.path.join(work, "reference.wav")
subprocess.run([binary, "record", ref_path, "--input", signal_spec + ",unpaced", "--seconds", str(take + 2)],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with wave.open(ref_path) as w:
    reference = w.readframes(w.getnframes())
frame_bytes = 4

def kill_record(i, moment):
    """record FILE, killed after `moment` s: answers (captured s, FILE)."""
    path = os.path.join(work, f"take-{i}.wav")
    err_path = os.path.join(work, f"err-{i}.txt")
    with open(err_path, "w") as err:
        p = subprocess.Popen([binary, "record", path, "--input", signal_spec], stdout=subprocess.DEVNULL, stderr=err)
    while "Recording" not in open(err_path).read():
        time.sleep(0.002)
    started = time.monotonic()
    time.sleep(moment)
    p.send_signal(signal.SIGKILL)
    captured = time.monotonic() - started
    p.wait()
    return captured, path

TITLE = "松果麦克风测试 录音机"
RECORD_BUTTON = ("44", "184")  # 按钮1's centre in the client area

def window_ids():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                         capture_output=True, text=True).stdout
    return set(out.split())

def start_window(home):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=home, XDG_CONFIG_HOME=f"{home}/config",
               XDG_DATA_HOME=f"{home}/data", XDG_STATE_HOME=f"{home}/state", TMPDIR=f"{home}/tmp")
    before = window_ids()
    p = subprocess.Popen([binary, "--input", signal_spec], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        new = window_ids() - before
        if new:
            time.sleep(1.0)  # framed, sized and monitoring
            return p, new.pop()
        time.sleep(0.05)
    p.kill()
    raise RuntimeError("the window did not appear")

def kill_window(i, moment):
    """The window killed `moment` s into a 按钮1 take, then started again
    until it has recovered the take: answers (captured s, recovered take)."""
    home = os.path.join(work, f"home-{i}")
    os.makedirs(f"{home}/tmp")
    p, window = start_window(home)
    subprocess.run(["xdotool", "mousemove", "--window", window, *RECORD_BUTTON, "mousedown", "1", "sleep", "0.015",
                    "mouseup", "1"], check=True)
    started = time.monotonic()
    time.sleep(moment)
    p.send_signal(signal.SIGKILL)
    captured = time.monotonic() - started
    p.wait()
    take = f"{home}/Desktop/Record/1.wav"
    again, _ = start_window(home)
    deadline = time.monotonic() + 20
    while not os.path.exists(take) and time.monotonic() < deadline:
        time.sleep(0.05)
    again.kill()  # its message box names the recovered take
    again.wait()
    return captured, take

def one(i, moment):
    captured, path = (kill_window if front == "window" else kill_record)(i, moment)
    if front == "window" and not os.path.exists(path):
        return (i, moment, captured, 0.0, "")  # nothing durable yet: the loss tells
    try:
        with wave.open(path) as w:
            data = w.readframes(w.getnframes())
    except Exception as e:  # not readable: the worst failure
        return (i, moment, captured, -1.0, f"unreadable: {e}")
    got = len(data) // frame_bytes / rate
    # The take starts where the port first delivered: find that offset in the reference.
    probe = data[:4000]
    offset = reference.find(probe) if probe else 0
    while offset >= 0 and offset % frame_bytes:
        offset = reference.find(probe, offset + 1)
    same = offset >= 0 and reference[offset:offset + len(data)] == data
    return (i, moment, captured, got, "" if same else "samples differ from the signal")

moments = [random.uniform(0.05, take) for _ in range(kills)]
with ThreadPoolExecutor(parallel) as pool:
    results = list(pool.map(lambda a: one(*a), enumerate(moments)))
worst = 0.0
failed = 0
for i, moment, captured, got, problem in sorted(results, key=lambda r: r[1]):
    loss = captured - got if got >= 0 else captured
    worst = max(worst, loss)
    bad = bool(problem) or loss > 1.0
    failed += bad
    print(f"kill at {captured:6.2f} s: file holds {max(got, 0):6.2f} s, loss {loss:5.2f} s {problem}{' FAIL' if bad else ''}")
print(f"worst loss {worst:.2f} s over {kills} kills (limit 1.00 s); {failed} failed")
sys.exit(1 if failed else 0)
PY
