// A stock socket.io server for the socket client's interop tests. It listens on 127.0.0.1 on a
// free port and prints "PORT <n>" once it is ready.
//
// Options: --token T (the auth token a client must send), --ping-interval MS, --ping-timeout MS,
// --tls-cert FILE and --tls-key FILE (serve wss with that certificate).
//
// What a connected client can ask of it:
//   "echo"  (any arguments)            the same event with the same arguments comes back
//   "say"   {event, args: [..]}        the server emits that event with those arguments
//   "drop"                             the connection is cut under the client (transport close)
//   "kick"                             the server disconnects the client on purpose
//   "freeze" {ms}                      the whole server stops (no pings, no answers) for ms
// On every accepted connection it emits "connection" {result: "success", id: <socket id>}.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const https = require("node:https");
const { Server } = require("socket.io");

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 && index + 1 < process.argv.length ? process.argv[index + 1] : fallback;
}

const token = option("token", "");
const pingInterval = Number(option("ping-interval", "25000"));
const pingTimeout = Number(option("ping-timeout", "20000"));

const tlsCert = option("tls-cert", "");
const tlsKey = option("tls-key", "");
const httpServer = tlsCert
  ? https.createServer({ cert: fs.readFileSync(tlsCert), key: fs.readFileSync(tlsKey) })
  : http.createServer();
const io = new Server(httpServer, {
  transports: ["websocket"],
  pingInterval,
  pingTimeout,
  serveClient: false,
});

io.use((socket, next) => {
  const auth = socket.handshake.auth || {};
  if (token && auth.token !== token) {
    next(new Error("invalid token"));
    return;
  }
  next();
});

io.on("connection", (socket) => {
  socket.emit("connection", { result: "success", id: socket.id });

  socket.on("echo", (...args) => socket.emit("echo", ...args));

  socket.on("say", (request) => {
    if (request && typeof request.event === "string" && Array.isArray(request.args)) {
      socket.emit(request.event, ...request.args);
    }
  });

  socket.on("drop", () => socket.conn.close());

  socket.on("kick", () => socket.disconnect(true));

  socket.on("freeze", (request) => {
    const ms = Math.min(Math.max(Number(request && request.ms) || 0, 0), 10000);
    // Blocks the event loop: the server neither pings nor answers for that long.
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
  });
});

httpServer.listen(0, "127.0.0.1", () => {
  process.stdout.write(`PORT ${httpServer.address().port}\n`);
});

// The test that started the server ends it; it also goes when its parent's pipe closes.
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
