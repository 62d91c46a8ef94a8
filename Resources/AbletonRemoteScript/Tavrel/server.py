# The application's way in: a Unix-domain socket and a token file in a
# private folder under the user's home. A client proves that it could read
# the token by answering a fresh challenge, then sends requests one at a time.
#
# Only the user may reach the bridge: the folder is 0700, the token 0600, and
# a client running as anyone else is turned away before the challenge.
#
# Every connection reads and writes on its own thread; the requests
# themselves run on Live's main thread (jobs.py). A connection that falls out
# of step (a line that is not a request, a reply that cannot be written
# whole, a job Live never got to) is closed rather than answered late.
import os
import secrets
import select
import socket
import stat
import struct
import threading
import time

from . import protocol
from .jobs import Job

SOCKET_NAME = 'live.sock'
TOKEN_NAME = 'live.token'
HANDSHAKE_SECONDS = 10.0
SEND_SECONDS = 10.0
# How long a request may wait for Live's main thread, loading included.
JOB_SECONDS = 120.0
MAX_CONNECTIONS = 4
POLL_SECONDS = 0.2


def bridge_folder(home=None):
    home = home if home is not None else os.path.expanduser('~')
    return os.path.join(home, 'Library', 'Application Support', 'Tavrel', 'bridge')


class SetupError(Exception):
    pass


class _Closed(Exception):
    pass


def prepare_folder(folder):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    info = os.lstat(folder)
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.getuid():
        raise SetupError('%s is not a folder of this user' % folder)
    if stat.S_IMODE(info.st_mode) & 0o077:
        os.chmod(folder, 0o700)


def write_private(path, content):
    """Written whole under another name, then renamed into place."""
    temporary = '%s.%d.tmp' % (path, os.getpid())
    if os.path.lexists(temporary):
        os.unlink(temporary)
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, 'O_NOFOLLOW', 0), 0o600)
    try:
        with os.fdopen(descriptor, 'w', encoding='utf-8') as stream:
            descriptor = None
            stream.write(content)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, path)
    except Exception:
        if descriptor is not None:
            os.close(descriptor)
        if os.path.lexists(temporary):
            os.unlink(temporary)
        raise


def peer_uid(connection):
    """The client's user id, or None where the system does not tell."""
    try:
        if hasattr(socket, 'SO_PEERCRED'):
            data = connection.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize('3i'))
            return struct.unpack('3i', data)[1]
        # macOS: LOCAL_PEERCRED at level SOL_LOCAL gives a struct xucred.
        data = connection.getsockopt(0, 0x001, 76)
        return struct.unpack_from('=II', data)[1]
    except (OSError, struct.error):
        return None


class BridgeServer(object):
    def __init__(self, folder, version, submit, log):
        self.folder = folder
        self.version = version
        self._submit = submit
        self._log = log
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._connections = set()
        self._threads = []
        self._listener = None
        self._token = None
        self._socket_identity = None

    @property
    def socket_path(self):
        return os.path.join(self.folder, SOCKET_NAME)

    @property
    def token_path(self):
        return os.path.join(self.folder, TOKEN_NAME)

    def start(self):
        prepare_folder(self.folder)
        # A socket left by a Live that crashed would refuse every client.
        if os.path.lexists(self.socket_path):
            os.unlink(self.socket_path)
        self._token = secrets.token_hex(32)
        write_private(self.token_path, self._token + '\n')
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(self.socket_path)
            os.chmod(self.socket_path, 0o600)
            listener.listen(MAX_CONNECTIONS)
            info = os.lstat(self.socket_path)
        except Exception:
            listener.close()
            raise
        self._socket_identity = (info.st_dev, info.st_ino)
        self._listener = listener
        self._spawn(self._accept_loop, 'Tavrel bridge')

    def stop(self, wait=1.0):
        self._stop.set()
        if self._listener is not None:
            self._listener.close()
        with self._lock:
            for connection in list(self._connections):
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        self._remove_files()
        deadline = time.monotonic() + wait
        for thread in list(self._threads):
            if thread is not threading.current_thread():
                thread.join(max(0.0, deadline - time.monotonic()))

    def _remove_files(self):
        # Only our own: a newer Live may have taken the folder over.
        try:
            info = os.lstat(self.socket_path)
            if (info.st_dev, info.st_ino) == self._socket_identity:
                os.unlink(self.socket_path)
        except OSError:
            pass
        try:
            with open(self.token_path, encoding='utf-8') as stream:
                ours = stream.read().strip() == self._token
            if ours:
                os.unlink(self.token_path)
        except (OSError, ValueError):
            pass

    def _spawn(self, target, name, *arguments):
        thread = threading.Thread(target=target, name=name, args=arguments)
        thread.daemon = True
        with self._lock:
            self._threads = [t for t in self._threads if t.is_alive()]
            self._threads.append(thread)
        thread.start()

    def _accept_loop(self):
        while not self._stop.is_set():
            try:
                ready, _, _ = select.select([self._listener], [], [], POLL_SECONDS)
                if not ready:
                    continue
                connection, _ = self._listener.accept()
            except (OSError, ValueError):
                if self._stop.is_set():
                    return
                continue
            uid = peer_uid(connection)
            with self._lock:
                accepted = len(self._connections) < MAX_CONNECTIONS and uid in (None, os.getuid())
                if accepted:
                    self._connections.add(connection)
            if accepted:
                self._spawn(self._serve, 'Tavrel connection', connection)
            else:
                connection.close()

    def _serve(self, connection):
        reader = protocol.LineReader()
        try:
            nonce = secrets.token_hex(16)
            self._send(connection, {'nonce': nonce, 'hello': self.version})
            message = self._receive(connection, reader, time.monotonic() + HANDSHAKE_SECONDS)
            if message is None:
                return
            if not protocol.proof_matches(message.get('proof'), self._token, nonce):
                self._send(connection, {'ok': False, 'error': 'not authorised'})
                return
            self._send(connection, {'ok': True})
            while not self._stop.is_set():
                message = self._receive(connection, reader, None)
                if message is None:
                    return
                request_id = message.get('id')
                # Without an id no reply could be matched: the client is out of step.
                if not protocol.is_integer(request_id):
                    return
                self._send_frame(connection, self._answer(request_id, message))
        except (protocol.FrameError, _Closed, OSError):
            pass
        finally:
            with self._lock:
                self._connections.discard(connection)
            connection.close()

    def _answer(self, request_id, message):
        op = message.get('op')
        if not isinstance(op, str):
            return protocol.encode({'id': request_id, 'error': 'A request needs the name of a command.'})
        arguments = dict((key, value) for key, value in message.items() if key not in ('op', 'id'))
        job = Job(op, arguments)
        self._submit(job)
        if not job.wait(JOB_SECONDS):
            job.cancel()
            raise _Closed()
        reply = {'id': request_id}
        if job.error is not None:
            reply['error'] = job.error
        else:
            reply['result'] = job.result
        try:
            return protocol.encode(reply)
        except (TypeError, ValueError):
            return protocol.encode({'id': request_id, 'error': 'Live’s answer to “%s” could not be sent.' % op})

    def _send(self, connection, message):
        self._send_frame(connection, protocol.encode(message))

    def _send_frame(self, connection, frame):
        # A frame sent in part would leave the client out of step, so any
        # failure here ends the connection.
        connection.settimeout(SEND_SECONDS)
        try:
            connection.sendall(frame)
        except (OSError, socket.timeout):
            raise _Closed()
        finally:
            connection.settimeout(None)

    def _receive(self, connection, reader, deadline):
        """The next message, or None when the client closed the connection
        (a frame it wrote only in part is dropped with it)."""
        while True:
            line = reader.next_line()
            if line is not None:
                return protocol.decode(line)
            wait = POLL_SECONDS
            if deadline is not None:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise _Closed()
                wait = min(wait, left)
            ready, _, _ = select.select([connection], [], [], wait)
            if self._stop.is_set():
                raise _Closed()
            if not ready:
                continue
            data = connection.recv(65536)
            if not data:
                return None
            reader.feed(data)
