#!/usr/bin/env python3
"""The release program's start, timed from outside on the display it is given (make bench runs it under the
virtual one): process start to the home menu with a cold and a warm shader cache, the first painted frame of a
match after it is asked for, the peak resident memory of a 5v5 bot match and of the menu, and what the program
holds once it is back at the menu after a 5v5 match beside what the menu held before any. Medians of ROUNDS runs,
each in a fresh temporary data folder (the warm runs reuse one whose cache an earlier run filled).

Beside them, the same figures of an empty Qt GL window of the game's size (the peer program built with the
benchmarks), run in turn with the program so that both meet the same load.

usage: client_start.py [path/to/kovrat] [path/to/kovrat_empty_gl_window]   (ROUNDS=5 by default)
"""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

APP = sys.argv[1] if len(sys.argv) > 1 else "build/bench/src/app/kovrat"
PEER = sys.argv[2] if len(sys.argv) > 2 else "build/bench/bench/kovrat_empty_gl_window"
ROUNDS = int(os.environ.get("ROUNDS", "5"))
TIMEOUT_S = 40.0

MENU_TARGET_WARM_MS = 400
MENU_TARGET_COLD_MS = 800
FIRST_FRAME_TARGET_MS = 250
MATCH_MEMORY_TARGET_MIB = 200
# Back at the menu after a match, the program holds at most this much more than the menu did before any.
AFTER_MATCH_TARGET_RATIO = 1.10
# The match whose memory is measured: five players a side (the first-frame run keeps the smoke run's 1v1).
FIVE_A_SIDE = ["--smoke-team", "5"]


def status_mib(pid, key):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return float("nan")


def peak_mib(pid):
    return status_mib(pid, "VmHWM")


def run(data, args, until, linger_s=0.0, program=None, resident=None, kinds=None):
    """Starts the program (or `program`), waits for a line matching `until` (or for TIMEOUT_S) and then `linger_s` more, and
    returns (outside ms to the line, every line, peak MiB). The program is then stopped; `resident`, a list, gets
    the MiB it held at that moment, and `kinds`, a list, the (anonymous, file-backed) MiB of that figure."""
    env = dict(os.environ, KOVRAT_DATA_DIR=data)
    started = time.monotonic()
    process = subprocess.Popen([program or APP] + args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = []
    seen_ms = None
    pattern = re.compile(until)
    try:
        os.set_blocking(process.stdout.fileno(), False)
        deadline = started + TIMEOUT_S
        linger_until = None
        buffer = ""
        while time.monotonic() < deadline and process.poll() is None:
            try:
                chunk = os.read(process.stdout.fileno(), 65536)
            except BlockingIOError:
                chunk = b""
            if chunk:
                buffer += chunk.decode("utf-8", "replace")
                *complete, buffer = buffer.split("\n")
                for line in complete:
                    lines.append(line)
                    if seen_ms is None and pattern.search(line):
                        seen_ms = (time.monotonic() - started) * 1000.0
                        linger_until = time.monotonic() + linger_s
            if linger_until is not None and time.monotonic() >= linger_until:
                break
            time.sleep(0.002)
        peak = peak_mib(process.pid)
        if resident is not None:
            resident.append(status_mib(process.pid, "VmRSS") if seen_ms is not None else float("nan"))
        if kinds is not None:
            held = seen_ms is not None
            kinds.append((status_mib(process.pid, "RssAnon") if held else float("nan"),
                          status_mib(process.pid, "RssFile") if held else float("nan")))
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return seen_ms, lines, peak


def field(lines, pattern):
    for line in lines:
        found = re.search(pattern, line)
        if found:
            return float(found.group(1))
    return float("nan")


def data_dir_for_peer():
    # The peer reads no data; it gets a folder of its own all the same, so it never touches the game's.
    return tempfile.gettempdir()


def ratio(a, b):
    return a / b if b == b and b > 0 else float("nan")


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def main():
    if not os.access(APP, os.X_OK):
        print(f"client_start: no program at {APP}", file=sys.stderr)
        return 1
    menu_line = r"^KOVRAT boot stage=menu_painted "
    cold, cold_own, warm, warm_own, menu_peak = [], [], [], [], []
    frame, frame_outside, first_match_peak, match_peak = [], [], [], []
    menu_resident, after_resident, after_peak = [], [], []
    peer_ms, peer_peak = [], []
    match_kinds, peer_kinds = [], []
    has_peer = os.access(PEER, os.X_OK)
    with tempfile.TemporaryDirectory() as warm_data:
        # Fills the warm folder's shader cache: the boot's warm-up draws both cameras, the match draws the rest.
        run(warm_data, ["--smoke-training"], r"^KOVRAT match first_frame_ms=", linger_s=1.0)
        for _ in range(ROUNDS):
            with tempfile.TemporaryDirectory() as data:
                ms, lines, _ = run(data, [], menu_line)
                cold.append(ms if ms is not None else float("nan"))
                cold_own.append(field(lines, r"stage=menu_painted ms=(\d+)"))
            ms, lines, _ = run(warm_data, [], menu_line)
            warm.append(ms if ms is not None else float("nan"))
            warm_own.append(field(lines, r"stage=menu_painted ms=(\d+)"))
            # The menu's memory once the boot has finished behind it.
            _, _, peak = run(warm_data, [], r"^KOVRAT boot menu_ready_ms=", linger_s=0.5, resident=menu_resident)
            menu_peak.append(peak)
            ms, lines, peak = run(warm_data, ["--smoke-training"], r"^KOVRAT match first_frame_ms=", linger_s=3.0)
            frame_outside.append(ms if ms is not None else float("nan"))
            frame.append(field(lines, r"first_frame_ms=(\d+)"))
            first_match_peak.append(peak)
            _, _, peak = run(warm_data, ["--smoke-training"] + FIVE_A_SIDE, r"^KOVRAT match first_frame_ms=",
                             linger_s=3.0, kinds=match_kinds)
            match_peak.append(peak)
            # A match played for a few seconds and left: what the program holds back at the menu.
            _, _, peak = run(warm_data, ["--smoke-training", "--smoke-return"] + FIVE_A_SIDE,
                             r"^KOVRAT smoke_training back_at_menu=true", linger_s=0.5, resident=after_resident)
            after_peak.append(peak)
            if has_peer:
                ms, _, peak = run(data_dir_for_peer(), [], r"^KOVRAT empty_window painted", linger_s=0.5,
                                  program=PEER, kinds=peer_kinds)
                peer_ms.append(ms if ms is not None else float("nan"))
                peer_peak.append(peak)
    print(f"client_start rounds={ROUNDS} (medians)")
    print(f"  home menu, warm cache: {median(warm):7.1f} ms from launch ({median(warm_own):.0f} ms by the program's "
          f"clock)   target <= {MENU_TARGET_WARM_MS} ms")
    print(f"  home menu, cold cache: {median(cold):7.1f} ms from launch ({median(cold_own):.0f} ms by the program's "
          f"clock)   target <= {MENU_TARGET_COLD_MS} ms")
    print(f"  first match frame:     {median(frame):7.1f} ms after the match was asked for "
          f"({median(frame_outside):.0f} ms from launch, straight into training)   target <= {FIRST_FRAME_TARGET_MS} ms")
    print(f"  peak memory, 5v5 match:      {median(match_peak):6.1f} MiB   target <= {MATCH_MEMORY_TARGET_MIB} MiB "
          f"(1v1: {median(first_match_peak):.1f} MiB)")
    print(f"  peak memory, menu:           {median(menu_peak):6.1f} MiB ({median(menu_resident):.1f} MiB resident "
          f"once the boot has finished)")
    after, before = median(after_resident), median(menu_resident)
    print(f"  back at the menu after a match: {after:6.1f} MiB resident (peak {median(after_peak):.1f} MiB), "
          f"{ratio(after, before):.2f}x the menu's {before:.1f} MiB   target <= {AFTER_MATCH_TARGET_RATIO:.2f}x")
    if has_peer:
        window, window_peak = median(peer_ms), median(peer_peak)
        print(f"  empty Qt GL window (peer):   {window:7.1f} ms to its first frame, peak {window_peak:.1f} MiB")
        # Where the match's memory is: the anonymous part holds the heap, and under a software driver the GL
        # objects and the compiled programs; the file-backed part is the libraries (the driver's compiler most).
        print(f"  resident, 5v5 match beside the peer: anonymous {median([a for a, _ in match_kinds]):.1f} MiB "
              f"(peer {median([a for a, _ in peer_kinds]):.1f}), file-backed {median([f for _, f in match_kinds]):.1f} "
              f"MiB (peer {median([f for _, f in peer_kinds]):.1f})")
        print(f"  beside the peer: warm menu {ratio(median(warm), window):.1f}x, cold menu "
              f"{ratio(median(cold), window):.1f}x, match memory {ratio(median(match_peak), window_peak):.2f}x, "
              f"menu memory {ratio(median(menu_peak), window_peak):.2f}x")
    else:
        print(f"  (no peer at {PEER}: build kovrat_empty_gl_window for the empty window's figures)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
