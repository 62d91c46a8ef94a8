"""Commands run against the stub set of scenario.py, through the job queue
as Live's main thread would run them."""
import unicodedata
import unittest

import support
from support import run

import livestub  # noqa: E402  (on the path once support is imported)


class CommandTestCase(unittest.TestCase):
    options = {}

    def setUp(self):
        self.application, self.song, self.commands, self.jobs, self.log = support.world(**self.options)

    def run_op(self, op, **arguments):
        return run(self.application, self.jobs, op, **arguments)

    def result(self, op, **arguments):
        result, error = self.run_op(op, **arguments)
        self.assertIsNone(error, error)
        return result

    def error(self, op, **arguments):
        result, error = self.run_op(op, **arguments)
        self.assertIsNotNone(error, 'expected a refusal, got %r' % (result,))
        return error


class StubTests(unittest.TestCase):
    """The stub holds the script to Live's timing: what is set shows at the
    next tick of Live's main thread, and a lagging plug-in one tick later."""

    def test_a_set_value_shows_after_the_next_tick(self):
        application, song = support.scenario.build()
        bass, vox = song.tracks[3], song.tracks[4]
        key = vox.devices[0].parameters[1]
        cases = [
            ('track name', bass, 'name', 'Sub'),
            ('colour', bass, 'color_index', 9),
            ('solo', bass, 'solo', True),
            ('fold state', song.tracks[0], 'fold_state', False),
            ('clip name', bass.clip_slots[0].clip, 'name', 'Bass C'),
            ('parameter', key, 'value', 4.0),
            ('tempo', song, 'tempo', 98.0),
            ('loop', song, 'loop_start', 8.0),
            ('scale', song, 'scale_name', 'Minor'),
            ('selection', song.view, 'selected_track', vox),
        ]
        for name, obj, attribute, value in cases:
            before = getattr(obj, attribute)
            setattr(obj, attribute, value)
            self.assertEqual(getattr(obj, attribute), before, name)
            application.tick()
            self.assertEqual(getattr(obj, attribute), value, name)
        self.assertEqual(str(key), 'E')
        key.value = 7.0
        application.tick()
        self.assertEqual((key.value, str(key)), (7.0, 'E'), 'the plug-in shows a value one tick after it took effect')
        application.tick()
        self.assertEqual(str(key), 'G')
        with self.assertRaises(RuntimeError):
            song.tempo = 1000
        with self.assertRaises(RuntimeError):
            key.value = 12

    def test_undo_takes_back_an_applied_change(self):
        application, song = support.scenario.build()
        song.tracks[3].name = 'Sub'
        self.assertFalse(song.can_undo)
        application.tick()
        song.undo()
        self.assertEqual(song.tracks[3].name, 'Bass')


class ChangeTests(CommandTestCase):
    def test_every_change_is_reported_as_live_holds_it_after(self):
        tuner = dict(index=4, expected='Vox', path=[0], device='Auto-Tune Pro', parameter='Key')
        cases = [
            ('set_color', dict(index=3, expected='Bass', color_index=30),
             {'color_index': 30, 'color': livestub.PALETTE[30]}),
            ('rename', dict(index=3, expected='Bass', name='Sub'), {'name': 'Sub'}),
            ('set_solo', dict(index=3, expected='Sub', solo=True), {'solo': True}),
            ('set_send', dict(index=3, expected='Sub', send=1, value=0.5), {'before': 0.0, 'now': 0.5}),
            ('name_clips', dict(index=3, expected='Sub', name='Low'),
             [{'name': 'Low', 'arrangement': False}, {'name': 'Low', 'arrangement': True}]),
            ('set_loop', dict(start=8, length=4, on=True),
             {'before': {'loop_start': 0.0, 'loop_length': 16.0, 'loop': False},
              'now': {'loop_start': 8, 'loop_length': 4, 'loop': True}}),
            ('set_tempo', dict(tempo=98), {'tempo': 98.0}),
            ('set_scale', dict(root_note=9, scale_name='Minor'), {'root_note': 9, 'scale_name': 'Minor'}),
            ('set_device_parameter', dict(tuner, value=4),
             {'before': {'value': 0.0, 'text': 'C', 'display': 'C'}, 'now': {'value': 4.0, 'text': 'E', 'display': 'C'}}),
            ('show_track', dict(index=1, expected='Kick'), {'index': 1, 'name': 'Kick'}),
            ('selected_track', {}, {'index': 1, 'name': 'Kick'}),
            ('load_live_device', dict(index=6, expected='Blank', name='EQ Eight'), {'loaded': 'EQ Eight', 'index': 6}),
        ]
        for op, arguments, expected in cases:
            self.assertEqual(self.result(op, **arguments), expected, op)
        state = support.scenario.state(self.application)
        self.assertEqual(state['tracks'][0]['fold_state'], False, 'showing Kick opened its group')
        self.assertEqual(state['tracks'][6]['devices'], ['EQ Eight'], 'loaded onto the track asked for')
        self.assertEqual(state['tracks'][3]['devices'], ['Operator'])


class ArgumentTests(CommandTestCase):
    def test_arguments_are_checked_by_kind(self):
        cases = [
            ({'index': True, 'expected': 'Bass', 'name': 'X'}, '“index” must be a whole number.'),
            ({'index': 3.5, 'expected': 'Bass', 'name': 'X'}, '“index” must be a whole number.'),
            ({'index': 3, 'name': 'X'}, 'The command needs “expected”.'),
            ({'index': 3, 'expected': 3, 'name': 'X'}, '“expected” must be a text.'),
            ({'index': -1, 'expected': 'Bass', 'name': 'X'}, 'Live has no track 0 now. Read the tracks again.'),
            ({'index': 3, 'expected': 'Bass', 'name': '  '}, 'A track needs a name.'),
        ]
        for arguments, text in cases:
            self.assertEqual(self.error('rename', **arguments), text, arguments)
        self.assertEqual(self.song.tracks[3].name, 'Bass')
        self.assertEqual(self.result('rename', index=3.0, expected='Bass', name='B'), {'name': 'B'})

    def test_names_are_compared_in_composed_form(self):
        self.song.tracks[3].name = 'Basse é'
        decomposed = unicodedata.normalize('NFD', 'Basse é')
        self.assertEqual(self.result('set_solo', index=3, expected=decomposed, solo=True), {'solo': True})

    def test_unknown_commands_and_failures_inside_live_are_refusals(self):
        self.assertEqual(self.error('fly'), 'Tavrel’s script has no command “fly”.')
        self.song.tracks[3].mixer_device.sends[0]._value = 5.0  # Live would never hold this
        self.song.tracks[3].mixer_device.sends[0].min = 9.0
        error = self.error('set_send', index=3, expected='Bass', send=0, value=0.5)
        self.assertTrue(error.startswith('Live could not do “set_send”:'), error)
        self.assertTrue(self.log)


class TrackTests(CommandTestCase):
    def test_the_only_track_is_kept(self):
        del self.song.tracks[1:]
        self.song.tracks[0].is_foldable = False
        self.assertEqual(self.error('delete_empty', index=0, expected='Drums'),
                         '“Drums” is the set’s only track, and Live keeps one.')

    def test_send_values_are_kept_in_range(self):
        self.assertEqual(self.result('set_send', index=3, expected='Bass', send=0, value=7),
                         {'before': 0.0, 'now': 1.0})

    def test_older_live_cannot_copy_into_the_arrangement(self):
        kick = self.song.tracks[1]
        kick.duplicate_clip_to_arrangement = None
        self.assertEqual(self.error('clip_to_arrangement', index=1, expected='Kick', time=0),
                         'This Live cannot copy clips into the Arrangement; Live 11 or later can.')

    def test_selected_track_is_empty_for_the_main_track(self):
        self.song.view.selected_track = self.song.master_track
        self.assertEqual(self.result('selected_track'), {})


class SongTests(CommandTestCase):
    def test_selected_clip_positions(self):
        vox_take = self.song.view.detail_clip
        vox_take.warping = False
        clip = self.result('selected_clip')
        self.assertEqual((clip['start'], clip['end']), (1.0, 9.0), 'an unwarped clip keeps seconds')
        self.song.view.detail_clip = self.song.tracks[3].clip_slots[0].clip
        clip = self.result('selected_clip')
        self.assertFalse(clip['is_audio'])
        self.assertNotIn('file_path', clip)
        self.song.view.detail_clip = None
        self.assertIsNone(self.result('selected_clip'))

    def test_music_reads_notes_from_an_older_live(self):
        clip = self.song.tracks[3].clip_slots[0].clip
        notes = clip.notes
        clip.get_notes_extended = None
        clip.get_notes = lambda start, pitch, span, pitches: tuple(
            (n.pitch, n.start_time, n.duration, n.velocity, n.mute) for n in notes)
        bass = self.result('music')[2]
        self.assertEqual(bass['beats'][4], 2.5)
        self.assertEqual(bass['notes'], 3)

    def test_loop_and_tempo_are_checked(self):
        self.assertEqual(self.error('set_loop', start=-1, length=4, on=True), '“start” is out of range.')
        self.assertEqual(self.error('set_tempo', tempo=1000), '“tempo” is out of range.')
        self.assertEqual(self.song.tempo, 120.0)


class DeviceTests(CommandTestCase):
    def tuner(self, parameter, **extra):
        return dict(index=4, expected='Vox', path=[0], device='Auto-Tune Pro', parameter=parameter, **extra)

    def test_a_sweep_waits_for_the_plug_in_to_show_each_value(self):
        settled = self.result('parameter_sweep', **self.tuner('Key', samples=49, settle=1))
        self.assertEqual([run['text'] for run in settled['runs']],
                         ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'])
        self.assertTrue(settled['back'])
        hurried = self.result('parameter_sweep', **self.tuner('Key', samples=49, settle=0))
        self.assertNotEqual([run['text'] for run in hurried['runs']], [run['text'] for run in settled['runs']],
                            'without settling the plug-in still shows the value before')

    def test_a_sweep_of_a_continuous_parameter(self):
        sweep = self.result('parameter_sweep', **self.tuner('Retune Speed', samples=3, settle=0))
        self.assertEqual([run['value'] for run in sweep['runs']], [0.0, 0.5, 1.0])
        self.assertTrue(sweep['back'])
        self.assertEqual(self.song.tracks[4].devices[0].parameters[3].value, 0.2)

    def test_a_sweep_interrupted_by_live_closing_puts_the_value_back(self):
        job = support.Job('parameter_sweep', self.tuner('Key', samples=12, settle=0))
        self.jobs.submit(job)
        key = self.song.tracks[4].devices[0].parameters[1]
        for _ in range(3):
            self.application.tick()
            self.jobs.run()
        self.assertEqual(key.value, 1.0, 'the sweep is on its second step')
        self.jobs.fail_all('closing')
        self.application.tick()
        self.assertEqual(job.error, 'closing')
        self.assertEqual(key.value, 0.0)

    def test_device_places_are_checked(self):
        for path in ([], [0, 0], [5], [0, 0, 0]):
            self.assertEqual(self.error('parameter_values', **dict(self.tuner('Key'), path=path)),
                             '“Vox” has no device at that place now. Read the devices again.', path)
        nested = dict(index=1, expected='Kick', path=[0, 0, 0], device='Simpler', parameter='Volume')
        self.assertEqual(len(self.result('parameter_values', **nested)), 11)

    def test_values_are_rounded_for_stepped_parameters(self):
        change = self.result('set_device_parameter', **self.tuner('Key', value=4.4))
        self.assertEqual(change['now']['value'], 4.0)
        self.assertEqual(change['now']['text'], 'E')


class BrowserTests(CommandTestCase):
    def test_plug_ins_are_found_under_any_name_of_their_format(self):
        self.application.browser.plugins.children[0].name = 'Audio Units'
        self.assertEqual(self.result('find_plugin', name='Auto-Tune Artist', format='AUv2'),
                         [['Plug-Ins', 'Audio Units', 'Antares', 'Auto-Tune Artist']])
        self.assertEqual(self.result('find_plugin', name='Auto-Tune Artist', format='VST3'),
                         [['Plug-Ins', 'VST3', 'Antares', 'Auto-Tune Artist']])

    def test_rack_presets_load_by_their_name(self):
        self.application.browser.audio_effects.children.append(livestub.BrowserItem(
            'Vocal Chain.adg', loadable=True, make=lambda: livestub.Device('Vocal Chain', 'AudioEffectGroupDevice')))
        self.result('load_live_device', index=6, expected='Blank', name='Vocal Chain')
        self.assertEqual([d.name for d in self.song.tracks[6].devices], ['Vocal Chain'])

    def test_browse_lists_sections_and_refuses_unknown_places(self):
        sections = [entry['name'] for entry in self.result('browse', path=[])]
        self.assertIn('Plug-Ins', sections)
        self.assertEqual(self.error('browse', path=['Plug-Ins', 'AAX']),
                         'Live’s browser has nothing called “AAX” in Plug-Ins.')


class OlderLiveTests(CommandTestCase):
    options = {'version': (11, 3, 0), 'scales': False}

    def test_song_without_scales(self):
        song = self.result('song')
        self.assertNotIn('scale_name', song)
        self.assertNotIn('scale_intervals', song)
        self.assertEqual(self.error('set_scale', root_note=0, scale_name='Major'), 'This Live has no scale for the set.')


if __name__ == '__main__':
    unittest.main()
