#!/usr/bin/python3
"""Makes the stand-in models of the audio tests (no trained weights ship).

make_sound_models.py FOLDER

- CrepeTiny.onnx: "frames" float [B, 1024] to "bins" [B, 360], the first
  360 values of each frame as they come in.
- SoundPrint.onnx: "audioSamples" float [B, 15600] to "features" [B, 512],
  the first 512 samples of each window.
- SoundPrint511.onnx: the same with 511 features, a size the sound print
  refuses.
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


def main(folder):
    os.makedirs(folder, exist_ok=True)
    first_columns(folder, "CrepeTiny", "frames", 1024, "bins", 360)
    first_columns(folder, "SoundPrint", "audioSamples", 15600, "features", 512)
    first_columns(folder, "SoundPrint511", "audioSamples", 15600, "features", 511)


if __name__ == "__main__":
    main(sys.argv[1])
