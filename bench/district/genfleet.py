#!/usr/bin/env python3
"""Writes a district of N simulated units split over K simulator processes.

genfleet.py N K OUTDIR writes OUTDIR/fleet-0.json .. fleet-(K-1).json (the simulator's fleet
files, each unit with its own address, MAC and location) and OUTDIR/durezizedavi.vov, the
manager's device list naming the same units, so that the manager starts knowing all of them
and its online check brings them online.

Unit i (0-based) lives on 127.0.(1 + i // 254).(1 + i % 254) with MAC 02:00:7f:00:xx:yy;
rooms hold a TX and an RX; 12 buildings of 8 floors.
"""
import json
import os
import sys
from xml.sax.saxutils import quoteattr

BUILDINGS = 12
FLOORS = 8


def units(n):
    rooms = (n + 1) // 2
    per_floor = max(1, -(-rooms // (BUILDINGS * FLOORS)))
    for i in range(n):
        room = i // 2
        floor_index = room // per_floor
        b = (floor_index // FLOORS) % BUILDINGS
        fl = floor_index % FLOORS
        x, y = 1 + i // 254, 1 + i % 254
        name = '%s%d%03d' % (chr(ord('A') + b), fl + 1, room % per_floor + 1)
        model = 'OVT400' if i % 2 == 0 else 'OVR400'
        yield {
            'model': model,
            'room': name,
            'hostName': '%s-%s' % (model, name),
            'building': 'Building %s' % chr(ord('A') + b),
            'floor': 'Floor %d' % (fl + 1),
            'address': '127.0.%d.%d' % (x, y),
            'mac': '02:00:7f:00:%02x:%02x' % (x, y),
            'negotiation': 1 + i % 6,
        }


def main():
    n, k, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    os.makedirs(out, exist_ok=True)
    all_units = list(units(n))
    models = {
        'OVT400': {'type': 'TX', 'core': '2.3.1', 'inVideo': '1.8.0', 'extra': '1.2.4'},
        'OVR400': {'type': 'RX', 'core': '2.3.1', 'inVideo': '1.8.0', 'extra': '3.0.2'},
    }
    share = -(-n // k)
    for p in range(k):
        part = all_units[p * share:(p + 1) * share]
        with open(os.path.join(out, 'fleet-%d.json' % p), 'w') as f:
            json.dump({'models': models, 'units': part}, f)
    with open(os.path.join(out, 'durezizedavi.vov'), 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<vov ver="1.0">\n <devices>\n')
        for u in all_units:
            f.write('  <item name=%s comm_type="E_CT_TELNET" hostname=%s ipaddr=%s building=%s floor=%s '
                    'mac=%s/>\n' % tuple(quoteattr(v) for v in (
                        u['hostName'], u['hostName'], u['address'], u['building'], u['floor'], u['mac'])))
        f.write('  <schedules/>\n </devices>\n</vov>\n')


if __name__ == '__main__':
    main()
