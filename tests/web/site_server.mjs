// A server of the built site for the browser tests and the web benchmark, on an origin of
// its own (a port of its own on 127.0.0.1), so that no page meets another's worker or cache.
import {readFileSync, readdirSync, statSync} from "node:fs";
import {createServer} from "node:http";
import path from "node:path";

const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
               ".png": "image/png", ".svg": "image/svg+xml"};

// The files of a folder, its subfolders left out: the site's files.
export function filesOf(folder) {
  return readdirSync(folder).filter((name) => statSync(path.join(folder, name)).isFile());
}

// Serves folder's files. The server can be switched to another build (served.folder), leave
// files out, or play a cut network (served.offline): then it answers nothing and notes
// what was asked of it.
export async function serveSite(folder, {omit = []} = {}) {
  const served = {folder, offline: false, requested: [], askedWhileOffline: []};
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).slice(1) ||
                 "index.html";
    if (served.offline) {
      served.askedWhileOffline.push(name);
      request.socket.destroy();
      return;
    }
    served.requested.push(name);
    if (omit.includes(name) || !filesOf(served.folder).includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(name)] ?? "text/plain"});
    response.end(readFileSync(path.join(served.folder, name)));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  served.base = `http://127.0.0.1:${server.address().port}/`;
  served.close = () => {
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  return served;
}
