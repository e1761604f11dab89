// The page's address chooses the program's arguments: ?c for the two-colour display,
// ?-greet for the greeting; ?test is the page's own test mode.

// Bare words that the program acts on are its arguments; "test" is the page's own.
export function readAddress(search) {
  const address = { testMode: false, args: [] };
  for (const [name, value] of new URLSearchParams(search)) {
    if (value === "" && name === "test") {
      address.testMode = true;
    } else if (value === "" && (name.startsWith("c") || name === "-greet")) {
      address.args.push(name);
    } else {
      console.warn(`Trelloquin: ignoring the unknown address parameter "${value === "" ? name : name + "=" + value}"`);
    }
  }
  return address;
}
