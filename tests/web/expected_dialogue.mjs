// The dialogue the tests expect, from tests/expected_dialogue.txt, the one file where every
// test holds it (its format is told there).
import {readFileSync} from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";

const file = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../expected_dialogue.txt");
const entries = new Map();
export const expectedRows = [];

for (const line of readFileSync(file, "utf8").split("\n")) {
  if (line === "" || line.startsWith("#"))
    continue;
  const name = line.slice(0, line.indexOf(" "));
  const texts = [...line.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => JSON.parse(`"${m[1]}"`));
  if (name === "row" && texts.length === 3)
    expectedRows.push({label: texts[0], description: texts[1], text: texts[2]});
  else if (name !== "row" && texts.length === 1)
    entries.set(name, texts[0]);
  else
    throw new Error(`${file}: a line of neither form: ${line}`);
}

// An entry's text, each {name} in it replaced by the value given, or by the entry of that
// name; a name given neither way (a build setting) is left as it is.
export function dialogueText(name, values = {}) {
  if (!entries.has(name))
    throw new Error(`${file} has no entry ${name}`);
  return entries.get(name).replace(/\{([a-z-]+)\}/g, (whole, inner) =>
    inner in values ? values[inner] : entries.has(inner) ? dialogueText(inner, values) : whole);
}
