// The pitch model's own JavaScript inference, the reference the engine is
// measured against: TensorFlow.js on its CPU backend, model loaded from memory.
//
// node basic_pitch_reference.js NPM_DIR SAMPLES_F32 OUTPUT_JSON
//   SAMPLES_F32: raw 32-bit float mono samples at 22050 Hz.
// Writes {window: {notes, onsets}, notes: [{start, end, pitch, amplitude}],
// seconds} where window is the model's raw output for the first window and
// seconds the time of inference and note extraction.
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const [npmDir, samplesPath, outputPath] = process.argv.slice(2);
  const tf = require(path.join(npmDir, '@tensorflow/tfjs'));
  const pitch = require(path.join(npmDir, '@spotify/basic-pitch'));
  await tf.setBackend('cpu');

  const modelDir = path.join(npmDir, '@spotify/basic-pitch/model');
  const json = JSON.parse(fs.readFileSync(path.join(modelDir, 'model.json')));
  const weights = fs.readFileSync(path.join(modelDir, 'group1-shard1of1.bin'));
  const model = await tf.loadGraphModel(tf.io.fromMemory({
    modelTopology: json.modelTopology,
    weightSpecs: json.weightsManifest[0].weights,
    weightData: weights.buffer.slice(weights.byteOffset, weights.byteOffset + weights.byteLength),
  }));

  const raw = fs.readFileSync(samplesPath);
  const samples = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength));

  // The first window as the model sees it: 3840 samples of silence, then the audio.
  const windowLength = 43844, leadIn = 3840;
  const window = new Float32Array(windowLength);
  window.set(samples.subarray(0, windowLength - leadIn), leadIn);
  const outputs = model.execute(tf.tensor(window, [1, windowLength, 1]), ['Identity_1:0', 'Identity_2:0']);
  const first = {notes: Array.from(await outputs[0].data()), onsets: Array.from(await outputs[1].data())};
  tf.dispose(outputs);

  const started = process.hrtime.bigint();
  const frames = [], onsets = [];
  const basicPitch = new pitch.BasicPitch(Promise.resolve(model));
  await basicPitch.evaluateModel(samples, (f, o) => { frames.push(...f); onsets.push(...o); }, () => {});
  const events = pitch.outputToNotesPoly(frames, onsets, 0.7, 0.25, 11, true, null, null, true, 11);
  const timed = pitch.noteFramesToTime(events);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;

  const notes = timed.map(n => ({
    start: n.startTimeSeconds, end: n.startTimeSeconds + n.durationSeconds, pitch: n.pitchMidi, amplitude: n.amplitude,
  }));
  fs.writeFileSync(outputPath, JSON.stringify({window: first, notes, seconds}));
}

main().catch(error => { console.error(error && error.stack || String(error)); process.exit(1); });
