#!/usr/bin/env python3
"""Checks that a raw recording (s16le stereo) holds the sound of a WAV file: after the silence
before it, the recording's samples equal the file's for at least the given number of seconds.
Usage: soundmatch.py RECORDING.raw DECODED.wav SECONDS"""
import struct
import sys


def first_sound(data):
    for i in range(0, len(data) - 3, 4):
        if data[i:i + 4] != b"\0\0\0\0":
            return i
    return -1


def main():
    rec = open(sys.argv[1], "rb").read()
    wav = open(sys.argv[2], "rb").read()
    seconds = float(sys.argv[3])
    pos, body = 12, None
    rate = 44100
    while pos + 8 <= len(wav):
        tag, size = wav[pos:pos + 4], struct.unpack("<I", wav[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            rate = struct.unpack("<I", wav[pos + 12:pos + 16])[0]
        if tag == b"data":
            body = wav[pos + 8:pos + 8 + size]
            break
        pos += 8 + size + (size & 1)
    if body is None:
        sys.exit("no data chunk in " + sys.argv[2])
    a, b = first_sound(rec), first_sound(body)
    if a < 0:
        sys.exit("the recording is silent")
    need = int(seconds * rate) * 4
    got = rec[a:a + need]
    want = body[b:b + need]
    same = 0
    while same < min(len(got), len(want)) and got[same] == want[same]:
        same += 1
    print("recording: sound from %.3f s; %d of %d bytes equal the decoded track"
          % (a / 4 / rate, same, need))
    if same < need:
        sys.exit("the recorded sound differs from the decoded track after %.3f s" % (same / 4 / rate))


main()
