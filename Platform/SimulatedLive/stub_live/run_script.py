"""Runs Tavrel's control-surface script on the stub of Live, for tests.

usage: run_script.py SCRIPT_PARENT [--version N] [--live MAJOR] [--scenario chains|tuners] [--knob NAME=VALUE]...

Loads the script package from SCRIPT_PARENT as Live would, with the set of
scenario.py, and calls its update_display like Live's main thread. Prints
"ready" once the bridge is listening (or "failed" and the script's log).
Then reads stdin: "state" prints the set as one JSON line; "move FROM
BEFORE" moves a track as a drop in Live's window does (BEFORE -1: to the
end) and prints "moved" or "refused"; "add NAME" appends a track and prints
"added"; "knob NAME VALUE" sets a scripted behaviour and prints "set"; "load PATH"
puts the set of a Live set file in place of the open one, as Live opening it
does, and prints "loaded" or "refused"; any
line lets a stalled load go on; "quit" or the end
of input lets the script go, as Live does when it closes, and prints
"stopped"."""
import sys

sys.dont_write_bytecode = True

import argparse  # noqa: E402
import importlib  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import Live  # noqa: E402
import livestub  # noqa: E402
import scenario  # noqa: E402
import tuner_scenario  # noqa: E402

TICK_SECONDS = 0.005


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('script_parent')
    parser.add_argument('--version', type=int)
    parser.add_argument('--live', type=int, default=12)
    parser.add_argument('--scenario', default='set')
    parser.add_argument('--knob', action='append', default=[])
    args = parser.parse_args()

    sys.path.insert(0, args.script_parent)
    knobs = dict(k.split('=', 1) for k in args.knob)
    describe = scenario.state
    if args.scenario == 'tuners':
        application, song = tuner_scenario.build(version=(args.live, 1, 0), knobs=knobs)
        describe = tuner_scenario.state
    elif args.scenario == 'chains':
        presets = os.path.join(os.environ['HOME'], 'Library', 'Audio', 'Presets')
        application, song = scenario.build_chains(version=(args.live, 1, 0), scales=args.live >= 12,
                                                  presets=presets, knobs=knobs)
    else:
        application, song = scenario.build(version=(args.live, 1, 0), scales=args.live >= 12)
    Live.Application.set_application(application)
    package = importlib.import_module('Tavrel')
    if args.version is not None:
        importlib.import_module('Tavrel.version').VERSION = args.version
    c_instance = livestub.CInstance(song)
    surface = package.create_instance(c_instance)

    server = importlib.import_module('Tavrel.server')
    folder = server.bridge_folder()
    if not (os.path.exists(os.path.join(folder, server.SOCKET_NAME)) and
            os.path.exists(os.path.join(folder, server.TOKEN_NAME))):
        print('failed ' + json.dumps(c_instance.messages), flush=True)
        return 1

    lock = threading.Lock()
    stop = threading.Event()

    def live_main_thread():
        while not stop.is_set():
            with lock:
                application.tick()
                surface.update_display()
            time.sleep(TICK_SECONDS)

    ticker = threading.Thread(target=live_main_thread, daemon=True)
    ticker.start()
    print('ready', flush=True)

    for line in sys.stdin:
        command = line.strip()
        application.browser.release.set()
        if command.startswith('knob '):
            parts = command.split(' ', 2)
            application.browser.knobs[parts[1]] = parts[2] if len(parts) > 2 else ''
            application.browser.release.clear()
            print('set', flush=True)
        elif command == 'state':
            with lock:
                print(json.dumps(describe(application)), flush=True)
        elif command.startswith('move '):
            # A title bar dropped in Live's window: "move FROM BEFORE", BEFORE
            # -1 for the end.
            parts = command.split()
            with lock:
                song = application.get_document()
                before = int(parts[2])
                moved = song.move_track(int(parts[1]), None if before < 0 else before)
            print('moved' if moved else 'refused', flush=True)
        elif command.startswith('add '):
            # A track appended to the set: "add NAME".
            with lock:
                application.get_document().add(livestub.Track(command[4:]))
            print('added', flush=True)
        elif command.startswith('load '):
            with lock:
                loaded = scenario.load(application.get_document(), command[5:])
            print('loaded' if loaded else 'refused', flush=True)
        elif command == 'quit':
            break
    stop.set()
    ticker.join()
    surface.disconnect()
    try:
        print('stopped', flush=True)
    except BrokenPipeError:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
