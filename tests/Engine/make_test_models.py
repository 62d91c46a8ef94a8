#!/usr/bin/python3
"""Makes the small ONNX models the engine's tests load.

make_test_models.py FOLDER

- standin.onnx: the pitch model's interface with a known answer: the note
  activations are input samples 0 to 15,135 as [1, 172, 88], the onset
  activations the next 15,136.
- fixed_batch.onnx: the same with a batch of exactly 1.
- one model for each rule a pitch model must meet, each breaking only it.
- drums/drums_tcn_v1.onnx and .json: a stand-in drum model, "logspec"
  [1, T, 84] to "onset" [1, T, 3]: the rectified mean of the bands around
  kick, snare and hi-hat, for the classes kick, snare and hihat_closed.
- drums/wrong_output.onnx and .json: the same sidecar with two output columns.
- probe.onnx: input "probe_in" float [2, 3]; outputs "probe_out" = 2x + 1
  (float [2, 3]) and "probe_count" = its elements as int32 [2, 3].
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

INPUT = "serving_default_input_2:0"
NOTES = "StatefulPartitionedCall:1"
ONSETS = "StatefulPartitionedCall:2"
WINDOW = 43844
CELLS = 172 * 88


def const(name, values):
    return numpy_helper.from_array(np.array(values, np.int64), name)


def save(folder, name, nodes, inputs, outputs, initializers=()):
    graph = helper.make_graph(nodes, name, inputs, outputs, list(initializers))
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def pitch_like(folder, name, input_name=INPUT, input_shape=("batch", WINDOW, 1),
               outputs=((NOTES, 0, [1, 172, 88]), (ONSETS, CELLS, [1, 172, 88])), extra_inputs=()):
    """Outputs are slices of the flattened input, reshaped."""
    nodes = [helper.make_node("Reshape", [input_name, "flat_shape"], ["flat"])]
    initializers = [const("flat_shape", [-1])]
    graph_outputs = []
    for index, (output, offset, shape) in enumerate(outputs):
        size = int(np.prod(shape))
        initializers += [const(f"start{index}", [offset]), const(f"end{index}", [offset + size]),
                         const(f"shape{index}", shape)]
        nodes += [helper.make_node("Slice", ["flat", f"start{index}", f"end{index}"], [f"slice{index}"]),
                  helper.make_node("Reshape", [f"slice{index}", f"shape{index}"], [output])]
        graph_outputs.append(helper.make_tensor_value_info(output, TensorProto.FLOAT, shape))
    inputs = [helper.make_tensor_value_info(input_name, TensorProto.FLOAT, list(input_shape))]
    inputs += [helper.make_tensor_value_info(extra, TensorProto.FLOAT, [1]) for extra in extra_inputs]
    save(folder, name, nodes, inputs, graph_outputs, initializers)


def probe(folder):
    two = numpy_helper.from_array(np.array(2.0, np.float32), "two")
    one = numpy_helper.from_array(np.array(1.0, np.float32), "one")
    nodes = [helper.make_node("Mul", ["probe_in", "two"], ["doubled"]),
             helper.make_node("Add", ["doubled", "one"], ["probe_out"]),
             helper.make_node("Cast", ["probe_in"], ["probe_count"], to=TensorProto.INT32)]
    save(folder, "probe", nodes,
         [helper.make_tensor_value_info("probe_in", TensorProto.FLOAT, [2, 3])],
         [helper.make_tensor_value_info("probe_out", TensorProto.FLOAT, [2, 3]),
          helper.make_tensor_value_info("probe_count", TensorProto.INT32, [2, 3])],
         [two, one])


def band_centres():
    """Centres of the engine's 84 log-frequency bands, in Hz."""
    hz = [440 * 2 ** (x / 12) for x in range(-54, 67)]
    bins = sorted({min(range(1024), key=lambda k: (abs(k * 44100 / 2048 - f), k)) for f in hz if 20 <= f <= 20000})
    return [bins[i + 1] * 44100 / 2048 for i in range(len(bins) - 2)]


DRUM_SIDECAR = """{
  "classes": ["kick", "snare", "hihat_closed"],
  "thresholds": [0.5, 0.5, 0.5],
  "output_gm": {"kick": 36, "snare": 38, "hihat_closed": 42},
  "gate_db": -40
}
"""


def drum_standin(folder, name, columns=((30, 120), (150, 1500), (6000, 16000))):
    centres = band_centres()
    weights = np.zeros((84, len(columns)), np.float32)
    for column, (low, high) in enumerate(columns):
        members = [b for b, c in enumerate(centres) if low <= c < high]
        weights[members, column] = 1.0 / len(members)
    nodes = [helper.make_node("MatMul", ["logspec", "weights"], ["mixed"]),
             helper.make_node("Relu", ["mixed"], ["onset"])]
    save(folder, name, nodes,
         [helper.make_tensor_value_info("logspec", TensorProto.FLOAT, [1, "frames", 84])],
         [helper.make_tensor_value_info("onset", TensorProto.FLOAT, [1, "frames", len(columns)])],
         [numpy_helper.from_array(weights, "weights")])
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as sidecar:
        sidecar.write(DRUM_SIDECAR)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    pitch_like(folder, "standin")
    pitch_like(folder, "fixed_batch", input_shape=(1, WINDOW, 1))
    pitch_like(folder, "two_inputs", extra_inputs=["extra"])
    pitch_like(folder, "wrong_input_name", input_name="input_2")
    pitch_like(folder, "wrong_window", input_shape=("batch", 44100, 1))
    pitch_like(folder, "wrong_channels", input_shape=("batch", WINDOW, 2))
    pitch_like(folder, "two_dimensions", input_shape=("batch", WINDOW))
    pitch_like(folder, "no_outputs_named", outputs=(("notes", 0, [1, 172, 88]), ("onsets", CELLS, [1, 172, 88])))
    pitch_like(folder, "no_onsets", outputs=((NOTES, 0, [1, 172, 88]), ("onsets", CELLS, [1, 172, 88])))
    pitch_like(folder, "short_output", outputs=((NOTES, 0, [1, 171, 88]), (ONSETS, CELLS, [1, 171, 88])))
    probe(folder)
    drums = os.path.join(folder, "drums")
    os.makedirs(drums, exist_ok=True)
    drum_standin(drums, "drums_tcn_v1")
    drum_standin(drums, "wrong_output", columns=((30, 120), (150, 1500)))


if __name__ == "__main__":
    main(sys.argv[1])
