// The panel under the picture shows the program's standard output as a terminal would:
// CR to the line's start, LF down a line, BS back a column.
import { seen } from "./log.js";

const panel = document.getElementById("terminal");
const terminal = { lines: [""], column: 0 };

export function writeStdout(bytes) {
  const lines = terminal.lines;
  for (const byte of bytes) {
    seen.stdout.push(byte);
    if (byte === 13) {
      terminal.column = 0;
    } else if (byte === 10) {
      lines.push("");
      if (lines.length > 500) lines.shift();
    } else if (byte === 8) {
      terminal.column = Math.max(0, terminal.column - 1);
    } else if (byte >= 32 || byte === 9) {
      let line = lines[lines.length - 1].padEnd(terminal.column, " ");
      line = line.slice(0, terminal.column) + String.fromCharCode(byte) + line.slice(terminal.column + 1);
      lines[lines.length - 1] = line;
      terminal.column += 1;
    }
  }
  panel.textContent = lines.join("\n");
  panel.scrollTop = panel.scrollHeight;
}
