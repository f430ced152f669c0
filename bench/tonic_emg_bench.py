#!/usr/bin/python3
"""scipy's form of the tonic EMG chain, the yardstick of bench_SingleSignalAnalysesBench.

Usage: tonic_emg_bench.py ROUNDS SIGNAL.f64 FS HP_SECTION NOTCH_HZ NOTCH_BW_HZ MEDIAN_S PERCENT PERCENTILE_S
SIGNAL.f64 holds the samples as native doubles (the benchmark writes them, so both sides filter the same
values); HP_SECTION is the high-pass as "b0,b1,b2,a1,a2" (y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2). Each round
filters the whole array: the high-pass twice (sosfilt), the notch (iirnotch with Q = centre / bandwidth, lfilter),
the rectifier, the running median (ndimage median_filter) and the running percentile (ndimage percentile_filter),
windows of round(FS x seconds) samples. Prints the median wall-clock and processor seconds of one round.
"""
import statistics
import sys
import time

import numpy as np
import scipy.ndimage
import scipy.signal


def chain(x, fs, sos, notch_hz, notch_bw, median_s, percent, percentile_s):
    y = scipy.signal.sosfilt(sos, x)
    y = scipy.signal.sosfilt(sos, y)
    b, a = scipy.signal.iirnotch(notch_hz, notch_hz / notch_bw, fs=fs)
    y = np.abs(scipy.signal.lfilter(b, a, y))
    y = scipy.ndimage.median_filter(y, size=max(1, round(fs * median_s)))
    return scipy.ndimage.percentile_filter(y, percent, size=max(1, round(fs * percentile_s)))


def main():
    rounds, path, fs = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
    b0, b1, b2, a1, a2 = (float(v) for v in sys.argv[4].split(","))
    sos = np.array([[b0, b1, b2, 1.0, a1, a2]])
    notch_hz, notch_bw, median_s, percent, percentile_s = (float(v) for v in sys.argv[5:10])
    x = np.fromfile(path, dtype=np.float64)
    wall, cpu = [], []
    for _ in range(rounds):
        start, start_cpu = time.perf_counter(), time.process_time()
        y = chain(x, fs, sos, notch_hz, notch_bw, median_s, percent, percentile_s)
        wall.append(time.perf_counter() - start)
        cpu.append(time.process_time() - start_cpu)
    assert np.isfinite(y).all()
    print(f"{statistics.median(wall):.6g} {statistics.median(cpu):.6g}")


if __name__ == "__main__":
    main()
