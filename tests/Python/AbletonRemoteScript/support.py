"""Shared set-up for the tests of Tavrel's control-surface script: the stub
of Live (Platform/SimulatedLive/stub_live) on the path, the script package
importable, and a real bridge server in a temporary home."""
import sys

sys.dont_write_bytecode = True

import json  # noqa: E402
import os  # noqa: E402
import shutil  # noqa: E402
import socket  # noqa: E402
import tempfile  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'Platform', 'SimulatedLive', 'stub_live'))
sys.path.insert(0, os.path.join(ROOT, 'Resources', 'AbletonRemoteScript'))

import Live  # noqa: E402
import scenario  # noqa: E402
from Tavrel import protocol, server  # noqa: E402
from Tavrel.commands import Commands  # noqa: E402
from Tavrel.jobs import Job, MainThreadJobs  # noqa: E402


def world(**options):
    """A fresh scenario set, its Commands and a job queue that runs them."""
    application, song = scenario.build(**options)
    Live.Application.set_application(application)
    commands = Commands(application, 12)
    log = []
    jobs = MainThreadJobs(commands.perform, log.append)
    return application, song, commands, jobs, log


def run(application, jobs, op, ticks=200, **arguments):
    """Runs one command as Live would, ticking until it is done: (result, error)."""
    job = Job(op, arguments)
    jobs.submit(job)
    for _ in range(ticks):
        application.tick()
        jobs.run()
        if job.wait(0):
            return job.result, job.error
    raise AssertionError('%s never finished' % op)


class TemporaryHome(object):
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix='tavrel-script-')
        self.folder = server.bridge_folder(self.path)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


class Harness(object):
    """A BridgeServer in a temporary home whose jobs run on a thread standing
    in for Live's main thread (not started with tick=False)."""

    def __init__(self, perform, tick=True):
        self.home = TemporaryHome().__enter__()
        self.log = []
        self.jobs = MainThreadJobs(perform, self.log.append)
        self.server = server.BridgeServer(self.home.folder, 12, self.jobs.submit, self.log.append)
        self.server.start()
        self._stop = threading.Event()
        self._ticker = threading.Thread(target=self._tick, daemon=True)
        if tick:
            self._ticker.start()

    def _tick(self):
        while not self._stop.is_set():
            self.jobs.run()
            time.sleep(0.002)

    def token(self):
        with open(self.server.token_path, encoding='utf-8') as stream:
            return stream.read().strip()

    def close(self):
        self._stop.set()
        if self._ticker.is_alive():
            self._ticker.join()
        self.server.stop()
        self.home.__exit__()


class Client(object):
    def __init__(self, harness):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(5)
        self.socket.connect(harness.server.socket_path)
        self.reader = protocol.LineReader()
        self.harness = harness

    def send(self, data):
        self.socket.sendall(data)

    def send_object(self, message):
        self.send(protocol.encode(message))

    def receive(self):
        """The next message, or None once the script closed the connection."""
        while True:
            line = self.reader.next_line()
            if line is not None:
                return json.loads(line.decode('utf-8'))
            data = self.socket.recv(65536)
            if not data:
                return None
            self.reader.feed(data)

    def handshake(self, token=None):
        hello = self.receive()
        self.send_object({'proof': protocol.proof(token or self.harness.token(), hello['nonce'])})
        return hello, self.receive()

    def request(self, op, request_id=1, **arguments):
        self.send_object(dict(arguments, op=op, id=request_id))
        return self.receive()

    def close(self):
        self.socket.close()
