// The PC speaker in the page's audio thread: the window's band-limited square wave,
// rendered by speaker.wasm (the same C++ renderer) one block at a time.
//
// The page posts the speaker's changes as {sent, changes: [[due, on, frequency, emulated
// ms], ...]}, times in ms on the page's clock. The worklet ties the page's clock to its own
// sample clock so that changes keep their spacing to the sample, as the window ties real
// time to its audio device. The tie follows how late the page's messages arrive: it keeps
// changes a block past the arrivals seen lately. A message that arrives later than that
// moves the tie later by at most kStepMs (a lone hiccup of the browser makes a change or
// two late, not all later ones); while messages arrive with room to spare the tie creeps
// back by at most kStepMs a tenth of a second, and jumps back when the room to spare is
// more than kJumpMs (the audio clock started late, or stood still while the tab was hidden).
// A change that comes late sounds at once.
// The worklet answers with where it placed each change, for the page's tests and benchmark.
"use strict";

const kRendererDelay = 16;  // samples the renderer's output lags a change (half a step's width)
const kBlock = 128;  // samples of one render quantum
const kMarginMs = 2;  // room beyond a block
const kStepMs = 2;  // the most the tie moves at a time
const kCreepEveryMs = 100;
const kJumpMs = 30;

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
    this.jumped = false;  // the tie jumped back since the last change
    this.port.onmessage = (event) => this.receive(event.data);
  }

  frames(ms) { return ms / 1000 * sampleRate; }

  // Follows a message sent at page frame `sent` arriving now; true when the tie moved.
  follow(sent) {
    const arrival = currentFrame - sent;
    const wanted = arrival + kBlock + this.frames(kMarginMs);
    this.latest = Math.max(this.latest, arrival);
    if (this.tie === null) {
      this.tie = wanted;
      return false;
    }
    if (wanted <= this.tie) return false;
    this.tie += Math.min(wanted - this.tie, this.frames(kStepMs));
    return true;
  }

  receive(message) {
    if (this.firstFrame === null) {
      this.waiting.push(message);
      return;
    }
    let tied = this.follow(this.frames(message.sent)) || this.jumped;
    this.jumped = false;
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
  // back by half the room to spare, by at most kStepMs; or all the way when that is more
  // than kJumpMs. Returns true when it jumped.
  creep() {
    if (currentFrame < this.nextCreep) return false;
    this.nextCreep = currentFrame + this.frames(kCreepEveryMs);
    const spare = this.tie - (this.latest + kBlock + this.frames(kMarginMs));
    const heard = this.latest !== -Infinity;  // no message, nothing learnt
    this.latest = -Infinity;
    if (this.tie === null || !heard || spare <= 0) return false;
    if (spare > this.frames(kJumpMs)) {
      this.tie -= spare;
      return true;
    }
    this.tie -= Math.min(spare / 2, this.frames(kStepMs));
    return false;
  }

  process(inputs, outputs) {
    if (this.firstFrame === null) {
      this.firstFrame = currentFrame;
      for (const message of this.waiting.splice(0)) this.receive(message);
    }
    if (this.creep()) this.jumped = true;  // the next change says so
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
