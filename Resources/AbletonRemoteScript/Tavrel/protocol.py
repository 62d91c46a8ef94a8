# The wire format shared with the application: one compact JSON object per
# line, UTF-8, in both directions, and an HMAC-SHA256 proof of the token.
import hashlib
import hmac
import json
import math

# Bytes held without a line feed before the peer counts as misbehaving.
MAX_BUFFERED = 4 * 1024 * 1024


class FrameError(Exception):
    """The peer sent something that is not one JSON object on a line."""


def proof(token, nonce):
    return hmac.new(token.encode('utf-8'), nonce.encode('utf-8'), hashlib.sha256).hexdigest()


def proof_matches(candidate, token, nonce):
    if not isinstance(candidate, str):
        return False
    return hmac.compare_digest(candidate.encode('utf-8'), proof(token, nonce).encode('utf-8'))


def encode(message):
    """Raises ValueError or TypeError for what JSON cannot carry."""
    text = json.dumps(message, ensure_ascii=False, separators=(',', ':'), allow_nan=False)
    return text.encode('utf-8') + b'\n'


def _refuse_constant(name):
    raise ValueError(name)


def decode(line):
    try:
        message = json.loads(line.decode('utf-8'), parse_constant=_refuse_constant)
    except (UnicodeDecodeError, ValueError, RecursionError):
        raise FrameError('not JSON')
    if not isinstance(message, dict):
        raise FrameError('not an object')
    return message


def is_integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


def is_number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return False
    return math.isfinite(value)


class LineReader(object):
    """Splits received bytes into lines; refuses to hold more than MAX_BUFFERED."""

    def __init__(self):
        self._buffer = bytearray()
        self._searched = 0

    def feed(self, data):
        self._buffer += data

    def next_line(self):
        end = self._buffer.find(b'\n', self._searched)
        if end < 0:
            self._searched = len(self._buffer)
            if len(self._buffer) > MAX_BUFFERED:
                raise FrameError('line too long')
            return None
        line = bytes(self._buffer[:end])
        del self._buffer[:end + 1]
        self._searched = 0
        return line

    def pending(self):
        return len(self._buffer)
