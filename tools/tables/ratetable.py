#!/usr/bin/env python3
"""Prints the 16.16 rate ratios of XModule::getc4spd: the 12 semitones
floor(65536 * 2^(n/12)), then the 128 finetune steps floor(65536 * 2^(k/1536))."""
from decimal import Decimal, getcontext

getcontext().prec = 60


def ratio(num, den):
    return int((Decimal(65536) * (Decimal(2) ** (Decimal(num) / Decimal(den)))).to_integral_value(rounding="ROUND_FLOOR"))


table = [ratio(n, 12) for n in range(12)] + [ratio(k, 1536) for k in range(128)]
for i in range(0, len(table), 10):
    print("    " + ", ".join(str(v) for v in table[i:i + 10]) + ",")
