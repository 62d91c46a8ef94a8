# The command table: every request's `op` names one handler here. Handlers
# run on Live's main thread (see jobs.py) and refuse with CommandError.
import sys

from . import browser, devices, songs, tracks
from .arguments import CommandError, all_tracks, read

# What api_probe looks for on each kind of Live object.
PROBED = {
    'song': ('tempo', 'root_note', 'scale_name', 'scale_intervals', 'scale_mode', 'song_length',
             'last_event_time', 'loop_start', 'loop_length', 'loop', 'is_playing', 'signature_numerator',
             'signature_denominator', 'can_undo', 'undo', 'delete_track', 'tracks', 'return_tracks',
             'master_track', 'view'),
    'track': ('name', 'color', 'color_index', 'is_foldable', 'is_grouped', 'group_track', 'fold_state', 'mute',
              'solo', 'clip_slots', 'arrangement_clips', 'devices', 'mixer_device',
              'duplicate_clip_to_arrangement'),
    'clip': ('name', 'is_audio_clip', 'is_midi_clip', 'file_path', 'warping', 'sample_rate', 'sample_length',
             'start_marker', 'end_marker', 'loop_start', 'loop_end', 'length', 'get_notes_extended', 'get_notes',
             'beat_to_sample_time'),
    'browser': tuple(attribute for name, attribute in browser.SECTIONS) + ('load_item',),
}


def present(obj, names):
    return [name for name in names if read(obj, name) is not None]


class Commands(object):
    def __init__(self, application, script_version):
        self.application = application
        self.script_version = script_version
        self._handlers = {'api_probe': Commands._probe}
        for module in (tracks, songs, devices, browser):
            self._handlers.update(module.HANDLERS)

    def song(self):
        return self.application.get_document()

    def names(self):
        return sorted(self._handlers)

    def perform(self, op, arguments):
        handler = self._handlers.get(op)
        if handler is None:
            raise CommandError('Tavrel’s script has no command “%s”.' % op)
        return handler(self, arguments)

    def _probe(self, arguments):
        application = self.application
        song = self.song()
        answer = {
            'script_version': self.script_version,
            'python': '%d.%d.%d' % sys.version_info[:3],
            'commands': self.names(),
            'song': present(song, PROBED['song']),
            'browser': present(read(application, 'browser'), PROBED['browser']),
        }
        try:
            answer['live'] = '%d.%d.%d' % (application.get_major_version(), application.get_minor_version(),
                                           application.get_bugfix_version())
        except Exception:
            pass
        every_track = all_tracks(song)
        if every_track:
            answer['track'] = present(every_track[0], PROBED['track'])
        for track in every_track:
            clips = tracks.session_clips(track) + tracks.arrangement_clips(track)
            if clips:
                answer['clip'] = present(clips[0], PROBED['clip'])
                break
        return answer
