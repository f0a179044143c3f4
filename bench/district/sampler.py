#!/usr/bin/env python3
"""Samples resident memory and CPU time of processes once a second from /proc.

sampler.py OUT PID... writes lines "<epoch s> <pid> <rss kB> <utime+stime ticks>" and
"<epoch s> load <1-minute load average>" until killed.
"""
import sys
import time


def sample(pid):
    try:
        with open('/proc/%s/status' % pid) as f:
            rss = next((int(l.split()[1]) for l in f if l.startswith('VmRSS:')), 0)
        with open('/proc/%s/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return rss, int(fields[11]) + int(fields[12])
    except (OSError, StopIteration, IndexError, ValueError):
        return None


def main():
    out, pids = sys.argv[1], sys.argv[2:]
    with open(out, 'w') as f:
        while True:
            now = time.time()
            for pid in pids:
                s = sample(pid)
                if s:
                    f.write('%.3f %s %d %d\n' % (now, pid, s[0], s[1]))
            with open('/proc/loadavg') as la:
                f.write('%.3f load %s\n' % (now, la.read().split()[0]))
            f.flush()
            time.sleep(1)


if __name__ == '__main__':
    main()
