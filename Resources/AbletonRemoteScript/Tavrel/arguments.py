# Reading a request's arguments. Every refusal is a CommandError whose text
# goes back to the application as the reply's error.
import math
import unicodedata


class CommandError(Exception):
    def __init__(self, text):
        Exception.__init__(self, text)
        self.text = text


def _value(arguments, key):
    if key not in arguments:
        raise CommandError('The command needs “%s”.' % key)
    return arguments[key]


def _check_range(key, value, low, high):
    if (low is not None and value < low) or (high is not None and value > high):
        raise CommandError('“%s” is out of range.' % key)


def integer(arguments, key, low=None, high=None):
    value = _value(arguments, key)
    if isinstance(value, float) and math.isfinite(value) and value.is_integer():
        value = int(value)
    if isinstance(value, bool) or not isinstance(value, int):
        raise CommandError('“%s” must be a whole number.' % key)
    _check_range(key, value, low, high)
    return value


def number(arguments, key, low=None, high=None):
    value = _value(arguments, key)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise CommandError('“%s” must be a number.' % key)
    _check_range(key, value, low, high)
    return float(value)


def text(arguments, key):
    value = _value(arguments, key)
    if not isinstance(value, str):
        raise CommandError('“%s” must be a text.' % key)
    return value


def flag(arguments, key):
    value = _value(arguments, key)
    if not isinstance(value, bool):
        raise CommandError('“%s” must be true or false.' % key)
    return value


def integer_list(arguments, key):
    value = _value(arguments, key)
    if not isinstance(value, list) or any(isinstance(v, bool) or not isinstance(v, int) for v in value):
        raise CommandError('“%s” must be a list of whole numbers.' % key)
    return value


def text_list(arguments, key):
    value = _value(arguments, key)
    if not isinstance(value, list) or any(not isinstance(v, str) for v in value):
        raise CommandError('“%s” must be a list of texts.' % key)
    return value


def same_name(a, b):
    # A name typed on another system may arrive decomposed.
    return unicodedata.normalize('NFC', a) == unicodedata.normalize('NFC', b)


def all_tracks(song):
    return list(song.tracks)


def track_at(song, arguments, check_name=True):
    """The track at `index`, refused when its name is no longer `expected`."""
    index = integer(arguments, 'index')
    tracks = all_tracks(song)
    if index < 0 or index >= len(tracks):
        raise CommandError('Live has no track %d now. Read the tracks again.' % (index + 1))
    track = tracks[index]
    if check_name:
        expected = text(arguments, 'expected')
        if not same_name(track.name, expected):
            raise CommandError('Track %d is now called “%s”, not “%s”. Read the tracks again.'
                               % (index + 1, track.name, expected))
    return index, track


def read(obj, name, default=None):
    """An attribute that older versions of Live may lack, or fail to give."""
    try:
        return getattr(obj, name)
    except Exception:
        return default
