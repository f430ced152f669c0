#!/usr/bin/python3
"""scipy's welch over the benchmark's synthetic night, the yardstick and the oracle of bench_SpectrumBench.

Usage: welch_bench.py time ROUNDS SAMPLES FS N   prints the median time of one welch call in seconds.
       welch_bench.py values SAMPLES FS N        prints welch's N/2 + 1 values, one a line (%.17g).
welch runs with a boxcar window, nperseg N, noverlap 0, detrend "constant" and scaling "spectrum": the
periodogram of the display's frequency analysis, which equals it below N/2 and is twice it at N/2.
"""
import statistics
import sys
import time

import numpy as np
import scipy.signal


def night(samples, fs):
    t = np.arange(samples) / fs
    # The same EEG-like signal as the C++ side: alpha, a slow wave, mains hum and an offset.
    return 30 * np.sin(2 * np.pi * 10 * t) + 50 * np.sin(2 * np.pi * 0.8 * t) + 10 * np.sin(2 * np.pi * 50 * t) + 20


def welch(x, fs, n):
    return scipy.signal.welch(x, fs=fs, window="boxcar", nperseg=n, noverlap=0, detrend="constant",
                              scaling="spectrum")[1]


def main():
    if sys.argv[1] == "time":
        rounds, samples, fs, n = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
        x = night(samples, fs)
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            p = welch(x, fs, n)
            times.append(time.perf_counter() - start)
        assert np.isfinite(p).all()
        print(f"{statistics.median(times):.6g}")
    else:
        samples, fs, n = int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
        for v in welch(night(samples, fs), fs, n):
            print(f"{v:.17g}")


if __name__ == "__main__":
    main()
