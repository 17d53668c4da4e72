#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Click to paper against a distant backend: the fake backend over TLS (its test certificate
trusted by this run only) behind a proxy that holds every chunk for half of a 50 ms round trip
each way. Reports POST /print to the last byte in the spooler's queue, minus the `lp -o raw`
floor of the same bytes, in round trips: cold (the first print after start) and warm (the
tenth). Also how soon GET /jobs/{id}?wait= answers after the job's end (p50).
It reports; it never fails because a figure misses its target.

Usage: bench/roundtrip/roundtrip.py [BUILD_DIR]"""
import asyncio
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import harness  # noqa: E402

TOKEN = 'bench-vendor-token'
ROUND_TRIP = 0.050
PRINTS = 10
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CERT = os.path.join(ROOT, 'tests', 'fixtures', 'fake_backend', 'tls', 'cert.pem')


def log(text):
    print(text, file=sys.stderr, flush=True)


class DelayProxy:
    """Forwards 127.0.0.1:port to the backend, each chunk held half a round trip each way."""

    def __init__(self, target_port, round_trip):
        self.target_port = target_port
        self.half = round_trip / 2
        self.port = harness.free_port()
        self.connections = 0
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        threading.Thread(target=self._run, args=(ready,), daemon=True).start()
        ready.wait(10)

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)
        server = self.loop.run_until_complete(asyncio.start_server(self._serve, '127.0.0.1', self.port))
        ready.set()
        self.loop.run_forever()
        server.close()

    async def _pipe(self, reader, writer):
        try:
            while True:
                chunk = await reader.read(65536)
                if not chunk:
                    break
                # Held in order: a later chunk never overtakes an earlier one.
                await asyncio.sleep(self.half)
                writer.write(chunk)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    async def _serve(self, client_reader, client_writer):
        self.connections += 1
        backend_reader, backend_writer = await asyncio.open_connection('127.0.0.1', self.target_port)
        await asyncio.gather(self._pipe(client_reader, backend_writer), self._pipe(backend_reader, client_writer))


def wait_written(path, before, timeout=30):
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            st = os.stat(path)
            if st.st_mtime_ns != before and st.st_size > 0:
                # Rewritten per job: settled when the size stops growing.
                if last == st.st_size:
                    return time.monotonic()
                last = st.st_size
        except FileNotFoundError:
            pass
        time.sleep(0.0005)
    return None


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except FileNotFoundError:
        return 0


def lp_floor(cups, device, data, runs=5):
    """Seconds from `lp -o raw` to the bytes in the capture file."""
    with tempfile.NamedTemporaryFile(suffix='.bin', delete=False) as f:
        f.write(data)
        path = f.name
    times = []
    for _ in range(runs):
        before = mtime(device)
        start = time.monotonic()
        subprocess.run(['lp', '-d', 'capture', '-o', 'raw', path], env=cups.env, check=True, capture_output=True)
        done = wait_written(device, before)
        if done:
            times.append(done - start)
    os.unlink(path)
    return statistics.median(times) if times else None


def trusting_wrapper(exe, workdir):
    """A launcher that runs the service where the system's certificate folder also holds the
    test CA: a copy of /etc/ssl/certs bind-mounted over the original in a mount namespace of the
    service's own, so nothing outside this run trusts it."""
    certs = os.path.join(workdir, 'certs')
    shutil.copytree('/etc/ssl/certs', certs, symlinks=False)
    shutil.copy(CERT, os.path.join(certs, 'korvel-test-ca.pem'))
    subprocess.run(['openssl', 'rehash', certs], check=True, capture_output=True)
    wrapper = os.path.join(workdir, 'korvel-print-trusting')
    with open(wrapper, 'w') as f:
        f.write('#!/bin/sh\n'
                f'exec unshare --mount --propagation private sh -c '
                f'\'mount --bind "$0" /etc/ssl/certs && exec "$1" --background\' "{certs}" "{exe}"\n')
    os.chmod(wrapper, 0o755)
    return wrapper


def request_json(port, method, path, body=b'', timeout=70):
    status, payload = harness.http_request(port, method, path, body, timeout)
    return status, json.loads(payload or b'null')


def run_prints(exe, build, cups, device, round_trip):
    """Spans of PRINTS prints (seconds), connections the backend saw, ?wait= gaps, last receipt."""
    backend = harness.FakeBackend(build, TOKEN, ('--tls', '--keep-alive'))
    proxy = DelayProxy(backend.port, round_trip)
    config = tempfile.mkdtemp(prefix='korvel-bench-roundtrip-')
    bg = None
    try:
        port = harness.free_port()
        harness.write_settings(config, f'https://127.0.0.1:{proxy.port}', TOKEN, port, 'capture', 'mm80')
        bg = harness.Background(trusting_wrapper(exe, config), config, port, env=cups.env)
        if not bg.wait_running():
            raise RuntimeError('the service did not start: ' + ''.join(bg.stderr))
        spans = []
        wait_gaps = []
        for i in range(PRINTS):
            before = mtime(device)
            start = time.monotonic()
            status, accepted = request_json(port, 'POST', '/print', b'{"type":"invoice","id":1001}')
            if status != 202:
                raise RuntimeError(f'print {i}: {status} {accepted}')
            written = wait_written(device, before)
            # The outcome through ?wait=, against when the service reported the job's end.
            status, job = request_json(port, 'GET', f'/jobs/{accepted["job_id"]}?wait=30')
            answered = time.monotonic()
            ended = bg.wait_event('jobStatus', lambda d: d.get('id') == accepted['job_id'] and
                                  d.get('status') in ('done', 'failed'), 30)
            if written is None or job.get('status') != 'done':
                raise RuntimeError(f'print {i} did not print: {job} ' + ''.join(bg.stderr[-5:]))
            spans.append(written - start)
            if ended:
                wait_gaps.append(max(0.0, answered - ended[0]))
        with open(device, 'rb') as f:
            receipt = f.read()
        return spans, proxy.connections, wait_gaps, receipt
    finally:
        if bg:
            bg.close()
        backend.close()
        shutil.rmtree(config, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build')
    exe = harness.find_file(build, 'korvel-print')
    results = {'round_trip_ms': ROUND_TRIP * 1000}
    cups = harness.Cupsd()
    try:
        device = cups.add_capture_queue('capture')
        # The same prints with no delay on the way: what the far backend adds is the difference.
        near, _, _, _ = run_prints(exe, build, cups, device, 0.0)
        far, connections, wait_gaps, receipt = run_prints(exe, build, cups, device, ROUND_TRIP)
        floor = lp_floor(cups, device, receipt)
    finally:
        cups.close()
    warm_far = statistics.median(far[1:])
    warm_near = statistics.median(near[1:])
    results.update({
        'floor_ms': floor * 1000 if floor else None,
        'cold_ms': far[0] * 1000, 'warm_ms': far[-1] * 1000, 'warm_median_ms': warm_far * 1000,
        'cold_rt_by_difference': (far[0] - near[0]) / ROUND_TRIP,
        'warm_rt_by_difference': (warm_far - warm_near) / ROUND_TRIP,
        'backend_connections': connections,
        'wait_gap_p50_ms': statistics.median(wait_gaps) * 1000 if wait_gaps else None,
    })
    if floor:
        results['cold_rt'] = (far[0] - floor) / ROUND_TRIP
        results['warm_rt'] = (far[-1] - floor) / ROUND_TRIP
    print(json.dumps(results))
    nan = float('nan')
    log('Round trips to the backend (50 ms each, TLS through a delaying proxy):')
    log(f"  POST /print -> queue minus the lp -o raw floor ({results['floor_ms'] or nan:.0f} ms): "
        f"cold {results.get('cold_rt', nan):.2f}, warm (tenth) {results.get('warm_rt', nan):.2f} round trips")
    log(f"  the same run minus one with no delay: cold {results['cold_rt_by_difference']:.2f}, "
        f"warm (median of 9) {results['warm_rt_by_difference']:.2f} round trips   targets: cold <= 3, warm <= 1.2")
    log(f"  spans: cold {results['cold_ms']:.0f} ms, warm median {results['warm_median_ms']:.0f} ms; "
        f"connections the backend saw over {PRINTS} prints: {connections}")
    log(f"  GET /jobs/{{id}}?wait= after the job's end, p50: {results['wait_gap_p50_ms']:.1f} ms   target <= 20")


if __name__ == '__main__':
    main()
