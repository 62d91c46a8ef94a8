"""The set every script test starts from.

 index  track    kind    contents
 0      Drums    group   holds Kick and Snare; folded
 1      Kick     MIDI    session clip "Kick 1" (C and G notes); Drum Rack › Kick chain › Simpler
 2      Snare    audio   session clip "Snare" from /samples/snare.wav
 3      Bass     MIDI    session clip "Bass A" (E 2 beats, A 1 beat, a muted D);
                         arrangement clip "Bass B" at 8; Operator
 4      Vox      audio   arrangement clip "Vox Take" from /audio/vox.wav at 0 (warped);
                         Auto-Tune Pro (a plug-in with lagging Key and Scale), EQ Eight
 5      Empty    MIDI    no clips; Wavetable
 6      Blank    audio   nothing

Bass is selected, and Vox Take is the clip in Live's detail view."""
import gzip
import xml.etree.ElementTree as ElementTree

import livestub as live

KEYS = ('C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B')
SCALES = ('Major', 'Minor', 'Chromatic')


def notes(*entries):
    return [live.Note(pitch, start, duration, mute=muted) for pitch, start, duration, muted in entries]


def operator():
    return live.Device('Operator', 'Operator', parameters=[
        live.DeviceParameter('Algorithm', 0, 0, 10, quantized=True),
        live.DeviceParameter('Filter Freq', 0.5, unit='Hz'),
    ])


def auto_tune():
    return live.Device('Auto-Tune Pro', 'AuPluginDevice', display='Auto-Tune Pro', parameters=[
        live.DeviceParameter('Key', 0, 0, 11, quantized=True, items=KEYS, lag=True),
        live.DeviceParameter('Scale', 0, 0, 2, quantized=True, items=SCALES, lag=True),
        live.DeviceParameter('Retune Speed', 0.2, automation_state=1),
        live.DeviceParameter('Bypass Lock', 0, 0, 1, quantized=True, enabled=False),
    ])


def build(version=(12, 1, 5), scales=True):
    song = live.Song(scales=scales)
    drums = song.add(live.Track('Drums', color_index=3, foldable=True))
    kick = song.add(live.Track('Kick', color_index=3, group=drums))
    snare = song.add(live.Track('Snare', audio=True, color_index=4, group=drums))
    bass = song.add(live.Track('Bass', color_index=12))
    vox = song.add(live.Track('Vox', audio=True, color_index=20))
    empty = song.add(live.Track('Empty', color_index=0))
    song.add(live.Track('Blank', audio=True, color_index=0))

    kick.put(0, live.Clip('Kick 1', notes=notes((36, 0, 0.5, False), (43, 1, 0.25, False))))
    kick.devices.append(live.Device('Drum Rack', 'DrumGroupDevice', drums=True, chains=[
        live.Chain('Kick', [live.Device('Simpler', 'OriginalSimpler', parameters=[
            live.DeviceParameter('Volume', 0.7, unit='dB')])]),
    ]))
    snare.put(1, live.Clip('Snare', audio=True, file_path='/samples/snare.wav', sample_length=44100))
    bass.put(0, live.Clip('Bass A', length=8.0, notes=notes((40, 0, 2.0, False), (45, 2, 1.0, False),
                                                          (38, 4, 3.0, True))))
    bass.place(live.Clip('Bass B', length=4.0, notes=notes((52, 0, 0.5, False))), 8.0)
    bass.devices.append(operator())
    take = vox.place(live.Clip('Vox Take', audio=True, length=16.0, file_path='/audio/vox.wav',
                               sample_length=44100 * 30, start_marker=1.0, end_marker=9.0), 0.0)
    vox.devices.extend([auto_tune(), live.Device('EQ Eight', 'Eq8')])
    empty.devices.append(live.Device('Wavetable', 'InstrumentVector'))

    song.view.selected_track = bass
    song.view.detail_clip = take

    browser = live.Browser(
        song,
        instruments=[live.BrowserItem('Operator', loadable=True, device=True, make=operator),
                     live.BrowserItem('Drum Rack', loadable=True, device=True)],
        audio_effects=[live.BrowserItem('EQ Eight', loadable=True, device=True),
                       live.BrowserItem('Pitch & Modulation', [
                           live.BrowserItem('Auto Shift', loadable=True, device=True,
                                            make=lambda: live.Device('Auto Shift', 'AutoShift'))])],
        midi_effects=[live.BrowserItem('Arpeggiator', loadable=True, device=True)],
        plugins=[
            live.BrowserItem('AUv2', [live.BrowserItem('Antares', [
                live.BrowserItem('Auto-Tune Artist', [
                    live.BrowserItem('Tuner 1.aupreset', loadable=True,
                                     make=lambda: live.Device('Auto-Tune Artist', 'AuPluginDevice')),
                ], loadable=True, device=True)])]),
            live.BrowserItem('VST3', [live.BrowserItem('Antares', [
                live.BrowserItem('Auto-Tune Artist', loadable=True, device=True)])]),
        ],
    )
    application = live.Application(song, browser, version)
    live.apply_pending()  # the set as Live opened it
    return application, song


def build_chains(version=(12, 1, 5), scales=True, presets=None, knobs=None):
    """The set for sending chains: "Lead" (selected, three devices) and
    "Keys"; Live's Plug-Ins › AUv2 holds Acme's Comp X and Echo and
    Other's Verb, each listing its presets from the presets folder. The knob
    "twice" lists Comp X under Other too; "selected" "none" selects nothing."""
    knobs = knobs if knobs is not None else {}
    song = live.Song(scales=scales)
    lead = song.add(live.Track('Lead', audio=True, color_index=5))
    song.add(live.Track('Keys', color_index=9))
    lead.devices.extend([live.Device('EQ Eight', 'Eq8'), live.Device('Compressor', 'Compressor2'),
                         live.Device('Utility', 'StereoGain')])
    song.view.selected_track = None if knobs.get('selected') == 'none' else lead

    def unit(name, maker):
        return live.AudioUnitItem(name, maker, presets, knobs)

    other = [unit('Verb', 'Other')]
    if knobs.get('twice'):
        other.append(unit('Comp X', 'Other'))
    browser = live.Browser(song, knobs, plugins=[
        live.BrowserItem('AUv2', [live.BrowserItem('Acme', [unit('Comp X', 'Acme'), unit('Echo', 'Acme')]),
                                  live.BrowserItem('Other', other)]),
    ])
    application = live.Application(song, browser, version)
    live.apply_pending()
    return application, song


def state(application):
    """What tests look at after a command, as plain data."""
    song = application.get_document()
    selected = song.view.selected_track
    return {
        'tracks': [{
            'name': t.name,
            'color_index': t.color_index,
            'solo': t.solo,
            'fold_state': bool(t.fold_state),
            'sends': [p.value for p in t.mixer_device.sends],
            'devices': [d.name for d in t.devices],
            'clips': [s.clip.name for s in t.clip_slots if s.has_clip],
            'arrangement': [[c.name, c.start_time] for c in t.arrangement_clips],
            'group': t.group_track.name if t.group_track is not None else None,
            'mute': bool(t.mute),
        } for t in song.tracks],
        'last_event_time': song.last_event_time,
        'signature': [song.signature_numerator, song.signature_denominator],
        'selected_track': selected.name if selected is not None else None,
        'tempo': song.tempo,
        'loop': [song.loop_start, song.loop_length, bool(song.loop)],
        'root_note': getattr(song, 'root_note', None),
        'scale_name': getattr(song, 'scale_name', None),
        'parameters': {'%s/%s' % (d.name, p.name): p.value
                       for t in song.tracks for d in t.devices for p in d.parameters},
        'loaded': [list(entry) for entry in application.browser.loaded],
    }


def _whole(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return 0


def load(song, path):
    """Puts the tracks and tempo of a Live set file in place of the song's,
    as Live opening that set does: each track's name, the group track it is
    in (its TrackGroupId), its colour, a group's folding, and the
    arrangement clips it holds (their names, Time and CurrentEnd; each
    also put in the first clip slot), the set's tempo. False when
    the file cannot be read."""
    try:
        with gzip.open(path, 'rb') as f:
            root = ElementTree.fromstring(f.read())
    except (OSError, ElementTree.ParseError, EOFError):
        return False
    tracks = root.find('LiveSet/Tracks')
    if tracks is None:
        return False
    del song.tracks[:]
    groups = {}  # a group track's Id -> the track
    for element in tracks:
        name = element.find('Name/EffectiveName')
        group = element.find('TrackGroupId')
        color = element.find('Color')
        track = song.add(live.Track(name.get('Value') if name is not None else 'Track',
                                    audio=element.tag == 'AudioTrack', foldable=element.tag == 'GroupTrack',
                                    group=groups.get(group.get('Value')) if group is not None else None,
                                    color_index=_whole(color.get('Value')) if color is not None else 0))
        if element.tag == 'GroupTrack':
            groups[element.get('Id')] = track
            unfolded = element.find('TrackUnfolded')
            if unfolded is not None:
                track.fold_state = 0 if unfolded.get('Value') == 'true' else 1
        for clip in element.iter():
            if clip.tag not in ('AudioClip', 'MidiClip'):
                continue
            start = float(clip.get('Time', '0'))
            end = clip.find('CurrentEnd')
            length = float(end.get('Value')) - start if end is not None else 4.0
            named = clip.find('Name')
            title = named.get('Value') if named is not None else clip.get('Name', 'Clip')
            track.place(live.Clip(title, audio=clip.tag == 'AudioClip', length=length), start)
            track.put(0, live.Clip(title, audio=clip.tag == 'AudioClip', length=length))
    tempo = root.find('.//Tempo/Manual')
    if tempo is not None:
        song.tempo = float(tempo.get('Value'))
    live.apply_pending()
    return True
