// The speaker's changes go to an AudioWorklet that renders the window's band-limited
// square wave (speaker.wasm) and places each change on its own sample clock.
import { keep, seen } from "./log.js";

const AudioContextClass = window.AudioContext || window.webkitAudioContext;

export const audio = {
  context: null,
  node: null,
  started: false,
  speakerWasm: null,  // the renderer's module (a promise), fetched with the page
  waiting: [],  // changes since the program last yielded

  supported: () => Boolean(AudioContextClass && window.AudioWorkletNode),

  // Made after the first frame and only resumed at the first key or tap: making it at the
  // first key would stall the game.
  async open() {
    if (!this.supported()) return;
    try {
      this.context = new AudioContextClass({ latencyHint: "interactive" });
      await this.context.audioWorklet.addModule("speaker-worklet.js");
      this.node = new AudioWorkletNode(this.context, "trelloquin-speaker", {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: { wasm: await this.speakerWasm },
      });
      this.node.port.onmessage = (event) => {
        for (const [emuMs, frame, receivedFrame, tied, inTime] of event.data) {
          keep(seen.heard, { emuMs, frame, receivedFrame, tied, inTime });
        }
      };
      this.node.connect(this.context.destination);
    } catch (error) {
      console.warn(`Trelloquin: no sound (${error.message || error})`);
      this.context = this.node = null;
    }
  },

  // The first key or tap: browsers let a page sound only after one.
  start() {
    this.started = true;
    if (this.context && this.context.state === "suspended" && !document.hidden) this.context.resume();
  },

  pause(hidden) {
    if (!this.context) return;
    if (hidden) this.context.suspend();
    else if (this.started) this.context.resume();
  },

  change(dueMs, on, frequency, emuMs) {
    if (this.node) this.waiting.push([dueMs, on ? 1 : 0, frequency, emuMs]);
  },

  // Sends the changes gathered while the program ran, as it yields: one message a frame.
  flush() {
    if (this.waiting.length === 0) return;
    this.node.port.postMessage({ sent: performance.now(), changes: this.waiting });
    this.waiting = [];
  },
};
