#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The files of the Qtractor test: the session it opens, the clip it plays, and what it reads
back from a saved session and a recorded take.

  qtrsession.py write <template> <plug-in> <state blob> <clip.mid> <session.qtr>
  qtrsession.py state <session.qtr> <blob out>      the plug-in's saved state, unpacked
  qtrsession.py params <session.qtr>                its saved values, "index<TAB>value", by index
  qtrsession.py take <take.wav>                     "peak_db<TAB>channels_differ<TAB>onset_s"
  qtrsession.py peak <render.wav>                   the peak of a render, dBFS
"""
import base64
import math
import re
import struct
import sys
import wave
import zlib
from xml.etree import ElementTree


def pack_state(blob):
    # Qtractor keeps a plug-in's state as Qt's qCompress(): the length big-endian, then zlib.
    packed = struct.pack(">I", len(blob)) + zlib.compress(blob)
    return base64.b64encode(packed).decode()


def unpack_state(text):
    packed = base64.b64decode("".join(text.split()))
    length = struct.unpack(">I", packed[:4])[0]
    blob = zlib.decompress(packed[4:])
    if len(blob) != length:
        raise SystemExit("state: the stated length %d is not the unpacked %d" % (length, len(blob)))
    return blob


def clip():
    # One track at 960 ticks a beat on channel 1: a short note every beat, key 60 then 72.
    events = b""
    for index in range(4):
        key = 60 if index % 2 == 0 else 72
        delta_on = 0 if index == 0 else 720
        events += vlq(delta_on) + bytes([0x90, key, 127]) + vlq(240) + bytes([0x80, key, 0])
    events += vlq(0) + b"\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 960) + b"MTrk" + struct.pack(">I", len(events))
            + events)


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def plugin_element(path):
    root = ElementTree.parse(path).getroot()
    plugins = [p for p in root.iter("plugin") if p.get("type") == "CLAP"]
    if len(plugins) != 1:
        raise SystemExit("%s: %d CLAP plug-ins, not one" % (path, len(plugins)))
    return plugins[0]


def samples(path):
    with wave.open(path, "rb") as take:
        channels, width, frames = take.getnchannels(), take.getsampwidth(), take.getnframes()
        rate = take.getframerate()
        data = take.readframes(frames)
    if width == 2:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]
    elif width == 4:
        values = [v / 2147483648.0 for v in struct.unpack("<%di" % (len(data) // 4), data)]
    else:
        raise SystemExit("%s: %d-byte samples" % (path, width))
    return [values[c::channels] for c in range(channels)], rate


def read_float_wav(path):
    # The render tool writes 32-bit float WAV, which the wave module does not take.
    data = open(path, "rb").read()
    offset = 12
    rate, values = 0, []
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack("<I", data[offset + 4:offset + 8])[0]
        body = data[offset + 8:offset + 8 + size]
        if chunk == b"fmt ":
            rate = struct.unpack("<I", body[4:8])[0]
        elif chunk == b"data":
            values = struct.unpack("<%df" % (len(body) // 4), body)
        offset += 8 + size + (size & 1)
    return values, rate


def decibels(value):
    return 20 * math.log10(value) if value > 0 else -200.0


def main():
    command = sys.argv[1]
    if command == "write":
        template, plugin, state, midi, session = sys.argv[2:7]
        open(midi, "wb").write(clip())
        text = open(template).read()
        text = text.replace("@PLUGIN@", plugin).replace("@CLIP@", midi)
        text = text.replace("@STATE@", pack_state(open(state, "rb").read()))
        open(session, "w").write(text)
    elif command == "state":
        element = plugin_element(sys.argv[2])
        configs = [c for c in element.iter("config") if c.get("key") == "state"]
        if len(configs) != 1:
            raise SystemExit("no saved state")
        open(sys.argv[3], "wb").write(unpack_state(configs[0].text or ""))
    elif command == "params":
        element = plugin_element(sys.argv[2])
        values = sorted((int(p.get("index")), p.text) for p in element.iter("param"))
        for index, value in values:
            print("%d\t%s" % (index, value))
    elif command == "take":
        channels, rate = samples(sys.argv[2])
        if len(channels) != 2:
            raise SystemExit("take: %d channels" % len(channels))
        left, right = channels
        peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
        differ = max(abs(a - b) for a, b in zip(left, right))
        onset = next((i for i, v in enumerate(left) if abs(v) > 0.01), -rate) / rate
        print("%.2f\t%.6f\t%.3f" % (decibels(peak), differ, onset))
    elif command == "peak":
        values, _ = read_float_wav(sys.argv[2])
        print("%.2f" % decibels(max(abs(v) for v in values)))
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
