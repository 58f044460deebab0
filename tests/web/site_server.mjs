// A server of the built site for the browser tests and the web benchmark, on an origin of
// its own (a port of its own on 127.0.0.1), so that no page meets another's worker or cache.
import {readFileSync, readdirSync, statSync} from "node:fs";
import {createServer} from "node:http";
import path from "node:path";

const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
               ".png": "image/png", ".svg": "image/svg+xml"};

const portsTaken = new Set();  // every port a server of this run has listened on

// The files of a folder, its subfolders left out: the site's files.
export function filesOf(folder) {
  return readdirSync(folder).filter((name) => statSync(path.join(folder, name)).isFile());
}

// Serves folder's files. The server can be switched to another build (served.folder), leave
// files out, or play a cut network (served.offline): then it answers nothing and notes
// what was asked of it. It can also serve other copies of a site under path prefixes
// (served.copies: prefix to folder), answer a file otherwise (served.answers: name to
// {status, body}), send headers of its own (served.headers), and hold an answer back
// until told (served.hold: a function of the name and whether it is asked anew, past
// any cache, that gives nothing or a promise of nothing or of another answer). What is
// asked anew, as a worker fills its cache, is noted in served.askedAnew. A file can be sent
// as another type (served.types: name to type). A slow link is played by served.rate, in
// bytes a second shared by every answer. What is asked and when each answer has been sent
// whole is noted, in order, in served.events ("asked NAME", "sent NAME"). The server listens on 127.0.0.1, or on the address host names.
export async function serveSite(folder, {omit = [], host = "127.0.0.1"} = {}) {
  const served = {folder, offline: false, requested: [], askedWhileOffline: [], copies: {},
                  answers: {}, headers: {}, hold: null, askedAnew: [], types: {}, rate: null,
                  events: []};
  let link = Promise.resolve();  // the slow link, free once the pieces before are through
  const send = async (response, name, body) => {
    if (served.rate === null) {
      response.end(body);
      served.events.push(`sent ${name}`);
      return;
    }
    const piece = Math.max(1, Math.round(served.rate / 20));
    for (let at = 0; at < body.length; at += piece) {
      link = link.then(() => new Promise((resolve) => setTimeout(resolve, 50)));
      await link;
      if (response.destroyed)
        return;
      response.write(body.subarray(at, at + piece));
    }
    response.end();
    served.events.push(`sent ${name}`);
  };
  const server = createServer(async (request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const prefix = Object.keys(served.copies).find((copy) => pathname.startsWith(copy));
    const name = pathname.slice(prefix ? prefix.length : 1) || "index.html";
    if (served.offline) {
      served.askedWhileOffline.push(name);
      request.socket.destroy();
      return;
    }
    served.requested.push(name);
    served.events.push(`asked ${name}`);
    const anew = request.headers.pragma === "no-cache";  // a fetch with cache "reload"
    if (anew)
      served.askedAnew.push(name);
    const heldAnswer = await served.hold?.(name, anew);
    if (served.offline) {  // cut while the answer was held
      request.socket.destroy();
      return;
    }
    const from = prefix ? served.copies[prefix] : served.folder;
    const answer = heldAnswer ?? served.answers[name];
    if (answer) {
      response.writeHead(answer.status, {...served.headers, "Content-Type": "text/html"});
      await send(response, name, Buffer.from(answer.body));
      return;
    }
    if (omit.includes(name) || !filesOf(from).includes(name)) {
      response.writeHead(404).end();
      return;
    }
    const type = served.types[name] ?? types[path.extname(name)] ?? "text/plain";
    response.writeHead(200, {...served.headers, "Content-Type": type});
    await send(response, name, readFileSync(path.join(from, name)));
  });
  // A port is an origin, and a browser keeps an origin's worker, caches and storage: a
  // port that another server of this run had (the system gives closed ports out again)
  // would hand a fresh site an earlier test's copy. Each server takes a port of its own.
  for (;;) {
    await new Promise((resolve) => server.listen(0, host, resolve));
    if (!portsTaken.has(server.address().port))
      break;
    await new Promise((resolve) => server.close(resolve));
  }
  portsTaken.add(server.address().port);
  served.base = `http://${host}:${server.address().port}/`;
  served.close = () => {
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  return served;
}
