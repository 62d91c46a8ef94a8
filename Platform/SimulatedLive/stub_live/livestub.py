"""Stand-ins for Live's song, tracks, clips, devices and browser.

As on Live's main thread, a value set on the set (a track's name, colour,
solo, mute or fold state, a clip's name, a parameter, the song's tempo,
loop and scale, the selection) takes effect at the next Application.tick():
until then reading it gives the value before. A value that Live would
refuse (a parameter or tempo out of range) is refused at once. Setting an
undoable attribute (a track's name, colour, solo or mute, a clip's name)
and deleting a track record a step that Song.undo takes back. A parameter
made with lag=True shows a new value only one tick after it took effect, as
a plug-in that updates its display on its own time would. Methods (deleting
a track, copying a clip, loading a device, undo) act at once."""

import os
import threading

_MISSING = object()
PALETTE = [(0x1F3A5C + 0x2B4D17 * i) & 0xFFFFFF for i in range(70)]

# Changes waiting for the next tick, in the order they were made.
_pending = []


def later(change):
    _pending.append(change)


def apply_pending():
    while _pending:
        _pending.pop(0)()


class _Setting(object):
    """An attribute set through Live's API: shown after the next tick. The
    first assignment (the object being built) takes effect at once."""

    def __init__(self, name, undoable=False, check=None):
        self.key = '_' + name
        self.undoable = undoable
        self.check = check

    def __get__(self, obj, owner):
        if obj is None:
            return self
        try:
            return obj.__dict__[self.key]
        except KeyError:
            raise AttributeError(self.key[1:])

    def __set__(self, obj, value):
        if self.check is not None:
            value = self.check(value)
        key = self.key
        if key not in obj.__dict__:
            obj.__dict__[key] = value
            return

        def apply():
            old = obj.__dict__[key]
            obj.__dict__[key] = value
            song = obj.__dict__.get('song')
            if self.undoable and song is not None and old != value:
                song.record(lambda: obj.__dict__.__setitem__(key, old))
        later(apply)


def _Undoable(name):
    return _Setting(name, undoable=True)


def _tempo(value):
    if not 20 <= value <= 999:
        raise RuntimeError('Invalid tempo')
    return float(value)


class _TrackName(_Setting):
    """Live shows a name beginning with "#" with the track's number in place
    of that run, padded with zeros to its length."""

    def __get__(self, obj, owner):
        value = _Setting.__get__(self, obj, owner)
        if obj is None or not value.startswith('#'):
            return value
        song = obj.__dict__.get('song')
        if song is None or obj not in song.tracks:
            return value
        run = len(value) - len(value.lstrip('#'))
        return str(song.tracks.index(obj) + 1).zfill(run) + value[run:]


class Note(object):
    def __init__(self, pitch, start_time, duration, velocity=100, mute=False):
        self.pitch = pitch
        self.start_time = start_time
        self.duration = duration
        self.velocity = velocity
        self.mute = mute


class Clip(object):
    name = _Undoable('name')

    def __init__(self, name, audio=False, length=4.0, notes=(), file_path=None, warping=True,
                 sample_rate=44100.0, sample_length=0, start_marker=0.0, end_marker=None, tempo=120.0):
        self.song = None
        self.name = name
        self.is_audio_clip = audio
        self.is_midi_clip = not audio
        self.is_arrangement_clip = False
        self.length = length
        self.start_marker = start_marker
        self.end_marker = length if end_marker is None else end_marker
        self.loop_start = 0.0
        self.loop_end = length
        self.start_time = 0.0
        self.end_time = length
        self.notes = list(notes)
        if audio:
            self.file_path = file_path
            self.warping = warping
            self.sample_rate = sample_rate
            self.sample_length = sample_length
        self._tempo = tempo

    def get_notes_extended(self, from_pitch, pitch_span, from_time, time_span):
        return tuple(n for n in self.notes if from_pitch <= n.pitch < from_pitch + pitch_span and
                     from_time <= n.start_time < from_time + time_span)

    def beat_to_sample_time(self, beats):
        return beats * 60.0 / self._tempo * self.sample_rate

    def copy(self):
        twin = Clip.__new__(Clip)
        twin.__dict__.update(self.__dict__)
        twin.__dict__['song'] = None
        twin.notes = list(self.notes)
        return twin


class ClipSlot(object):
    def __init__(self, clip=None):
        self.clip = clip

    @property
    def has_clip(self):
        return self.clip is not None


class DeviceParameter(object):
    def __init__(self, name, value=0.0, min=0.0, max=1.0, quantized=False, items=None, enabled=True,
                 automation_state=0, unit='', lag=False):
        self.name = name
        self.min = float(min)
        self.max = float(max)
        self.is_quantized = quantized
        self.value_items = tuple(items or ())
        self.is_enabled = enabled
        self.automation_state = automation_state
        self.unit = unit
        self.lag = lag
        self._value = float(value)
        self._shown = self.str_for_value(self._value)
        self.changes = 0

    @property
    def value(self):
        return self._value

    @value.setter
    def value(self, value):
        if not self.min <= value <= self.max:
            raise RuntimeError('Invalid value')
        value = float(value)

        def apply():
            self._value = value
            self.changes += 1
            if not self.lag:
                self._shown = self.str_for_value(self._value)
        later(apply)

    def str_for_value(self, value):
        if self.value_items:
            position = int(round(value - self.min))
            if 0 <= position < len(self.value_items):
                return self.value_items[position]
        return ('%.2f %s' % (value, self.unit)).strip()

    def tick(self):
        self._shown = self.str_for_value(self._value)

    def __str__(self):
        return self._shown


class Chain(object):
    def __init__(self, name, devices=()):
        self.name = name
        self.devices = list(devices)


class Device(object):
    def __init__(self, name, class_name, display=None, parameters=(), chains=None, drums=False):
        self.name = name
        self.class_name = class_name
        self.class_display_name = display if display is not None else name
        self.parameters = [DeviceParameter('Device On', 1.0, quantized=True, items=('Off', 'On'))]
        self.parameters.extend(parameters)
        self.can_have_chains = chains is not None
        self.chains = list(chains or ())
        self.can_have_drum_pads = drums


class MixerDevice(object):
    def __init__(self, sends):
        self.sends = [DeviceParameter('%s-Send' % chr(ord('A') + i), 0.0) for i in range(sends)]
        self.volume = DeviceParameter('Track Volume', 0.85)
        self.panning = DeviceParameter('Track Panning', 0.0, -1.0, 1.0)


class _Solo(_Setting):
    """A track's solo; the track named by the knob "stuck_solo" keeps its own,
    as a solo Live will not change."""

    def __set__(self, obj, value):
        import Live.Application
        browser = getattr(Live.Application.get_application(), 'browser', None)
        stuck = getattr(browser, 'knobs', {}).get('stuck_solo')
        if stuck is not None and self.key in obj.__dict__ and obj.name == stuck:
            return
        _Setting.__set__(self, obj, value)


class Track(object):
    name = _TrackName('name', undoable=True)
    color_index = _Undoable('color_index')
    solo = _Solo('solo', undoable=True)
    mute = _Undoable('mute')
    fold_state = _Setting('fold_state')

    def __init__(self, name, audio=False, color_index=0, group=None, foldable=False, sends=2):
        self.song = None
        self.name = name
        self.color_index = color_index
        self.solo = False
        self.mute = False
        self.has_audio_input = audio
        self.has_midi_input = not audio
        self.is_foldable = foldable
        self.fold_state = foldable
        self.group_track = group
        self.clip_slots = [ClipSlot() for _ in range(4)]
        self.arrangement_clips = []
        self.devices = []
        self.mixer_device = MixerDevice(sends)

    @property
    def is_grouped(self):
        return self.group_track is not None

    @property
    def color(self):
        return PALETTE[self.color_index]

    def put(self, slot, clip):
        clip.song = self.song
        self.clip_slots[slot].clip = clip
        return clip

    def place(self, clip, time):
        clip.song = self.song
        clip.is_arrangement_clip = True
        clip.start_time = time
        clip.end_time = time + clip.length
        self.arrangement_clips.append(clip)
        return clip

    def duplicate_clip_to_arrangement(self, clip, time):
        placed = self.place(clip.copy(), time)
        if self.song is not None:
            self.song.record(lambda: self.arrangement_clips.remove(placed))


class SongView(object):
    selected_track = _Setting('selected_track')
    detail_clip = _Setting('detail_clip')

    def __init__(self):
        self.selected_track = None
        self.detail_clip = None


class Song(object):
    tempo = _Setting('tempo', check=_tempo)
    loop_start = _Setting('loop_start')
    loop_length = _Setting('loop_length')
    loop = _Setting('loop')
    root_note = _Setting('root_note')
    scale_name = _Setting('scale_name')

    def __init__(self, scales=True):
        del _pending[:]  # a new set: what was waiting belonged to the last one
        self.tracks = []
        self.return_tracks = []
        self.master_track = Track('Main')
        self.view = SongView()
        self.tempo = 120.0
        self.loop_start = 0.0
        self.loop_length = 16.0
        self.loop = False
        self.is_playing = False
        self.signature_numerator = 4
        self.signature_denominator = 4
        if scales:
            self.root_note = 0
            self.scale_name = 'Major'
            self.scale_intervals = [0, 2, 4, 5, 7, 9, 11]
            self.scale_mode = False
        self._undo = []

    def add(self, track):
        track.song = self
        self.tracks.append(track)
        return track

    def record(self, step):
        self._undo.append(step)

    @property
    def can_undo(self):
        return bool(self._undo)

    def undo(self):
        if self._undo:
            self._undo.pop()()

    def move_track(self, index, before):
        """Moves the track (a group with the tracks inside it) to before the
        track at `before`, or to the end when it is None, as one step that
        undo takes back; as a title bar dragged in Live's window does."""
        track = self.tracks[index]
        moving = [track]
        for other in self.tracks[index + 1:]:
            group = other.group_track
            while group is not None and group not in moving:
                group = group.group_track
            if group is None:
                break
            moving.append(other)
        target = self.tracks[before] if before is not None else None
        if target in moving:
            return False
        old = list(self.tracks)
        rest = [t for t in self.tracks if t not in moving]
        at = rest.index(target) if target is not None else len(rest)
        self.tracks[:] = rest[:at] + moving + rest[at:]
        self.record(lambda: self.tracks.__setitem__(slice(None), old))
        return True

    def delete_track(self, index):
        track = self.tracks.pop(index)
        self.record(lambda: self.tracks.insert(index, track))

    @property
    def last_event_time(self):
        ends = [clip.end_time for track in self.tracks for clip in track.arrangement_clips]
        return max(ends) if ends else 0.0

    @property
    def song_length(self):
        return max(self.last_event_time, self.loop_start + self.loop_length)

    def every_parameter(self):
        for track in self.tracks:
            stack = list(track.devices)
            while stack:
                device = stack.pop()
                for parameter in device.parameters:
                    yield parameter
                for chain in device.chains:
                    stack.extend(chain.devices)


class BrowserItem(object):
    def __init__(self, name, children=(), loadable=False, device=False, make=None):
        self.name = name
        self.children = list(children)
        self.is_loadable = loadable
        self.is_device = device
        self.is_folder = not loadable and not device
        self.make = make


class AudioUnitItem(BrowserItem):
    """An Audio Unit in Live's Plug-Ins: its children are the ".aupreset"
    files under the user's presets folder for its maker and name (any folder
    below), each listed only from the (delay + 1)th listing after it was
    written, as Live's browser notices new files late."""

    def __init__(self, name, maker, presets, knobs):
        BrowserItem.__init__(self, name, (), loadable=True, device=True,
                             make=lambda: Device(name, 'AuPluginDevice'))
        self._folder = os.path.join(presets, maker, name)
        self._knobs = knobs
        self._seen = {}

    @property
    def children(self):
        found = []
        for parent, _, files in sorted(os.walk(self._folder)):
            for file in sorted(files):
                if not file.endswith('.aupreset'):
                    continue
                key = os.path.join(parent, file)
                self._seen[key] = self._seen.get(key, 0) + 1
                if self._seen[key] > int(self._knobs.get('preset_delay', 2)):
                    found.append(BrowserItem(file, loadable=True, make=self.make))
        return found

    @children.setter
    def children(self, value):
        pass


class Browser(object):
    SECTIONS = ('sounds', 'drums', 'instruments', 'audio_effects', 'midi_effects', 'max_for_live', 'plugins',
                'clips', 'samples', 'packs', 'user_library', 'current_project')

    def __init__(self, song, knobs=None, **sections):
        self._song = song
        for name in self.SECTIONS:
            setattr(self, name, BrowserItem(name, sections.get(name, ())))
        self.loaded = []
        # Scripted behaviour of loads: "load" is "ok", "refuse" or "stall"
        # (Live busy until released); "adds" devices each load brings.
        self.knobs = knobs if knobs is not None else {}
        self.release = threading.Event()

    def load_item(self, item):
        track = self._song.view.selected_track
        if track is None or not item.is_loadable:
            raise RuntimeError('Cannot load')
        behaviour = self.knobs.get('load', 'ok')
        if behaviour == 'refuse':
            raise RuntimeError('the plug-in could not be opened')
        if behaviour == 'stall':
            self.release.wait(15)
        for _ in range(int(self.knobs.get('adds', 1))):
            device = item.make() if item.make else Device(item.name, 'PluginDevice')
            track.devices.append(device)
            self._song.record(lambda device=device: track.devices.remove(device))
        self.loaded.append((track.name, item.name))


class ApplicationView(object):
    def __init__(self):
        self.shown = []

    def show_view(self, name):
        self.shown.append(name)


class Application(object):
    def __init__(self, song, browser, version=(12, 1, 5)):
        self._song = song
        self.browser = browser
        self.view = ApplicationView()
        self._version = version

    def get_document(self):
        return self._song

    def get_major_version(self):
        return self._version[0]

    def get_minor_version(self):
        return self._version[1]

    def get_bugfix_version(self):
        return self._version[2]

    def tick(self):
        """One pass of Live's main thread: lagging plug-ins catch up with the
        values of earlier ticks, then the changes made since take effect."""
        for parameter in self._song.every_parameter():
            if parameter.lag:
                parameter.tick()
        apply_pending()


class CInstance(object):
    """What Live hands create_instance."""

    def __init__(self, song):
        self._song = song
        self.messages = []

    def song(self):
        return self._song

    def log_message(self, text):
        self.messages.append(text)

    def show_message(self, text):
        self.messages.append(text)
