// Files the page hands the player: dated names as the window gives them, and downloads.

// trelloquin-YYYYMMDD-HHMMSS.EXTENSION, on the local clock.
export function datedName(extension, stamp = new Date()) {
  const two = (n) => String(n).padStart(2, "0");
  return `trelloquin-${stamp.getFullYear()}${two(stamp.getMonth() + 1)}${two(stamp.getDate())}-` +
         `${two(stamp.getHours())}${two(stamp.getMinutes())}${two(stamp.getSeconds())}.${extension}`;
}

export function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
