#!/usr/bin/python3
"""An independent check of the limb-movement analysis over the demo night.

Usage: lm_oracle.py EDF_INSPECT DEMO_NIGHT.edf [RIGHT_LABEL LEFT_LABEL]
       lm_oracle.py --time ROUNDS DEMO_NIGHT.edf   (the median seconds of filtering, detection and
                                                    post-processing on the arrays already in memory)

Reads the leg EMG of the recording with numpy (its own EDF reader), filters it with scipy using the filter
designs written out from their formulas (50-Hz notch of 3 Hz bandwidth, first-order 15-Hz high-pass, each
starting in the steady state of its first input, after a 100-s lead-in), rectifies it, finds movements by
run lengths of samples at or above 7 uV with gaps of up to 0.1 s bridged, and applies the post-processing
(minimum 0.5 s, same-leg merge within 0.5 s, bilateral window 0.5 s, maximum 10 s). Its events are compared
with those of `edf-inspect --analyse LM` and with the leg movements the demo night planned (its "Limb
movement" annotations). Shares no code with the program. Exit code 0 when both comparisons hold.
"""
import json
import math
import subprocess
import sys

import numpy as np
import scipy.signal

THRESHOLD, GAP, MIN_DUR, MAX_DUR, MERGE, BILATERAL, LEAD_IN = 7.0, 0.1, 0.5, 10.0, 0.5, 0.5, 100


def read_edf(path):
    """Header, physical signals by label and the TAL annotations (onset, duration, text)."""
    with open(path, "rb") as f:
        raw = f.read()
    ns = int(raw[252:256])
    records, duration = int(raw[236:244]), float(raw[244:252])
    field = lambda offset, width: [raw[offset + i * width:offset + (i + 1) * width].decode("latin-1").strip()
                                   for i in range(ns)]
    base = 256
    labels = field(base, 16)
    base += ns * (16 + 80)
    dims = field(base, 8)
    base += ns * 8
    pmin = [float(v) for v in field(base, 8)]
    pmax = [float(v) for v in field(base + ns * 8, 8)]
    dmin = [float(v) for v in field(base + ns * 16, 8)]
    dmax = [float(v) for v in field(base + ns * 24, 8)]
    spr = [int(v) for v in field(base + ns * 32 + ns * 80, 8)]
    header = 256 * (ns + 1)
    data = np.frombuffer(raw, dtype="<i2", offset=header, count=records * sum(spr)).reshape(records, sum(spr))
    signals, annotations, start = {}, [], 0
    for i in range(ns):
        block = data[:, start:start + spr[i]]
        start += spr[i]
        if labels[i] == "EDF Annotations":
            for tal in block.tobytes().split(b"\x00"):
                parts = tal.split(b"\x14")
                if len(parts) < 3:
                    continue
                onset, _, dur = parts[0].partition(b"\x15")
                for text in parts[1:-1]:
                    if text:
                        annotations.append((float(onset), float(dur) if dur else 0.0, text.decode("latin-1")))
            continue
        gain = (pmax[i] - pmin[i]) / (dmax[i] - dmin[i])
        signals[labels[i]] = (pmin[i] + (block.reshape(-1).astype(np.float64) - dmin[i]) * gain,
                              spr[i] / duration, dims[i])
    return signals, annotations


def designs(fs):
    """(b, a) of the notch and the high-pass, in scipy's form."""
    t = 1.0 / fs
    w0, w1 = 2 * math.pi * 50 * t, 2 * math.pi * (50 - 3 / 2) * t
    dc, ds = math.cos(w0) - math.cos(w1), math.sin(w0) - math.sin(w1)
    r = 1 - math.sqrt(dc * dc + ds * ds) * math.sqrt(math.e ** 2 - 1)
    c, s = math.cos(w0), math.sin(w0)
    notch = ([1.0, -2 * c, c * c + s * s], [1.0, -2 * r * c, r * r * (c * c + s * s)])
    k = 2 * math.pi * 15 * (t / 2)
    hp = ([1 / (k + 1), -1 / (k + 1)], [1.0, (k - 1) / (k + 1)])
    return [notch, hp]


def rectified(x, fs):
    """The filtered, rectified signal after the lead-in settled the filters."""
    lead = x[:int(round(LEAD_IN * fs))]
    states, first = [], lead[0]
    for b, a in designs(fs):
        zi = scipy.signal.lfilter_zi(b, a) * first
        out, zf = scipy.signal.lfilter(b, a, lead, zi=zi)
        states.append(zf)
        first, lead = out[0], out
    y = x
    for (b, a), zf in zip(designs(fs), states):
        y, _ = scipy.signal.lfilter(b, a, y, zi=zf)
    return np.abs(y)


def raw_movements(y, fs, leg):
    """Runs of samples at or above the threshold, gaps of up to 0.1 s bridged; one still on at the end goes."""
    gap = int(math.floor(fs * GAP + 0.5))
    above = np.flatnonzero(y >= THRESHOLD * 1.0)
    if above.size == 0:
        return []
    splits = np.flatnonzero(np.diff(above) > gap + 1)
    starts = np.concatenate(([above[0]], above[splits + 1]))
    ends = np.concatenate((above[splits], [above[-1]]))
    events = []
    for s, e in zip(starts, ends):
        if e + gap + 1 > y.size - 1:
            continue  # never ended within the data
        if e > s:
            events.append([s / fs, (e - s) / fs, leg])
    return events


def post_process(events):
    events = sorted(events, key=lambda e: e[0])
    i = 0
    while i < len(events):
        if events[i][1] < MIN_DUR:
            del events[i]
            continue
        j = i + 1
        while j < len(events) and events[j][0] <= events[i][0] + events[i][1] + MERGE:
            if events[j][2] == events[i][2]:
                events[i][1] = events[j][0] - events[i][0] + events[j][1]
                del events[j]
            else:
                j += 1
        i += 1
    i = 0
    while i < len(events):
        limit = events[i][0] + events[i][1] + BILATERAL
        while i + 1 < len(events) and events[i + 1][0] <= limit:
            del events[i + 1]
        i += 1
    return [e for e in events if e[1] <= MAX_DUR]


def oracle_events(signals, labels):
    events = []
    for leg, label in enumerate(labels):
        x, fs, dim = signals[label]
        scale = {"uV": 1.0, "mV": 1e3, "V": 1e6}[dim]
        events += raw_movements(rectified(x * scale, fs), fs, leg)
    return post_process(events)


def time_rounds(rounds, path):
    import statistics
    import time
    signals, _ = read_edf(path)
    seconds = []
    for _ in range(rounds):
        start = time.perf_counter()
        oracle_events(signals, ["EMG Leg R", "EMG Leg L"])
        seconds.append(time.perf_counter() - start)
    print(f"{statistics.median(seconds):.6g}")


def main():
    if sys.argv[1] == "--time":
        time_rounds(int(sys.argv[2]), sys.argv[3])
        return
    inspect, path = sys.argv[1], sys.argv[2]
    labels = sys.argv[3:5] if len(sys.argv) > 4 else ["EMG Leg R", "EMG Leg L"]
    signals, annotations = read_edf(path)
    ours = oracle_events(signals, labels)

    with open(path, "rb") as f:
        raw = f.read(256)
        raw += f.read(256 * int(raw[252:256]))
    ns = int(raw[252:256])
    all_labels = [raw[256 + i * 16:256 + (i + 1) * 16].decode("latin-1").strip() for i in range(ns)]
    args = [inspect, "--analyse", "LM"] + sum([["--signal", f"0:({all_labels.index(l)})"] for l in labels], []) + [path]
    program = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)["events"]
    ok = len(program) == len(ours)
    worst = 0.0
    for p, o in zip(program, ours):
        worst = max(worst, abs(p["onset"] - o[0]), abs(p["duration"] - o[1]))
        ok = ok and p["input"] == o[2]
    ok = ok and worst <= 0.01
    print(f"scipy oracle: {len(ours)} movements, program: {len(program)}, largest difference {worst:.4f} s")

    planned = [(a[0], a[1]) for a in annotations if a[2].startswith("Limb movement")]
    found = sum(1 for o in ours if any(abs(o[0] - s) <= 0.25 for s, _ in planned))
    matched = [min(planned, key=lambda p: abs(p[0] - o[0])) for o in ours]
    durations = [abs(o[1] - p[1]) for o, p in zip(ours, matched)]
    print(f"planned: {len(planned)}, detected near a planned onset: {found} of {len(ours)}, "
          f"median duration difference {np.median(durations) if durations else 0:.3f} s")
    plan_ok = len(ours) > 0 and found >= 0.9 * len(ours) and found >= 0.8 * len(planned)
    sys.exit(0 if ok and plan_ok else 1)


if __name__ == "__main__":
    main()
