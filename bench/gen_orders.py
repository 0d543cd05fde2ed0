#!/usr/bin/env python3
"""Writes a converting order file: dates as dd/mm/yyyy, amounts with thousands separators,
quoted text with commas and doubled quotes. Deterministic for a given row count. With a third
argument N, every Nth row has a customer name too long for its column (a row the server rejects)."""
import random
import sys

rows = int(sys.argv[1])
path = sys.argv[2]
bad_every = int(sys.argv[3]) if len(sys.argv) > 3 else 0
rnd = random.Random(42)
names = ["Acme Corp", "Müller & Söhne GmbH", 'O\'Brien "The Builder" Ltd', "Nordic Supply, AB",
         "Café Lumière", "Pacific Rim, Inc.", "Zeta Traders", "Ōsaka Bōeki K.K."]
cities = ["Berlin", "Dublin", "Oslo", "Lyon", "Osaka", "Austin"]
notes = ["", "Rush, deliver before noon", 'Box marked "fragile"', "Split shipment", "Call first"]


def quote(s):
    if any(c in s for c in ',"\n'):
        return '"' + s.replace('"', '""') + '"'
    return s


def money(v):
    return quote(f"{v:,.2f}")


with open(path, "w", encoding="utf-8", newline="\n") as f:
    f.write("id,order_date,ship_date,customer,city,qty,unit_price,amount,discount,note\n")
    for i in range(1, rows + 1):
        d, m, y = rnd.randint(1, 28), rnd.randint(1, 12), rnd.randint(2015, 2026)
        qty = rnd.randint(1, 500)
        price = rnd.randint(100, 500000) / 100
        line = ",".join([
            str(i), f"{d:02d}/{m:02d}/{y}", f"{min(d + 2, 28):02d}/{m:02d}/{y}",
            quote(rnd.choice(names)) if not bad_every or i % bad_every else "X" * 100, rnd.choice(cities), str(qty), money(price), money(price * qty),
            f"{rnd.randint(0, 30) / 2:.2f}", quote(rnd.choice(notes)),
        ])
        f.write(line + "\n")
