"""What a screen reader finds in the running window, through AT-SPI (pyatspi):
the application, its frame named by the title, the names of the controls
that take the focus, the waveform's description with its dBFS figures, the
link followed through its action, and a take started and stopped through the
start button's action, its WAV checked.

Usage: accessibility_tree.py HOME LINK_LOG
HOME is the program's home (its takes go to HOME/Desktop/Record); LINK_LOG
is the file the test's browser writes the followed address into.
Runs under the system's /usr/bin/python3, which has pyatspi."""
import os
import sys
import time
import wave

import pyatspi

APPLICATION = "songguo-mic"
TITLE = "松果麦克风测试 录音机"
# Name and role of every control a screen reader must be able to name.
NAMED = [
    ("输入波形", pyatspi.ROLE_IMAGE),
    ("滑块条", pyatspi.ROLE_SLIDER),
    ("声道", pyatspi.ROLE_COMBO_BOX),
    ("采样率", pyatspi.ROLE_COMBO_BOX),
    ("采样精度", pyatspi.ROLE_COMBO_BOX),
    ("文件列表", pyatspi.ROLE_LIST),
    ("开始录音", pyatspi.ROLE_PUSH_BUTTON),
    ("播放录音", pyatspi.ROLE_PUSH_BUTTON),
    ("录音文件", pyatspi.ROLE_PUSH_BUTTON),
    ("松果软件官网 查看更多", pyatspi.ROLE_LINK),
]

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(probe, seconds):
    """probe()'s first true answer within `seconds`, else its last one."""
    end = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer or time.monotonic() > end:
            return answer
        time.sleep(0.1)


def find_application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def print_tree(node, depth=0):
    print("  " * depth + f"[{node.getRoleName()}] {node.name!r}")
    for child in node:
        if child is not None:
            print_tree(child, depth + 1)


def by_name(frame, name, role):
    for node in descendants(frame):
        if node.name == name and node.getRole() == role:
            return node
    return None


def main():
    home, link_log = sys.argv[1], sys.argv[2]
    app = wait_for(find_application, 30)
    if not check(app is not None, f"the desktop lists {APPLICATION}"):
        return 1
    frame = wait_for(lambda: next((c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME), None), 10)
    if not check(frame is not None, "the top level is a frame"):
        print_tree(app)
        return 1
    print_tree(frame)
    check(frame.name == TITLE, f"the frame is named {frame.name!r}")
    for name, role in NAMED:
        check(by_name(frame, name, role) is not None, f"{role} {name!r}")
    # Every control that can take the focus has a name.
    for node in descendants(frame):
        if node.getState().contains(pyatspi.STATE_FOCUSABLE) and node.getState().contains(pyatspi.STATE_SHOWING):
            check(bool(node.name), f"focusable [{node.getRoleName()}] has a name")

    waveform = by_name(frame, "输入波形", pyatspi.ROLE_IMAGE)
    if waveform is not None:
        # Renewed while the program runs: the fed sine shows within seconds.
        description = wait_for(lambda: waveform.description if "判断：有信号" in waveform.description else "", 10)
        description = description or waveform.description
        print("waveform description:\n" + description)
        check("峰值：" in description and "有效值：" in description and "dBFS" in description,
              "the waveform's description holds the peak and RMS in dBFS")
        check("判断：有信号" in description, "the waveform's description follows the input to its verdict")

    link = by_name(frame, "松果软件官网 查看更多", pyatspi.ROLE_LINK)
    if link is not None:
        action = link.queryAction()
        check(action.nActions >= 1, "the link has an action")
        action.doAction(0)
        followed = wait_for(lambda: os.path.exists(link_log) and open(link_log).read().strip(), 10)
        check(followed == "https://example.org/songguo", f"the link's action opens {followed!r}")

    start = by_name(frame, "开始录音", pyatspi.ROLE_PUSH_BUTTON)
    if start is None:
        return 1
    start.queryAction().doAction(0)
    check(wait_for(lambda: start.name == "停止录音", 10), "the start button's action starts a take")
    time.sleep(2)
    start.queryAction().doAction(0)
    take = os.path.join(home, "Desktop", "Record", "1.wav")
    check(wait_for(lambda: os.path.exists(take), 10), "its action again stops and saves the take")
    if os.path.exists(take):
        with wave.open(take) as saved:
            seconds = saved.getnframes() / saved.getframerate()
            print(f"1.wav: {saved.getnchannels()} ch, {saved.getframerate()} Hz, {seconds:.3f} s")
            check((saved.getnchannels(), saved.getframerate(), saved.getsampwidth()) == (2, 44100, 2),
                  "the take is 2 ch, 44100 Hz, 16 bit")
            check(seconds >= 1.5, "the take holds the two seconds recorded")
    if failures:
        print(f"{len(failures)} failed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
