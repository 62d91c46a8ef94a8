#!/usr/bin/python3
"""Makes the stand-in models of the audio tests (no trained weights ship).

make_sound_models.py FOLDER

- CrepeTiny.onnx: "frames" float [B, 1024] to "bins" [B, 360], the first
  360 values of each frame as they come in.
- SoundPrint.onnx: "audioSamples" float [B, 15600] to "features" [B, 512],
  the first 512 samples of each window.
- SoundPrint511.onnx: the same with 511 features, a size the sound print
  refuses.
- SKey.onnx: "audio" float [1, n] (any n) to "keys" [1, 24], fixed scores
  with class 3 (C major) best and class 22 (A minor) second.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def first_columns(folder, name, input_name, width, output_name, kept):
    initializers = [numpy_helper.from_array(np.array(values, np.int64), key)
                    for key, values in (("starts", [0]), ("ends", [kept]), ("axes", [1]))]
    node = helper.make_node("Slice", [input_name, "starts", "ends", "axes"], [output_name])
    graph = helper.make_graph(
        [node], name,
        [helper.make_tensor_value_info(input_name, TensorProto.FLOAT, ["batch", width])],
        [helper.make_tensor_value_info(output_name, TensorProto.FLOAT, ["batch", kept])],
        initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def fixed_key_scores(folder):
    scores = np.full((1, 24), 0.01, np.float32)
    scores[0, 3] = 0.7
    scores[0, 22] = 0.2
    initializers = [numpy_helper.from_array(np.array(values, np.int64), key)
                    for key, values in (("starts", [0]), ("ends", [1]), ("axes", [1]))]
    initializers.append(numpy_helper.from_array(np.zeros((1, 24), np.float32), "zeros"))
    initializers.append(numpy_helper.from_array(scores, "scores"))
    # The input takes part (times zero), so the graph reads it at any length.
    nodes = [helper.make_node("Slice", ["audio", "starts", "ends", "axes"], ["first"]),
             helper.make_node("Mul", ["first", "zeros"], ["nothing"]),
             helper.make_node("Add", ["nothing", "scores"], ["keys"])]
    graph = helper.make_graph(
        nodes, "SKey",
        [helper.make_tensor_value_info("audio", TensorProto.FLOAT, [1, "n"])],
        [helper.make_tensor_value_info("keys", TensorProto.FLOAT, [1, 24])],
        initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "SKey.onnx"))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    first_columns(folder, "CrepeTiny", "frames", 1024, "bins", 360)
    first_columns(folder, "SoundPrint", "audioSamples", 15600, "features", 512)
    first_columns(folder, "SoundPrint511", "audioSamples", 15600, "features", 511)
    fixed_key_scores(folder)


if __name__ == "__main__":
    main(sys.argv[1])
