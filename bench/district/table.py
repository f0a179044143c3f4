#!/usr/bin/env python3
"""Markdown tables of district runs: table.py OUT_DIR LABEL... (one row per LABEL-UNITS run)."""
import glob
import json
import os
import sys


def fmt(v, unit=''):
    return '-' if v is None else ('%s%s' % (format(v, ',') if isinstance(v, int) else v, unit))


def main():
    out, labels = sys.argv[1], sys.argv[2:]
    runs = []
    for label in labels:
        for path in glob.glob(os.path.join(out, label + '-[0-9]*', 'summary.json')):
            with open(path) as f:
                runs.append((label, json.load(f)))
    runs.sort(key=lambda r: (r[1]['units'], labels.index(r[0])))
    print('| build | nice | units | probe until (s) | launch / login to window (s) | GUI stall p50 / p99 / max (ms), steady '
          '| steady time in stalls > 250 ms | checks started / searches ended / restarted | check p50 / max (ms) '
          '| units online at 15 / 30 / 60 / 120 s, end | false offline (units) | manager RSS max (MB) '
          '| manager CPU (% of one core) | load avg |')
    print('|---|---|---|---|---|---|---|---|---|---|---|---|---|---|')
    for label, d in runs:
        st, cy, on = d['stall_steady_ms'], d['cycle_ms_all'], d['online_over_time']
        print('| %s | %s | %s | %s | %s / %s | %s / %s / %s | %s %% | %s / %s / %s | %s / %s | %s / %s / %s / %s, %s '
              '| %s (%s) | %s | %s | %s |' % (
                  label, d.get('nice', 0), fmt(d['units']), fmt(d['run_s']), fmt(d['launch_to_window_s']),
                  fmt(d['login_to_window_s']), fmt(st['p50']), fmt(st['p99']), fmt(st['max']),
                  fmt(d.get('steady_time_in_stalls_over_250ms_pct')), d['cycles_started'],
                  d['cycles_completed'], d['cycles_restarted'], fmt(cy['p50']), fmt(cy['max']),
                  fmt(on.get('15')), fmt(on.get('30')), fmt(on.get('60')), fmt(on.get('120')),
                  fmt(d['online_final']), d['false_offline'], d['false_offline_units'],
                  fmt(d['manager_rss_max_mb']), fmt(d['manager_cpu_whole_pct']), fmt(d['load_avg_mean'])))
    print()
    print('| build | units | simulator processes: max RSS (MB) / CPU (% of one core) each | manager debug log (MB) |')
    print('|---|---|---|---|')
    for label, d in runs:
        sims = ', '.join('%s / %s' % (s['max_rss_mb'], s['cpu_pct']) for s in d['simulators'])
        print('| %s | %s | %s | %s |' % (label, fmt(d['units']), sims, fmt(d.get('manager_log_mb'))))


if __name__ == '__main__':
    main()
