// The PC speaker in the page's audio thread: the window's band-limited square wave,
// rendered by speaker.wasm (the same C++ renderer) one block at a time.
//
// The page posts the speaker's changes as {sent, changes: [[due, on, frequency, emulated
// ms], ...]}, times in ms on the page's clock. The worklet ties the page's clock to its own sample
// clock so that changes keep their spacing to the sample, as the window ties real time to
// its audio device. The tie follows how late messages from the page arrive: each change
// goes a block past the latest arrival seen lately, so a change sent in time never comes
// late; the tie moves later at once when a message arrives later than any before, and
// creeps back (by at most 2 ms each tenth of a second) when they all arrive with room to spare. A change
// the page sent after it was due sounds at once. The worklet answers with where it placed
// each change, for the page's tests and benchmark.
"use strict";

const kRendererDelay = 16;  // samples the renderer's output lags a change (half a step's width)
const kBlock = 128;  // samples of one render quantum
const kMarginMs = 2;  // room beyond a block
const kCreepMs = 2;  // how far the tie may creep back in one step
const kCreepEveryMs = 100;
const kLostMs = 200;  // arrivals this much earlier: the audio clock stood still (a hidden tab)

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
    this.tie = null;  // audio frame minus page time, in frames
    this.latest = -Infinity;  // the latest arrival (audio frame minus page time sent) since the last creep
    this.nextCreep = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  frames(ms) { return ms / 1000 * sampleRate; }

  // Ties again for a message sent at page frame `sent` arriving now; true when the tie moved.
  follow(sent) {
    const arrival = currentFrame - sent;
    const wanted = arrival + kBlock + this.frames(kMarginMs);
    this.latest = Math.max(this.latest, arrival);
    if (this.tie === null || wanted > this.tie || wanted < this.tie - this.frames(kLostMs)) {
      const moved = this.tie !== null;
      this.tie = wanted;
      return moved;
    }
    return false;
  }

  receive(message) {
    if (this.firstFrame === null) {
      this.waiting.push(message);
      return;
    }
    let tied = this.follow(this.frames(message.sent));
    const placed = [];
    for (const [dueMs, on, frequency, emuMs] of message.changes) {
      const frame = this.frames(dueMs) + this.tie;  // in the past when sent late: sounds at once
      this.wasm.speaker_schedule(frame - this.firstFrame - kRendererDelay, on, frequency);
      placed.push([emuMs, frame, currentFrame, tied, message.sent <= dueMs]);
      tied = false;
    }
    this.port.postMessage(placed);
  }

  // Every tenth of a second: when every message arrived with room to spare, the tie creeps
  // back by half the room to spare, and never by more than kCreepMs.
  creep() {
    if (currentFrame < this.nextCreep) return;
    this.nextCreep = currentFrame + this.frames(kCreepEveryMs);
    const spare = this.tie - (this.latest + kBlock + this.frames(kMarginMs));
    if (this.tie !== null && spare > 0) this.tie -= Math.min(spare / 2, this.frames(kCreepMs));
    this.latest = -Infinity;
  }

  process(inputs, outputs) {
    if (this.firstFrame === null) {
      this.firstFrame = currentFrame;
      for (const message of this.waiting.splice(0)) this.receive(message);
    }
    this.creep();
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
