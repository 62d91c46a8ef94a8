"""The set for finding and setting tuners: one tuner a track, each showing
one way a plug-in behaves in Live.

 index  track      device (class)                 what it shows
 0      Lead       EQ Eight, Auto-Tune Pro        Key and Scale named, shown a tick late
 1      Harmony    Waves Tune                     Key offered as numbers only (a sweep runs)
 2      Double     Waves Tune                     the same plug-in again
 3      Snap       Little AlterBoy                Key only; D lands on D#
 4      Modal      Nectar 4                       Scale without plain major or minor
 5      Chroma     Graillon 3                     Scale set to Minor reads Chromatic
 6      Automated  MAutoPitch                     Key automated
 7      Macro      MAutoPitch                     Key on a macro
 8      Shift      Vox Tune (AutoShift)           follows Live's scale
 9      By Class   My Shift (AutoShift)           known by its class name only
 10     Bus        group; Graillon 3              no key or scale among its parameters
 11     Moves      Auto-Tune Artist               setting its Scale puts a device before it
 12     Together   Auto-Tune EFX                  one Key parameter naming key and scale
 13     Notes      Melodyne                       tuned in its own editor
 14     Stuck      Waves Tune Real-Time           numbers only; the way back after a sweep is lost
 15     Slow       Auto-Tune Access               knob "stall": Scale's values wait for a line

Every parameter change is logged in order (state "changes": device,
parameter, value)."""
import livestub as live
import scenario

KEYS = scenario.KEYS
SCALES = scenario.SCALES
KEYS_AND_SCALES = tuple('%s %s' % (k, s) for k in KEYS for s in ('Major', 'Minor'))

# Every change that took effect: [device, parameter, value].
CHANGES = []


class Param(live.DeviceParameter):
    """A plug-in parameter as the tuner tests need it. `names`: shown by the
    plug-in while Live itself offers only numbers; `snap`: values that land
    elsewhere; `freeze_after`: changes after which the next one is lost;
    `on_set`: called when a change takes effect; `stall`: an event that
    listing its values waits for, when set."""

    def __init__(self, device, name, value=0.0, min=0.0, max=1.0, names=None, snap=None, freeze_after=None,
                 on_set=None, stall=None, **kwargs):
        self.device = device
        self.names = names
        self.snap = snap or {}
        self.freeze_after = freeze_after
        self.on_set = on_set
        self.stall = stall
        items = kwargs.pop('items', None)
        self._items = tuple(items or ())
        live.DeviceParameter.__init__(self, name, value, min, max, items=items, **kwargs)
        self._shown = self.shown_for(self._value)

    @property
    def value_items(self):
        if self.stall is not None and self.stall():
            live_release.wait(15)
        return self._items

    @value_items.setter
    def value_items(self, items):
        pass

    @property
    def value(self):
        return self._value

    @value.setter
    def value(self, value):
        if not self.min <= value <= self.max:
            raise RuntimeError('Invalid value')
        value = float(self.snap.get(float(value), value))

        def apply():
            if self.freeze_after is not None and self.changes == self.freeze_after:
                self.freeze_after = None
                return
            self._value = value
            self.changes += 1
            CHANGES.append([self.device, self.name, value])
            if not self.lag:
                self._shown = self.shown_for(value)
            if self.on_set is not None:
                self.on_set()
        live.later(apply)

    def str_for_value(self, value):
        if self.names is not None:
            return '%d' % int(round(value))
        position = int(round(value - self.min))
        if 0 <= position < len(self._items):
            return self._items[position]
        return ('%.2f %s' % (value, self.unit)).strip()

    def shown_for(self, value):
        if self.names is not None:
            position = int(round(value - self.min))
            return self.names[position] if 0 <= position < len(self.names) else '?'
        return self.str_for_value(value)

    def tick(self):
        self._shown = self.shown_for(self._value)

    def __str__(self):
        return self._shown


live_release = None


def tuner(name, class_name='AuPluginDevice', display=None, parameters=()):
    device = live.Device(name, class_name, display=display if display is not None else name)
    device.parameters.extend(parameters(name) if callable(parameters) else parameters)
    return device


def key(device, **kwargs):
    kwargs.setdefault('items', KEYS)
    return Param(device, 'Key', 0, 0, 11, quantized=True, **kwargs)


def scale(device, items=SCALES, **kwargs):
    return Param(device, 'Scale', 0, 0, len(items) - 1, quantized=True, items=items, **kwargs)


def build(version=(12, 1, 5), knobs=None):
    global live_release
    knobs = knobs if knobs is not None else {}
    del CHANGES[:]
    song = live.Song()
    browser = live.Browser(song, knobs)
    live_release = browser.release

    def track(name, *devices, **kwargs):
        t = song.add(live.Track(name, audio=True, **kwargs))
        t.devices.extend(devices)
        return t

    track('Lead', live.Device('EQ Eight', 'Eq8'),
          tuner('Auto-Tune Pro', parameters=lambda d: [key(d, lag=True), scale(d, lag=True)]))
    for name in ('Harmony', 'Double'):
        track(name, tuner('Waves Tune', parameters=lambda d: [key(d, items=None, names=KEYS), scale(d)]))
    track('Snap', tuner('Little AlterBoy', parameters=lambda d: [key(d, snap={2.0: 3.0})]))
    track('Modal', tuner('Nectar 4', parameters=lambda d: [key(d), scale(d, ('Dorian', 'Phrygian', 'Chromatic'))]))
    track('Chroma', tuner('Graillon 3', parameters=lambda d: [key(d), scale(d, snap={1.0: 2.0})]))
    track('Automated', tuner('MAutoPitch', parameters=lambda d: [key(d, automation_state=1), scale(d)]))
    track('Macro', tuner('MAutoPitch', parameters=lambda d: [key(d, enabled=False), scale(d)]))
    track('Shift', tuner('Vox Tune', 'AutoShift', parameters=lambda d: [
        Param(d, 'Scale Aware', 1, 0, 1, quantized=True, items=('Off', 'On')), key(d), scale(d)]))
    track('By Class', tuner('My Shift', 'AutoShift', parameters=lambda d: [
        Param(d, 'Scale Aware', 0, 0, 1, quantized=True, items=('Off', 'On')), key(d), scale(d)]))
    track('Bus', tuner('Graillon 3', parameters=lambda d: [Param(d, 'Pitch Shift', 0.5)]), foldable=True)

    moves = track('Moves')

    def put_device_before():
        if not any(d.name == 'Utility' for d in moves.devices):
            moves.devices.insert(0, live.Device('Utility', 'StereoGain'))
    moves.devices.append(tuner('Auto-Tune Artist', parameters=lambda d: [key(d), scale(d, on_set=put_device_before)]))

    track('Together', tuner('Auto-Tune EFX', parameters=lambda d: [
        Param(d, 'Key', 0, 0, len(KEYS_AND_SCALES) - 1, quantized=True, items=KEYS_AND_SCALES)]))
    track('Notes', tuner('Melodyne', 'ARA'))
    track('Stuck', tuner('Waves Tune Real-Time',
                         parameters=lambda d: [key(d, items=None, names=KEYS, freeze_after=12), scale(d)]))
    track('Slow', tuner('Auto-Tune Access', parameters=lambda d: [
        key(d), scale(d, stall=lambda: bool(browser.knobs.get('stall')))]))

    application = live.Application(song, browser, version)
    live.apply_pending()
    return application, song


def state(application):
    entries = scenario.state(application)
    entries['changes'] = [list(change) for change in CHANGES]
    return entries
