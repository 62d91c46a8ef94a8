# Track and clip commands. Live applies a change on its next pass of the
# main thread, so a command that changes something waits one call from Live
# (a bare yield, see jobs.py) before it reads back what Live now holds.
from .arguments import (CommandError, all_tracks, flag, integer, number, read, text,
                        track_at)

# Live's track colour palette.
PALETTE_SIZE = 70


def session_clips(track):
    return [slot.clip for slot in read(track, 'clip_slots', ()) if slot.has_clip]


def arrangement_clips(track):
    # Older versions of Live do not list them.
    return list(read(track, 'arrangement_clips', None) or ())


def is_group(track):
    return bool(read(track, 'is_foldable', False))


def track_object(index, track):
    entry = {'index': index, 'name': track.name, 'folder': is_group(track)}
    group = read(track, 'group_track') if read(track, 'is_grouped', False) else None
    if group is not None:
        entry['group'] = group.name
    for key, name in (('color_index', 'color_index'), ('color', 'color')):
        value = read(track, name)
        if isinstance(value, int) and not isinstance(value, bool):
            entry[key] = value
    entry['clips'] = len(session_clips(track))
    entry['devices'] = len(list(read(track, 'devices', ())))
    for key in ('mute', 'solo'):
        value = read(track, key)
        if value is not None:
            entry[key] = bool(value)
    if read(track, 'arrangement_clips', None) is not None:
        entry['arrangement_clips'] = len(arrangement_clips(track))
    return entry


def track_list(song):
    return [track_object(index, track) for index, track in enumerate(all_tracks(song))]


def clip_list(track):
    return ([{'name': clip.name, 'arrangement': False} for clip in session_clips(track)] +
            [{'name': clip.name, 'arrangement': True} for clip in arrangement_clips(track)])


def select(song, track):
    # A track inside a folded group cannot be seen; open the groups above it.
    group = read(track, 'group_track') if read(track, 'is_grouped', False) else None
    while group is not None:
        group.fold_state = False
        group = read(group, 'group_track') if read(group, 'is_grouped', False) else None
    song.view.selected_track = track


def do_tracks(context, arguments):
    return track_list(context.song())


def do_delete_empty(context, arguments):
    song = context.song()
    index, track = track_at(song, arguments)
    if is_group(track):
        raise CommandError('“%s” is a group track, so it was not deleted.' % track.name)
    if session_clips(track) or arrangement_clips(track):
        raise CommandError('“%s” has clips, so it was not deleted.' % track.name)
    if len(all_tracks(song)) < 2:
        raise CommandError('“%s” is the set’s only track, and Live keeps one.' % track.name)
    song.delete_track(index)
    return track_list(song)


def do_set_color(context, arguments):
    index, track = track_at(context.song(), arguments)
    track.color_index = integer(arguments, 'color_index', 0, PALETTE_SIZE - 1)
    yield
    return {'color_index': track.color_index, 'color': track.color}


def do_rename(context, arguments):
    index, track = track_at(context.song(), arguments)
    name = text(arguments, 'name')
    if not name.strip():
        raise CommandError('A track needs a name.')
    track.name = name
    yield
    return {'name': track.name}


def do_show_track(context, arguments):
    song = context.song()
    index, track = track_at(song, arguments)
    select(song, track)
    yield
    return {'index': index, 'name': track.name}


def do_select_track(context, arguments):
    song = context.song()
    index, track = track_at(song, arguments)
    select(song, track)
    yield
    return {'index': index, 'name': track.name}


def do_selected_track(context, arguments):
    song = context.song()
    selected = read(song.view, 'selected_track')
    for index, track in enumerate(all_tracks(song)):
        if selected is not None and track == selected:
            return {'index': index, 'name': track.name}
    # The main or a return track, or nothing: not one the commands can name.
    return {}


def do_set_solo(context, arguments):
    index, track = track_at(context.song(), arguments)
    track.solo = flag(arguments, 'solo')
    yield
    return {'solo': bool(track.solo)}


def do_set_send(context, arguments):
    index, track = track_at(context.song(), arguments)
    sends = list(track.mixer_device.sends)
    send = integer(arguments, 'send')
    if send < 0 or send >= len(sends):
        raise CommandError('“%s” has no send %d.' % (track.name, send + 1))
    parameter = sends[send]
    value = min(max(number(arguments, 'value'), parameter.min), parameter.max)
    before = parameter.value
    parameter.value = value
    yield
    return {'before': before, 'now': parameter.value}


def do_clips(context, arguments):
    index, track = track_at(context.song(), arguments, check_name=False)
    return clip_list(track)


def do_name_clips(context, arguments):
    index, track = track_at(context.song(), arguments)
    name = text(arguments, 'name')
    for clip in session_clips(track) + arrangement_clips(track):
        clip.name = name
    yield
    return clip_list(track)


def do_clip_to_arrangement(context, arguments):
    song = context.song()
    index, track = track_at(song, arguments)
    time = number(arguments, 'time', 0)
    clips = session_clips(track)
    if not clips:
        raise CommandError('“%s” has no clip in its session slots.' % track.name)
    if read(track, 'duplicate_clip_to_arrangement') is None:
        raise CommandError('This Live cannot copy clips into the Arrangement; Live 11 or later can.')
    track.duplicate_clip_to_arrangement(clips[0], time)
    return {'arrangement_clips': len(arrangement_clips(track)), 'last_event_time': song.last_event_time}


def do_undo(context, arguments):
    song = context.song()
    if not song.can_undo:
        return {'undone': False}
    song.undo()
    return {'undone': True}


HANDLERS = {
    'tracks': do_tracks,
    'delete_empty': do_delete_empty,
    'set_color': do_set_color,
    'rename': do_rename,
    'show_track': do_show_track,
    'select_track': do_select_track,
    'selected_track': do_selected_track,
    'set_solo': do_set_solo,
    'set_send': do_set_send,
    'clips': do_clips,
    'name_clips': do_name_clips,
    'clip_to_arrangement': do_clip_to_arrangement,
    'undo': do_undo,
}
