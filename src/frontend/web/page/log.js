// What the page saw, kept for the browser tests and the benchmark (window.trelloquin.log()).
const kLogLimit = 5000;  // entries kept in each log

export const seen = {
  firstFrameMs: null,  // page clock (ms from navigation) of the first frame shown
  stdout: [],  // every byte the program wrote in its last run
  typed: [],  // [emulated ms, ascii, scan] of keys the program was given
  speaker: [],  // {emuMs, dueMs, on, frequency, line} as the program changed the speaker
  heard: [],  // {emuMs, frame, receivedFrame, tied, inTime} as the worklet placed each change
  frames: [],  // [page ms, emulated ms] of the frames shown
  shots: [],  // pictures taken for a scripted run
};

export function keep(log, entry) {
  log.push(entry);
  if (log.length > kLogLimit) log.splice(0, log.length - kLogLimit);
}
