// A stock socket.io server for the socket client's interop tests. It listens on 127.0.0.1 on a
// free port and prints "PORT <n>" once it is ready.
//
// Options: --token T (the auth token a client must send), --ping-interval MS, --ping-timeout MS,
// --tls-cert FILE and --tls-key FILE (serve wss with that certificate), --recovery MS (connection
// state recovery: a lost connection's session and the events sent to it are kept that long).
//
// What a connected client can ask of it:
//   "echo"  (any arguments)            the same event with the same arguments comes back
//   "say"   {event, args: [..]}        the server emits that event with those arguments
//   "drop"                             the connection is cut under the client (transport close)
//   "kick"                             the server disconnects the client on purpose
//   "freeze" {ms}                      the whole server stops (no pings, no answers) for ms
//   "drop-and-say" {event, args: [..]} the connection is cut, and while it is down the server
//                                      emits that event with those arguments to the client
//   "drop-and-flood" {event, count}    the same with that many events, the n-th carrying n
// On every accepted connection it emits "connection" {result: "success", id: <socket id>,
// recovered: <whether the session was recovered>}.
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
const recovery = Number(option("recovery", "0"));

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
  ...(recovery > 0
    ? { connectionStateRecovery: { maxDisconnectionDuration: recovery, skipMiddlewares: false } }
    : {}),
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
  socket.emit("connection", { result: "success", id: socket.id, recovered: socket.recovered });

  socket.on("echo", (...args) => socket.emit("echo", ...args));

  socket.on("say", (request) => {
    if (request && typeof request.event === "string" && Array.isArray(request.args)) {
      socket.emit(request.event, ...request.args);
    }
  });

  socket.on("drop", () => socket.conn.close());

  socket.on("kick", () => socket.disconnect(true));

  socket.on("drop-and-say", (request) => {
    if (!request || typeof request.event !== "string" || !Array.isArray(request.args)) return;
    // Sent to the socket's own room once it is gone: kept for its recovery, not delivered now.
    socket.once("disconnect", () => io.to(socket.id).emit(request.event, ...request.args));
    socket.conn.close();
  });

  socket.on("drop-and-flood", (request) => {
    if (!request || typeof request.event !== "string") return;
    const count = Math.min(Math.max(Number(request.count) || 0, 0), 100000);
    socket.once("disconnect", () => {
      for (let n = 0; n < count; ++n) io.to(socket.id).emit(request.event, n);
    });
    socket.conn.close();
  });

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
