#!/usr/bin/env python3
"""Turns one district run's probe and samples into figures.

analyze.py RUN_DIR [WARMUP_S] prints a JSON object and writes RUN_DIR/summary.json.
Steady-state figures leave out the first WARMUP_S seconds after the main window (default 30),
when every unit is connected and read for the first time.
"""
import json
import os
import sys

TICK = os.sysconf('SC_CLK_TCK')


def pct(values, p):
    if not values:
        return None
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


def main():
    run = sys.argv[1]
    warmup = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    marks, late, status, cycles, falses = {}, [], [], [], []
    with open(os.path.join(run, 'probe.txt')) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == 'M':
                marks[p[1]] = (int(p[2]), int(p[3]))
            elif p[0] == 'L':
                late.append((int(p[1]), int(p[2])))
            elif p[0] == 'S':
                status.append(tuple(int(x) for x in p[1:6]))
            elif p[0] == 'C':
                cycles.append((int(p[1]), p[2]))
            elif p[0] == 'F':
                falses.append((int(p[1]), p[2]))
    with open(os.path.join(run, 'launch.txt')) as f:
        launch = int(f.read().strip())
    units = int(open(os.path.join(run, 'units.txt')).read())
    # A stall that lasts to the end of the run never ends in a timer firing: it counts as
    # one sample from the last firing to the moment the run was stopped.
    stop_path = os.path.join(run, 'stop.txt')
    stop_epoch = int(open(stop_path).read()) if os.path.exists(stop_path) else None
    if stop_epoch is None and os.path.exists(os.path.join(run, 'seconds.txt')):
        stop_epoch = launch + 1000 * int(open(os.path.join(run, 'seconds.txt')).read())
    open_stall = 0
    if stop_epoch and late and 'start' in marks:
        stop_ms = stop_epoch - marks['start'][0] + marks['start'][1]
        open_stall = max(0, stop_ms - late[-1][0] - 50)
        if open_stall > 0:
            late.append((stop_ms, open_stall))
    win_ms = marks['window'][1] if 'window' in marks else None
    steady_from = (win_ms or 0) + warmup * 1000
    steady = [l for t, l in late if t >= steady_from]
    whole = [l for t, l in late if win_ms is None or t >= win_ms]

    steady_span = ((late[-1][0] - steady_from) / 1000.0) if late and late[-1][0] > steady_from else 0
    stalled = sum(max(0, t - max(t - l, steady_from)) for t, l in late if l > 250 and t >= steady_from)
    stalled_pct = round(100.0 * stalled / 1000.0 / steady_span, 1) if steady_span else None
    durations, restarts, open_start = [], 0, None
    for t, what in cycles:
        if what == 'start':
            open_start = t
        elif what == 'restart':
            restarts += 1
            open_start = t
        elif what == 'stop' and open_start is not None:
            durations.append(t - open_start)
            open_start = None
    steady_durations = []
    open_start = None
    for t, what in cycles:
        if what in ('start', 'restart'):
            open_start = t
        elif what == 'stop' and open_start is not None:
            if open_start >= steady_from:
                steady_durations.append(t - open_start)
            open_start = None

    def online_at(sec):
        best = None
        for s in status:
            if s[0] - (win_ms or 0) <= sec * 1000:
                best = s[1]
        return best

    end_s = (status[-1][0] - (win_ms or 0)) / 1000.0 if status else 0
    online_track = {str(s): online_at(s) for s in (5, 15, 30, 60, 120, 180, 240, 300, 600) if s <= end_s + 1}
    steady_status = [s for s in status if s[0] >= steady_from]
    cpu = None
    if len(steady_status) >= 2:
        a, b = steady_status[0], steady_status[-1]
        cpu = 100.0 * (b[4] - a[4]) / TICK / ((b[0] - a[0]) / 1000.0)

    sims, load = {}, []
    manager_pid = None
    with open(os.path.join(run, 'samples.txt')) as f:
        rows = [l.split() for l in f if l.strip()]
    for r in rows:
        if r[1] == 'load':
            load.append(float(r[2]))
            continue
        if manager_pid is None:
            manager_pid = r[1]
        sims.setdefault(r[1], []).append((float(r[0]), int(r[2]), int(r[3])))
    procs = {}
    for pid, s in sims.items():
        if len(s) >= 2:
            procs[pid] = {
                'max_rss_mb': round(max(x[1] for x in s) / 1024.0, 1),
                'cpu_pct': round(100.0 * (s[-1][2] - s[0][2]) / TICK / max(1e-9, s[-1][0] - s[0][0]), 1),
            }
    manager = procs.pop(manager_pid, {})

    nice_path = os.path.join(run, 'nice.txt')
    result = {
        'units': units,
        'nice': int(open(nice_path).read()) if os.path.exists(nice_path) else 0,
        'run_s': round(end_s, 1),
        'launch_to_window_s': round((marks['window'][0] - launch) / 1000.0, 2) if 'window' in marks else None,
        'login_to_window_s': round((marks['window'][1] - marks['login'][1]) / 1000.0, 2)
        if 'window' in marks and 'login' in marks else None,
        'stall_steady_ms': {'p50': pct(steady, 50), 'p99': pct(steady, 99), 'max': max(steady) if steady else None},
        'stall_whole_ms': {'p50': pct(whole, 50), 'p99': pct(whole, 99), 'max': max(whole) if whole else None},
        'cycles_started': sum(1 for _, w in cycles if w in ('start', 'restart')),
        'cycles_completed': len(durations),
        'cycles_restarted': restarts,
        'cycle_ms_steady': {'p50': pct(steady_durations, 50), 'max': max(steady_durations) if steady_durations else None},
        'cycle_ms_all': {'p50': pct(durations, 50), 'max': max(durations) if durations else None},
        'online_over_time': online_track,
        'online_final': status[-1][1] if status else None,
        'online_max': max(s[1] for s in status) if status else None,
        'stall_open_at_end_ms': open_stall,
        'steady_time_in_stalls_over_250ms_pct': stalled_pct,
        'false_offline': len(falses),
        'false_offline_units': len(set(m for _, m in falses)),
        'manager_rss_max_mb': round(max(s[3] for s in status) / 1024.0, 1) if status else None,
        'manager_cpu_steady_pct': round(cpu, 1) if cpu is not None else None,
        'manager_cpu_whole_pct': manager.get('cpu_pct'),
        'simulators': list(procs.values()),
        'load_avg_mean': round(sum(load) / len(load), 2) if load else None,
        'manager_log_mb': round(int(open(os.path.join(run, 'manager-log-bytes.txt')).read()) / 1e6, 1)
        if os.path.exists(os.path.join(run, 'manager-log-bytes.txt')) else None,
    }
    with open(os.path.join(run, 'summary.json'), 'w') as f:
        json.dump(result, f, indent=1)
    print(json.dumps(result))


if __name__ == '__main__':
    main()
