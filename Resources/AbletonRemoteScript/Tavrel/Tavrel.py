# The control surface Live runs. It drives no hardware: it opens the bridge
# to the Tavrel application when Live loads it and closes it when Live lets
# it go, and runs the application's requests on Live's main thread.
import Live

from . import version
from .commands import Commands
from .jobs import MainThreadJobs
from .server import BridgeServer, bridge_folder


class Tavrel(object):
    def __init__(self, c_instance):
        self._c_instance = c_instance
        self._commands = Commands(Live.Application.get_application(), version.VERSION)
        self._jobs = MainThreadJobs(self._commands.perform, self.log_message)
        self._server = BridgeServer(bridge_folder(), version.VERSION, self._jobs.submit, self.log_message)
        try:
            self._server.start()
        except Exception as error:
            self._server = None
            self.log_message('the bridge did not start: %r' % (error,))

    def log_message(self, text):
        try:
            self._c_instance.log_message('Tavrel: ' + text)
        except Exception:
            pass

    def application(self):
        return Live.Application.get_application()

    def song(self):
        return self._commands.song()

    # Called by Live on its main thread.

    def disconnect(self):
        if self._server is not None:
            self._server.stop()
            self._server = None
        self._jobs.fail_all('Live closed Tavrel’s script.')

    def update_display(self):
        self._jobs.run()

    def refresh_state(self):
        pass

    def build_midi_map(self, midi_map_handle):
        pass

    def receive_midi(self, midi_bytes):
        pass

    def connect_script_instances(self, instanciated_scripts):
        pass

    def port_settings_changed(self):
        pass

    def can_lock_to_devices(self):
        return False

    def suggest_input_port(self):
        return ''

    def suggest_output_port(self):
        return ''

    def suggest_map_mode(self, cc_no, channel):
        return -1
