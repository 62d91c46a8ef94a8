# Live's browser: listing a place, finding a plug-in, and loading devices,
# plug-ins and presets onto a track. A place is a list of names, the first
# one of the browser's sections as Live names them ("Plug-Ins", ...).
import collections

from .arguments import CommandError, read, same_name, text, text_list, track_at
from .tracks import select

SECTIONS = (
    ('Sounds', 'sounds'),
    ('Drums', 'drums'),
    ('Instruments', 'instruments'),
    ('Audio Effects', 'audio_effects'),
    ('MIDI Effects', 'midi_effects'),
    ('Max for Live', 'max_for_live'),
    ('Plug-Ins', 'plugins'),
    ('Clips', 'clips'),
    ('Samples', 'samples'),
    ('Packs', 'packs'),
    ('User Library', 'user_library'),
    ('Current Project', 'current_project'),
)
# The names under which Live may list the plug-ins of one format.
FORMAT_FOLDERS = {
    'AUv2': ('AUv2', 'Audio Units'),
    'AUv3': ('AUv3',),
    'VST2': ('VST2', 'VST'),
    'VST': ('VST', 'VST2'),
    'VST3': ('VST3',),
}
# Sections searched for Live's own devices.
DEVICE_SECTIONS = ('audio_effects', 'instruments', 'midi_effects', 'max_for_live')
# A search walks at most this many items, so that Live's main thread is not
# held for long by a large library.
SEARCH_LIMIT = 20000
SEARCH_DEPTH = 6


def browser_of(context):
    return context.application.browser


def sections(browser):
    return [(name, read(browser, attribute)) for name, attribute in SECTIONS
            if read(browser, attribute) is not None]


def children(item):
    return list(read(item, 'children', ()) or ())


def item_at(browser, path):
    if not path:
        raise CommandError('A place in Live’s browser needs at least its section.')
    item = dict(sections(browser)).get(path[0])
    if item is None:
        raise CommandError('Live’s browser has no section “%s”.' % path[0])
    for depth, name in enumerate(path[1:], 1):
        item = next((child for child in children(item) if same_name(child.name, name)), None)
        if item is None:
            raise CommandError('Live’s browser has nothing called “%s” in %s.' % (name, ' › '.join(path[:depth])))
    return item


def item_object(item):
    return {'name': item.name, 'folder': bool(read(item, 'is_folder', False)),
            'loadable': bool(read(item, 'is_loadable', False))}


def search(start, start_path, matches):
    """Breadth first; the paths of items that match, without looking inside them."""
    found = []
    queue = collections.deque([(start, start_path)])
    walked = 0
    while queue and walked < SEARCH_LIMIT:
        item, path = queue.popleft()
        for child in children(item):
            walked += 1
            child_path = path + [child.name]
            if matches(child):
                found.append((child, child_path))
            elif len(child_path) < SEARCH_DEPTH:
                queue.append((child, child_path))
    return found


def load_onto(context, arguments, item):
    song = context.song()
    index, track = track_at(song, arguments)
    if not read(item, 'is_loadable', False):
        raise CommandError('“%s” cannot be loaded.' % item.name)
    select(song, track)
    # Live loads onto the selected track, and the selection changes on its
    # next pass: load only once the track is the selected one.
    yield
    if read(song.view, 'selected_track') != track:
        raise CommandError('“%s” could not be selected, so nothing was loaded.' % track.name)
    browser_of(context).load_item(item)
    return {'loaded': item.name, 'index': index}


def do_browse(context, arguments):
    browser = browser_of(context)
    path = text_list(arguments, 'path')
    if not path:
        return [{'name': name, 'folder': True, 'loadable': False} for name, item in sections(browser)]
    return [item_object(child) for child in children(item_at(browser, path))]


def do_find_plugin(context, arguments):
    name = text(arguments, 'name')
    kind = text(arguments, 'format')
    plugins = read(browser_of(context), 'plugins')
    if plugins is None:
        raise CommandError('This Live has no Plug-Ins in its browser.')
    folders = FORMAT_FOLDERS.get(kind, (kind,))
    paths = []
    for folder in children(plugins):
        if folder.name not in folders:
            continue
        matches = search(folder, ['Plug-Ins', folder.name],
                         lambda item: same_name(item.name, name) and
                         (read(item, 'is_device', False) or read(item, 'is_loadable', False)))
        paths.extend(path for item, path in matches)
    return paths


def do_load_plugin_preset(context, arguments):
    item = item_at(browser_of(context), text_list(arguments, 'path'))
    return load_onto(context, arguments, item)


def do_load_live_device(context, arguments):
    track_at(context.song(), arguments)
    name = text(arguments, 'name')
    browser = browser_of(context)

    def matches(item):
        if not read(item, 'is_loadable', False):
            return False
        stem = item.name.rsplit('.', 1)[0] if item.name.endswith(('.adg', '.adv', '.amxd')) else item.name
        return same_name(item.name, name) or same_name(stem, name)

    for attribute in DEVICE_SECTIONS:
        section = read(browser, attribute)
        if section is None:
            continue
        found = search(section, [], matches)
        if found:
            return load_onto(context, arguments, found[0][0])
    raise CommandError('Live has no device called “%s”.' % name)


HANDLERS = {
    'browse': do_browse,
    'find_plugin': do_find_plugin,
    'load_plugin_preset': do_load_plugin_preset,
    'load_live_device': do_load_live_device,
}
