#!/usr/bin/env python3
"""Plays a movie through a sound back end into the null sink "zelknull", records the sink's
monitor, and checks that what was heard is the decoded sound: the same samples in the same order,
with only silence before and after. Also measures the picture/sound offset: when each frame was
shown (the player's log) against when its sound was heard (the recording's position).

Run inside a sound server made by scripts/sound-server.sh."""
import argparse
import os
import struct
import subprocess
import sys
import threading
import time

RATE = 44100
FRAME_BYTES = 4  # 16-bit stereo


def read_wav(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    pos = 12
    fmt = None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            return fmt, body
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk in " + path)


def first_last_sound(pcm):
    """Byte offsets of the first sample frame that is not silent and the end of the last one."""
    n = len(pcm) // FRAME_BYTES
    zero = b"\0" * FRAME_BYTES
    a = 0
    while a < n and pcm[a * 4:a * 4 + 4] == zero:
        a += 1
    b = n
    while b > a and pcm[(b - 1) * 4:b * 4] == zero:
        b -= 1
    return a * 4, b * 4


def match_with_gaps(ref, a, b, cap, d):
    """Matches ref[a:b] against cap from d, allowing runs of silence that the server inserted
    while it was starved. Returns (gap lengths, end of the match in cap); on a mismatch that is
    not such a gap, (sample frame of ref where it happened, -1)."""
    i, j, gaps = a, d, []
    step = 4096
    while i < b:
        n = min(step, b - i)
        if cap[j:j + n] == ref[i:i + n]:
            i += n
            j += n
            continue
        k = 0
        while k < n and cap[j + k:j + k + 4] == ref[i + k:i + k + 4]:
            k += 4
        i += k
        j += k
        run = 0
        while cap[j + run:j + run + 4] == b"\0\0\0\0":
            run += 4
        if run == 0 or j + run >= len(cap):
            return (i - a) // 4, -1
        gaps.append(run // 4)
        j += run
    return gaps, j


def record(args, env):
    cap = os.path.join(args.out, "capture.raw")
    out = open(cap, "wb")
    rec = subprocess.Popen(["parec", "--latency-msec=20", "--device=zelknull.monitor",
                            "--format=s16le", "--rate=%d" % RATE, "--channels=2", "--raw"],
                           stdout=out, env=env)
    points = []
    done = threading.Event()

    def poll():
        while not done.is_set():
            t = time.monotonic()
            points.append((t, os.path.getsize(cap)))
            time.sleep(0.005)

    poller = threading.Thread(target=poll)
    poller.start()
    # An idle null sink sleeps in 2 s blocks; the running recorder keeps it awake.
    time.sleep(2.5)
    log = os.path.join(args.out, "frames.txt")
    cmd = list(args.player) + ["--backend", args.backend, "--log", log, args.movie]
    play_env = dict(env)
    play_env.setdefault("SDL_AUDIODRIVER", "pulseaudio")
    result = subprocess.run(cmd, env=play_env, timeout=args.timeout)
    time.sleep(0.5)
    rec.terminate()
    rec.wait()
    done.set()
    poller.join()
    out.close()
    if result.returncode != 0:
        sys.exit("player failed with exit code %d" % result.returncode)
    return open(cap, "rb").read(), points, log


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--movie", required=True)
    p.add_argument("--ref", required=True, help="zelkdec --wav of the same track")
    p.add_argument("--backend", default="sdl2")
    p.add_argument("--out", required=True)
    p.add_argument("--timeout", type=float, default=120)
    p.add_argument("--frame-rate", type=float, default=25.0)
    p.add_argument("--allowed-gaps", type=int, default=0,
                   help="starved-server silences in the middle that still pass")
    p.add_argument("player", nargs="+", help="the player command (zelkplaysound, maybe under wine)")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)

    fmt, ref = read_wav(args.ref)
    if fmt[1] != 2 or fmt[2] != RATE or fmt[5] != 16:
        sys.exit("reference must be 44100 Hz 16-bit stereo, is %r" % (fmt,))
    cap, points, log = record(args, dict(os.environ))

    a, b = first_last_sound(ref)
    window = ref[a:a + 1024]
    d = cap.find(window)
    while d >= 0 and d % FRAME_BYTES:
        d = cap.find(window, d + 1)
    if d < 0:
        sys.exit("FAIL: the start of the sound was not heard (%d bytes recorded)" % len(cap))
    gaps, end = match_with_gaps(ref, a, b, cap, d)
    if end < 0:
        sys.exit("FAIL: heard sound differs from the decoded sound at sample frame %d of %d: "
                 "sound was lost or changed" % (gaps, (b - a) // 4))
    before, after = cap[:d], cap[end:]
    if before.strip(b"\0") or after.strip(b"\0"):
        sys.exit("FAIL: sound outside the decoded sound was heard")
    print("%s: %d sample frames heard as decoded, in order (%.2f s), after %d frames of silence"
          % ("PASS" if len(gaps) <= args.allowed_gaps else "FAIL", (b - a) // 4, (b - a) / 4 / RATE, d // 4))
    if gaps:
        print("the sound server played silence in the middle %d times (%s sample frames): it "
              "was starved" % (len(gaps), ", ".join(str(n) for n in gaps)))
        if len(gaps) > args.allowed_gaps:
            sys.exit(1)

    # Capture time of recorded sample frame i is T0 + i / RATE; data written by time t bounds T0.
    t0 = min(t - (size // FRAME_BYTES) / RATE for t, size in points if size > 0)
    shown = {}
    for line in open(log):
        k, us = line.split()
        shown.setdefault(int(k), int(us) / 1e6)
    offsets = []
    for k, t in sorted(shown.items()):
        j = int(round((k - 1) * RATE / args.frame_rate))  # the sound's sample frame at frame k
        if j * 4 < a or j * 4 >= b:
            continue
        heard_at = t0 + (d // 4 + j - a // 4) / RATE
        offsets.append((k, (heard_at - t) * 1000.0))
    if offsets:
        per_second = int(args.frame_rate)
        first = offsets[:per_second]
        last = offsets[-per_second:]
        mean = lambda xs: sum(o for _, o in xs) / len(xs)
        print("picture/sound offset (sound later than picture, ms): first second %.1f, last "
              "second %.1f, min %.1f, max %.1f, over %d frames" %
              (mean(first), mean(last), min(o for _, o in offsets), max(o for _, o in offsets),
               len(offsets)))


if __name__ == "__main__":
    main()
