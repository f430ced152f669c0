#!/usr/bin/env python3
"""Writes pib_golden.inc: for single-bump SS-SU histograms, the piB code that numpy finds by correlating the
box-smoothed histogram with the piB template (computed here from its closed form, not from the analysis).
Run with a Python that has numpy: python3 pib_golden.py > pib_golden.inc"""
import numpy as np

LOW, HIGH, LENGTH = -2000, 30000, 6000
HALF = int(np.log(0.2 + 1) / 0.001 / 2)  # 91


def template():
    t = np.zeros(LENGTH)
    for j in range(1, LENGTH - 1):
        x = j / (LENGTH - 1) * 3 * np.pi - 2 * np.pi
        if x < -np.pi / 2:
            t[j] = (2 / 3) * -0.5894
        elif x < np.pi / 2:
            t[j] = np.sin(2 * x) / (2 * x)
    t[: LENGTH - 1] -= t.mean()
    return t


def pib(histogram, t):
    smoothed = np.zeros(len(histogram))
    smoothed[HALF : len(histogram) - HALF] = np.convolve(histogram, np.ones(2 * HALF + 1), "valid")
    peak = int(np.argmax(t)) if t.max() > 0 else 0
    c = np.zeros(len(histogram))
    corr = np.correlate(smoothed, t, "valid")
    c[peak : peak + len(corr)] = corr
    return int(np.argmax(c)) + LOW if c.max() > 0 else 0


CASES = [(3000, 150, 500), (6500, 300, 2000), (1000, 80, 100), (12000, 600, 5000), (-500, 200, 800),
         (20000, 50, 40)]

t = template()
k = np.arange(LOW, HIGH + 1)
print("// Written by pib_golden.py: {Centre, Width, Count, piB code}.")
for centre, width, count in CASES:
    h = np.trunc(count * np.exp(-(((k - centre) / width) ** 2) / 2)).astype(np.int64)
    print("{%d, %d, %d, %d}," % (centre, width, count, pib(h, t)))
