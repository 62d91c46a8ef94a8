# Device and parameter commands. A device's path is its place on the track:
# [i] for the track's i-th device, [i, c, j] for the j-th device of chain c
# of that rack, and so on down.
from .arguments import (CommandError, flag, integer, integer_list, number, read, same_name, text,
                        track_at)

# The most values listed or swept for one parameter.
MAX_VALUES = 512
# Points listed for a parameter that is not stepped.
CONTINUOUS_POINTS = 11
MAX_SETTLE = 100


def walk(devices, prefix=()):
    for position, device in enumerate(devices):
        path = list(prefix) + [position]
        yield path, device
        if read(device, 'can_have_chains', False):
            for chain_position, chain in enumerate(read(device, 'chains', ())):
                for entry in walk(read(chain, 'devices', ()), path + [chain_position]):
                    yield entry


def value_text(parameter, value):
    try:
        return str(parameter.str_for_value(value))
    except Exception:
        return str(parameter)


def parameter_object(parameter):
    return {
        'name': parameter.name,
        'value': parameter.value,
        'text': value_text(parameter, parameter.value),
        'display': str(parameter),
        'min': parameter.min,
        'max': parameter.max,
        'quantized': bool(read(parameter, 'is_quantized', False)),
        'enabled': bool(read(parameter, 'is_enabled', True)),
        'automated': bool(read(parameter, 'automation_state', 0)),
    }


def device_object(path, device, with_parameters):
    entry = {
        'path': path,
        'name': device.name,
        'class': read(device, 'class_name', '') or '',
        'display': read(device, 'class_display_name', '') or '',
    }
    if with_parameters:
        entry['parameters'] = [parameter_object(p) for p in read(device, 'parameters', ())]
    return entry


def device_at(track, arguments):
    path = integer_list(arguments, 'path')
    expected = text(arguments, 'device')
    devices = list(read(track, 'devices', ()))
    device = None
    # Steps alternate: a device among devices, then a chain of that device.
    for step, position in enumerate(path):
        if step % 2 == 0:
            device = devices[position] if 0 <= position < len(devices) else None
            if device is None:
                break
        else:
            chains = list(read(device, 'chains', ())) if read(device, 'can_have_chains', False) else []
            if not 0 <= position < len(chains):
                device = None
                break
            devices = list(read(chains[position], 'devices', ()))
    if device is None or not path or len(path) % 2 == 0:
        raise CommandError('“%s” has no device at that place now. Read the devices again.' % track.name)
    if not same_name(device.name, expected):
        raise CommandError('The device there is now “%s”, not “%s”. Read the devices again.'
                           % (device.name, expected))
    return device


def parameter_of(track, arguments):
    device = device_at(track, arguments)
    name = text(arguments, 'parameter')
    for parameter in read(device, 'parameters', ()):
        if same_name(parameter.name, name):
            return device, parameter
    raise CommandError('“%s” has no parameter “%s”.' % (device.name, name))


def _stepped_values(parameter):
    low, high = int(round(parameter.min)), int(round(parameter.max))
    return [float(v) for v in range(low, min(high, low + MAX_VALUES - 1) + 1)]


def _spread(parameter, count):
    if count == 1:
        return [parameter.min]
    step = (parameter.max - parameter.min) / float(count - 1)
    return [parameter.min + step * i for i in range(count)]


def _settled_value(parameter, value):
    value = min(max(value, parameter.min), parameter.max)
    if read(parameter, 'is_quantized', False):
        value = float(min(max(round(value), parameter.min), parameter.max))
    return value


def _choice(parameter, with_display):
    entry = {'value': parameter.value, 'text': value_text(parameter, parameter.value)}
    if with_display:
        entry['display'] = str(parameter)
    return entry


def do_all_devices(context, arguments):
    index, track = track_at(context.song(), arguments, check_name=False)
    with_parameters = flag(arguments, 'parameters')
    return [device_object(path, device, with_parameters) for path, device in walk(read(track, 'devices', ()))]


def do_devices(context, arguments):
    index, track = track_at(context.song(), arguments, check_name=False)
    entries = []
    for position, device in enumerate(read(track, 'devices', ())):
        entry = device_object([position], device, False)
        entry['parameters'] = [{'name': p.name, 'value': p.value, 'text': value_text(p, p.value)}
                               for p in read(device, 'parameters', ())]
        entries.append(entry)
    return entries


def do_parameter_values(context, arguments):
    index, track = track_at(context.song(), arguments)
    device, parameter = parameter_of(track, arguments)
    if read(parameter, 'is_quantized', False):
        items = list(read(parameter, 'value_items', ()) or ())
        low = int(round(parameter.min))
        values = _stepped_values(parameter)
        return [{'value': v, 'text': items[int(v) - low] if 0 <= int(v) - low < len(items)
                 else value_text(parameter, v)} for v in values]
    return [{'value': v, 'text': value_text(parameter, v)} for v in _spread(parameter, CONTINUOUS_POINTS)]


def do_set_device_parameter(context, arguments):
    index, track = track_at(context.song(), arguments)
    device, parameter = parameter_of(track, arguments)
    value = number(arguments, 'value')
    if not read(parameter, 'is_enabled', True):
        raise CommandError('“%s” of “%s” cannot be changed now.' % (parameter.name, device.name))
    before = _choice(parameter, True)
    parameter.value = _settled_value(parameter, value)
    yield  # Live applies it on its next pass
    return {'before': before, 'now': _choice(parameter, True)}


def do_parameter_sweep(context, arguments):
    """Steps the parameter through its range, waiting for Live to apply each
    step and then `settle` calls more so that a plug-in can update what it
    shows, and puts it back where it was."""
    index, track = track_at(context.song(), arguments)
    device, parameter = parameter_of(track, arguments)
    samples = integer(arguments, 'samples', 1, MAX_VALUES)
    settle = integer(arguments, 'settle', 0, MAX_SETTLE)
    if not read(parameter, 'is_enabled', True):
        raise CommandError('“%s” of “%s” cannot be changed now.' % (parameter.name, device.name))
    values = []
    for value in _spread(parameter, samples):
        value = _settled_value(parameter, value)
        if value not in values:
            values.append(value)
    start = parameter.value
    runs = []
    try:
        for value in values:
            parameter.value = value
            for _ in range(settle + 1):
                yield
            runs.append({'value': parameter.value, 'text': str(parameter)})
    finally:
        parameter.value = start
    yield
    return {'runs': runs, 'back': parameter.value == start}


HANDLERS = {
    'all_devices': do_all_devices,
    'devices': do_devices,
    'parameter_values': do_parameter_values,
    'set_device_parameter': do_set_device_parameter,
    'parameter_sweep': do_parameter_sweep,
}
