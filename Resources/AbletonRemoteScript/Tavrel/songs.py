# Song, music, selected clip, loop, tempo and scale commands. Song positions
# and lengths are in beats. A change is read back a call from Live later,
# once Live has applied it (see tracks.py).
from .arguments import CommandError, all_tracks, flag, integer, number, read, text
from .tracks import arrangement_clips, is_group, session_clips


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def loop_object(song):
    return {'loop_start': song.loop_start, 'loop_length': song.loop_length, 'loop': bool(song.loop)}


def song_object(song):
    entry = {}
    for key in ('tempo', 'song_length', 'last_event_time', 'loop_start', 'loop_length'):
        value = read(song, key)
        if _is_number(value):
            entry[key] = value
    for key in ('root_note', 'signature_numerator', 'signature_denominator'):
        value = read(song, key)
        if _is_number(value):
            entry[key] = int(value)
    for key in ('loop', 'is_playing', 'scale_mode'):
        value = read(song, key)
        if value is not None:
            entry[key] = bool(value)
    name = read(song, 'scale_name')
    if isinstance(name, str):
        entry['scale_name'] = name
    intervals = read(song, 'scale_intervals')
    if intervals is not None:
        entry['scale_intervals'] = [int(step) for step in intervals]
    return entry


def do_song(context, arguments):
    return song_object(context.song())


def _notes(clip):
    """(pitch, duration, muted) of every note the clip holds."""
    start = min(0.0, read(clip, 'start_marker', 0.0), read(clip, 'loop_start', 0.0))
    end = max(read(clip, 'end_marker', 0.0), read(clip, 'loop_end', 0.0), read(clip, 'length', 0.0))
    span = max(end - start, 0.0)
    if read(clip, 'get_notes_extended') is not None:
        return [(note.pitch, note.duration, bool(note.mute))
                for note in clip.get_notes_extended(0, 128, start, span)]
    return [(note[0], note[2], bool(note[4])) for note in clip.get_notes(start, 0, span, 128)]


def _has_drum_rack(track):
    return any(read(device, 'can_have_drum_pads', False) for device in read(track, 'devices', ()))


def music_object(index, track):
    beats = [0.0] * 12
    count = 0
    files = []
    for clip in session_clips(track) + arrangement_clips(track):
        if read(clip, 'is_midi_clip', False):
            for pitch, duration, muted in _notes(clip):
                if muted:
                    continue
                beats[int(pitch) % 12] += float(duration)
                count += 1
        elif read(clip, 'is_audio_clip', False):
            path = read(clip, 'file_path')
            if path and path not in files:
                files.append(path)
    return {'index': index, 'drums': _has_drum_rack(track), 'beats': beats, 'notes': count, 'files': files}


def do_music(context, arguments):
    return [music_object(index, track) for index, track in enumerate(all_tracks(context.song()))
            if not is_group(track)]


def selected_clip_object(song, clip):
    audio = bool(read(clip, 'is_audio_clip', False))
    entry = {'is_audio': audio, 'name': clip.name, 'tempo': song.tempo, 'beats': read(clip, 'length', 0.0),
             'start': read(clip, 'start_marker', 0.0), 'end': read(clip, 'end_marker', 0.0)}
    if audio:
        warping = bool(read(clip, 'warping', False))
        entry['warping'] = warping
        entry['file_path'] = read(clip, 'file_path') or ''
        for key in ('sample_rate', 'sample_length'):
            value = read(clip, key)
            if _is_number(value):
                entry[key] = value
        # Markers of a warped clip are in beats: give its place in the file
        # as sample positions. Those of an unwarped clip are in seconds.
        to_samples = read(clip, 'beat_to_sample_time')
        if warping and to_samples is not None:
            entry['start'] = to_samples(entry['start'])
            entry['end'] = to_samples(entry['end'])
    return entry


def do_selected_clip(context, arguments):
    song = context.song()
    clip = read(song.view, 'detail_clip')
    if clip is None:
        return None
    return selected_clip_object(song, clip)


def do_set_loop(context, arguments):
    song = context.song()
    start = number(arguments, 'start', 0)
    length = number(arguments, 'length')
    on = flag(arguments, 'on')
    if length <= 0:
        raise CommandError('A loop needs a length above 0.')
    before = loop_object(song)
    song.loop_start = start
    song.loop_length = length
    song.loop = on
    yield
    return {'before': before, 'now': loop_object(song)}


def do_set_tempo(context, arguments):
    song = context.song()
    song.tempo = number(arguments, 'tempo', 20, 999)
    yield
    return {'tempo': song.tempo}


def do_set_scale(context, arguments):
    song = context.song()
    root = integer(arguments, 'root_note', 0, 11)
    name = text(arguments, 'scale_name')
    if read(song, 'scale_name') is None:
        raise CommandError('This Live has no scale for the set.')
    try:
        song.scale_name = name
        song.root_note = root
    except Exception:
        raise CommandError('Live does not know the scale “%s”.' % name)
    yield
    return {'root_note': song.root_note, 'scale_name': song.scale_name}


HANDLERS = {
    'song': do_song,
    'music': do_music,
    'selected_clip': do_selected_clip,
    'set_loop': do_set_loop,
    'set_tempo': do_set_tempo,
    'set_scale': do_set_scale,
}
