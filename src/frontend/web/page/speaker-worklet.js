// The PC speaker in the page's audio thread: the window's band-limited square wave,
// rendered by speaker.wasm (the same C++ renderer) one block at a time. The page posts
// each speaker change as [frame on the audio clock, on, frequency, emulated ms]; the
// worklet answers with where it placed each change, for the page's tests and benchmark.
"use strict";

const kRendererDelay = 16;  // samples the renderer's output lags a change (half a step's width)

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.wasm);
    const imports = {};
    for (const { module: name, name: field } of WebAssembly.Module.imports(module)) {
      (imports[name] = imports[name] || {})[field] = () => { throw new Error(`speaker.wasm called ${field}`); };
    }
    this.wasm = new WebAssembly.Instance(module, imports).exports;
    if (this.wasm._initialize) this.wasm._initialize();
    this.block = this.wasm.speaker_start(sampleRate);
    this.samples = null;
    this.firstFrame = null;  // the audio clock's frame of the renderer's first sample
    this.waiting = [];  // changes that came before the first block
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(change) {
    if (this.firstFrame === null) {
      this.waiting.push(change);
      return;
    }
    const [frame, on, frequency, emuMs] = change;
    this.wasm.speaker_schedule(frame - this.firstFrame - kRendererDelay, on, frequency);
    this.port.postMessage([[emuMs, frame, currentFrame]]);
  }

  process(inputs, outputs) {
    if (this.firstFrame === null) {
      this.firstFrame = currentFrame;
      for (const change of this.waiting.splice(0)) this.receive(change);
    }
    const out = outputs[0][0];
    this.wasm.speaker_render(out.length);
    if (!this.samples || this.samples.buffer !== this.wasm.memory.buffer) {
      this.samples = new Float32Array(this.wasm.memory.buffer, this.block, 1024);
    }
    out.set(this.samples.subarray(0, out.length));
    return true;
  }
}

registerProcessor("trelloquin-speaker", SpeakerProcessor);
