"""What a screen reader finds in the running window, through AT-SPI (pyatspi):
the application, its frame named by the title, the names of the controls
that take the focus, the waveform's description with its dBFS figures, the
link followed through its action, and a take started and stopped through the
start button's action, its WAV checked.

Usage: accessibility_tree.py HOME LINK_LOG [LOCALE]
HOME is the program's home (its takes go to HOME/Desktop/Record); LINK_LOG
is the file the test's browser writes the followed address into; LOCALE the
program's (C.UTF-8, zh_CN.UTF-8, zh_TW.UTF-8 or en_US.UTF-8), whose words
the window must speak: under English no Chinese character is left in any
name or description.
Runs under the system's /usr/bin/python3, which has pyatspi."""
import os
import sys
import time
import wave

import pyatspi

APPLICATION = "songguo-mic"


class Words:
    """What the window says in one language: its title, the name of every
    control a screen reader must be able to name (the waveform first, the
    start button and the link last), the words of the waveform's
    description, and the start button's caption while it records."""

    def __init__(self, title, names, peak, rms, signal, stop):
        roles = [pyatspi.ROLE_IMAGE, pyatspi.ROLE_SLIDER] + [pyatspi.ROLE_COMBO_BOX] * 3 + [pyatspi.ROLE_LIST] + \
            [pyatspi.ROLE_PUSH_BUTTON] * 3 + [pyatspi.ROLE_LINK]
        self.title = title
        self.named = list(zip(names, roles))
        self.waveform, self.start, self.link = names[0], names[6], names[9]
        self.peak, self.rms, self.signal, self.stop = peak, rms, signal, stop


AS_WRITTEN = Words("松果麦克风测试 录音机",
                   ["输入波形", "滑块条", "声道", "采样率", "采样精度", "文件列表", "开始录音", "播放录音", "录音文件",
                    "松果软件官网 查看更多"],
                   "峰值：", "有效值：", "判断：有信号", "停止录音")
WORDS = {
    "C.UTF-8": AS_WRITTEN,
    "zh_CN.UTF-8": AS_WRITTEN,
    "zh_TW.UTF-8": Words("松果麥克風測試 錄音機",
                         ["輸入波形", "滑桿", "聲道", "取樣率", "取樣精度", "檔案清單", "開始錄音", "播放錄音", "錄音檔案",
                          "松果軟體官網 查看更多"],
                         "峰值：", "有效值：", "判斷：有訊號", "停止錄音"),
    "en_US.UTF-8": Words("Songguo Mic Test Recorder",
                         ["Input waveform", "Slider", "Channels", "Sample rate", "Sample size", "File list", "Record",
                          "Play", "Files", "Songguo site: more"],
                         "Peak:", "RMS:", "Verdict: signal", "Stop"),
}


def has_chinese(text):
    return any("\u3000" <= c <= "\u9fff" or "\uff00" <= c <= "\uffef" for c in text or "")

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
    locale = sys.argv[3] if len(sys.argv) > 3 else "C.UTF-8"
    words = WORDS[locale]
    app = wait_for(find_application, 30)
    if not check(app is not None, f"the desktop lists {APPLICATION}"):
        return 1
    frame = wait_for(lambda: next((c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME), None), 10)
    if not check(frame is not None, "the top level is a frame"):
        print_tree(app)
        return 1
    print_tree(frame)
    check(frame.name == words.title, f"the frame is named {frame.name!r}")
    for name, role in words.named:
        check(by_name(frame, name, role) is not None, f"{role} {name!r}")
    # Every control that can take the focus has a name.
    for node in descendants(frame):
        if node.getState().contains(pyatspi.STATE_FOCUSABLE) and node.getState().contains(pyatspi.STATE_SHOWING):
            check(bool(node.name), f"focusable [{node.getRoleName()}] has a name")

    waveform = by_name(frame, words.waveform, pyatspi.ROLE_IMAGE)
    if waveform is not None:
        # Renewed while the program runs: the fed sine shows within seconds.
        description = wait_for(lambda: waveform.description if words.signal in waveform.description else "", 10)
        description = description or waveform.description
        print("waveform description:\n" + description)
        check(words.peak in description and words.rms in description and "dBFS" in description,
              "the waveform's description holds the peak and RMS in dBFS")
        check(words.signal in description, "the waveform's description follows the input to its verdict")
    if locale == "en_US.UTF-8":
        for node in [frame] + list(descendants(frame)):
            check(not has_chinese(node.name) and not has_chinese(node.description),
                  f"no Chinese in [{node.getRoleName()}] {node.name!r} {node.description[:60]!r}")

    link = by_name(frame, words.link, pyatspi.ROLE_LINK)
    if link is not None:
        action = link.queryAction()
        check(action.nActions >= 1, "the link has an action")
        action.doAction(0)
        followed = wait_for(lambda: os.path.exists(link_log) and open(link_log).read().strip(), 10)
        check(followed == "https://example.org/songguo", f"the link's action opens {followed!r}")

    start = by_name(frame, words.start, pyatspi.ROLE_PUSH_BUTTON)
    if start is None:
        return 1
    start.queryAction().doAction(0)
    check(wait_for(lambda: start.name == words.stop, 10), "the start button's action starts a take")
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
