#!/usr/bin/python3
"""scipy's sosfilt over the benchmark's synthetic night, the yardstick of bench_FilterBench.

Usage: sosfilt_bench.py ROUNDS SAMPLES FS SECTION...  where each SECTION is "b0,b1,b2,a1,a2" in the
form y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. Filters the whole array once per round and prints
the median throughput in samples per second by the processor time the rounds used, then by the wall clock.
"""
import statistics
import sys
import time

import numpy as np
import scipy.signal


def main():
    rounds, samples, fs = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    sos = np.array([[float(v) for v in s.split(",")[:3]] + [1.0] + [float(v) for v in s.split(",")[3:]]
                    for s in sys.argv[4:]])
    t = np.arange(samples) / fs
    # The same EEG-like second as the C++ side: alpha, a slow wave, mains hum and an offset.
    x = 30 * np.sin(2 * np.pi * 10 * t) + 50 * np.sin(2 * np.pi * 0.8 * t) + 10 * np.sin(2 * np.pi * 50 * t) + 20
    cpu_rates, wall_rates = [], []
    for _ in range(rounds):
        start, start_cpu = time.perf_counter(), time.process_time()
        y = scipy.signal.sosfilt(sos, x)
        cpu_rates.append(samples / (time.process_time() - start_cpu))
        wall_rates.append(samples / (time.perf_counter() - start))
    assert np.isfinite(y).all()
    print(f"{statistics.median(cpu_rates):.6g} {statistics.median(wall_rates):.6g}")


if __name__ == "__main__":
    main()
