# SPDX-License-Identifier: GPL-3.0-or-later
"""Real parts for the load and latency runs: a private cupsd with a raw capture queue, the
fake billing backend, and korvel-print --background with its own settings file. Shared by
bench/run and scripts/load-test."""
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CAPTURE_PPD = os.path.join(ROOT, 'tests', 'fixtures', 'cups', 'capture.ppd')


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def can_connect(port, host='127.0.0.1'):
    try:
        with socket.create_connection((host, port), timeout=0.5):
            return True
    except OSError:
        return False


def wait_for(predicate, timeout, interval=0.01):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(interval)
    return predicate()


def rss_kb(pid, field='VmRSS'):
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith(field + ':'):
                return int(line.split()[1])
    return 0


def reset_peak(pid):
    """Starts a new VmHWM measurement (Linux: writing 5 to clear_refs)."""
    with open(f'/proc/{pid}/clear_refs', 'w') as f:
        f.write('5')


def memory_kb(pid):
    """RSS, PSS and private dirty memory of a process in KB, from /proc/PID/smaps_rollup. RSS
    counts every resident page, the clean library pages other processes share and the kernel
    may drop at any time among them; PSS divides each shared page among its sharers; private
    dirty is what the process alone holds and the machine cannot take back without swap. None
    when this user may not read it."""
    fields = {}
    try:
        f = open(f'/proc/{pid}/smaps_rollup')
    except PermissionError:
        # The service makes itself undumpable (no core file with the token); then only root
        # may read its memory map.
        return None
    with f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[0].endswith(':'):
                fields[parts[0][:-1]] = int(parts[1])
    return {'rss': fields.get('Rss', 0), 'pss': fields.get('Pss', 0), 'dirty': fields.get('Private_Dirty', 0)}


def idle_memory_kb(pid, samples=5, interval=0.5):
    """memory_kb() of a process at rest: the median of a few readings, so a passing allocation
    (a timer's work, a spooler query) does not make the figure."""
    readings = []
    for i in range(samples):
        if i:
            time.sleep(interval)
        readings.append(memory_kb(pid))
        if readings[-1] is None:
            return None
    return {key: sorted(r[key] for r in readings)[samples // 2] for key in readings[0]}


class PeakMemory:
    """Samples memory_kb() of a process on a thread, as often as it can read it, and keeps the
    highest figure of each kind seen until stop()."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = memory_kb(pid)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while self.peak is not None and not self._stop.is_set():
            try:
                now = memory_kb(self.pid)
            except OSError:
                return
            if now is None:
                return
            for key, value in now.items():
                self.peak[key] = max(self.peak[key], value)
            time.sleep(0.0005)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak


class Xvfb:
    """An X server of its own, on a display it picks itself (-displayfd)."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x800x24',
                                      '-nolisten', 'tcp'], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        said = b''
        with os.fdopen(read_end, 'rb') as f:
            while not said.endswith(b'\n'):
                chunk = f.read(1)
                if not chunk:
                    break
                said += chunk
        if not said.strip().isdigit():
            self.close()
            raise RuntimeError('Xvfb did not start')
        self.display = ':' + said.strip().decode()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class Cupsd:
    """cupsd in a temporary folder, reached through CUPS_SERVER by every child."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='korvel-bench-cups-')
        os.chmod(self.dir, 0o755)
        for sub in ('spool', 'state', 'cache', 'tmp', 'log', 'ppd', 'out'):
            os.makedirs(os.path.join(self.dir, sub))
        os.chmod(os.path.join(self.dir, 'out'), 0o777)
        os.chmod(os.path.join(self.dir, 'tmp'), 0o1777)
        if os.geteuid() == 0:
            user, group, system_group = 'lp', 'lp', 'root'
        else:
            import grp
            import pwd
            user = pwd.getpwuid(os.geteuid()).pw_name
            group = system_group = grp.getgrgid(os.getegid()).gr_name
        d = self.dir
        with open(os.path.join(d, 'cups-files.conf'), 'w') as f:
            f.write(f'ServerRoot {d}\nRequestRoot {d}/spool\nStateDir {d}/state\nCacheDir {d}/cache\n'
                    f'TempDir {d}/tmp\nAccessLog {d}/log/access_log\nErrorLog {d}/log/error_log\n'
                    f'PageLog {d}/log/page_log\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\n'
                    f'FileDevice Yes\nPrintcap {d}/printcap\nSystemGroup {system_group}\nUser {user}\n'
                    f'Group {group}\n')
        self.socket = os.path.join(d, 'cups.sock')
        with open(os.path.join(d, 'cupsd.conf'), 'w') as f:
            f.write(f'Listen {self.socket}\nListen 127.0.0.1:{free_port()}\nBrowsing No\nWebInterface No\n'
                    'LogLevel warn\nMaxJobs 0\n<Policy default>\n  <Limit All>\n    Order deny,allow\n'
                    '  </Limit>\n</Policy>\n')
        self.proc = subprocess.Popen(['cupsd', '-f', '-c', f'{d}/cupsd.conf', '-s', f'{d}/cups-files.conf'],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        if not wait_for(self._ready, 15):
            self.close()
            raise RuntimeError('cupsd did not start')

    def _ready(self):
        s = socket.socket(socket.AF_UNIX)
        try:
            s.connect(self.socket)
            return True
        except OSError:
            return False
        finally:
            s.close()

    def add_capture_queue(self, name):
        out = os.path.join(self.dir, 'out', name + '.bin')
        subprocess.run(['lpadmin', '-p', name, '-E', '-v', 'file://' + out, '-P', CAPTURE_PPD],
                       env=self.env, check=True, capture_output=True)
        return out

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


class FakeBackend:
    def __init__(self, build, token, extra=()):
        self.dir = tempfile.mkdtemp(prefix='korvel-bench-backend-')
        port_file = os.path.join(self.dir, 'port')
        exe = find_file(build, 'fake-billing-backend')
        self.proc = subprocess.Popen([exe, '--port-file', port_file, '--require-token', token, *extra],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(port_file) and os.path.getsize(port_file) > 0, 30):
            self.close()
            raise RuntimeError('the fake backend did not start')
        with open(port_file) as f:
            self.port = int(f.read().strip())
        self.url = f'http://127.0.0.1:{self.port}'

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


def find_file(build, name):
    for dirpath, _, files in os.walk(build):
        if name in files and os.access(os.path.join(dirpath, name), os.X_OK):
            return os.path.join(dirpath, name)
    raise RuntimeError(f'{name} is not built in {build}')


def write_settings(config_home, api_url, token, port, queue_name, paper='mm80'):
    os.makedirs(os.path.join(config_home, 'Korvel'), exist_ok=True)
    printer = json.dumps({'name': queue_name, 'address': queue_name, 'type': 'windowsPrinter',
                          'paperWidth': paper}, separators=(',', ':'))
    # QSettings' INI form: strings with commas or quotes are quoted, quotes escaped.
    quoted = '"' + printer.replace('\\', '\\\\').replace('"', '\\"') + '"'
    with open(os.path.join(config_home, 'Korvel', 'korvel-print.ini'), 'w') as f:
        f.write(f'[General]\napi_url={api_url}\napi_token={token}\nserver_port={port}\n'
                f'printer_config={quoted}\n')


class Background:
    """korvel-print --background: events read on a thread, diagnostics kept."""

    def __init__(self, exe, config_home, port, env=None):
        self.port = port
        environment = dict(env or os.environ, XDG_CONFIG_HOME=config_home, QT_QPA_PLATFORM='offscreen')
        environment.pop('DBUS_SESSION_BUS_ADDRESS', None)
        self.started_at = time.monotonic()
        self.proc = subprocess.Popen([exe, '--background'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=environment)
        self.events = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read_events, daemon=True).start()
        threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read_events(self):
        for line in self.proc.stdout:
            try:
                self.events.put((time.monotonic(), json.loads(line)))
            except ValueError:
                self.events.put((time.monotonic(), {'event': 'not-json', 'data': line.decode(errors='replace')}))

    def _read_stderr(self):
        for line in self.proc.stderr:
            self.stderr.append(line.decode(errors='replace'))

    def wait_event(self, name, match=lambda d: True, timeout=30):
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return None
            try:
                at, event = self.events.get(timeout=left)
            except queue.Empty:
                return None
            if event.get('event') == name and match(event.get('data', {})):
                return at, event['data']

    def wait_running(self, timeout=30):
        return self.wait_event('serverStatus', lambda d: d.get('running'), timeout)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b'{"command":"stop"}\n')
                self.proc.stdin.flush()
                self.proc.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


def http_request(port, method, path, body=b'', timeout=10):
    """One request on its own connection; returns (status, body)."""
    with socket.create_connection(('127.0.0.1', port), timeout=timeout) as s:
        head = f'{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n'
        if method == 'POST':
            head += f'Content-Type: application/json\r\nContent-Length: {len(body)}\r\n'
        s.sendall(head.encode() + b'\r\n' + body)
        data = b''
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    header, _, payload = data.partition(b'\r\n\r\n')
    return int(header.split(b' ')[1]), payload
