// A stock socket.io server for the socket client's interop tests. It listens on 127.0.0.1 on a
// free port and prints "PORT <n>" once it is ready.
//
// Options: --token T (the auth token a client must send), --ping-interval MS, --ping-timeout MS,
// --tls-cert FILE and --tls-key FILE (serve wss with that certificate), --recovery MS (connection
// state recovery: a lost connection's session and the events sent to it are kept that long),
// --pong-wait MS (how long it waits for the answer to a ping, whatever ping timeout it announces:
// a server more patient than its clients' heartbeat).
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
//   "flood" {event, count, written}    that many events, the n-th carrying {n, text}, each frame
//                                      about 110 bytes, written as fast as the client reads them;
//                                      once the network has taken the first `written` of them (when
//                                      given), the server prints "WRITTEN <written>" on its
//                                      standard output
//   "sized" {event, bytes, count}      the server emits that event `count` times (once when not
//                                      given), back to back, with one text argument of letters,
//                                      each whole frame exactly that many UTF-8 bytes
//   "sized-written" {event, bytes, count, written}  the same frames as "sized", handed to the
//                                      WebSocket all at once; once the network has taken the first
//                                      `written` of them whole, the server prints
//                                      "WRITTEN <written>" on its standard output
// On every accepted connection it emits "connection" {result: "success", id: <socket id>,
// recovered: <whether the session was recovered>}.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const https = require("node:https");
const { Server } = require("socket.io");

// The last of an option given twice holds, so that a test can override the suite's defaults.
function option(name, fallback) {
    const index = process.argv.lastIndexOf(`--${name}`);
    return index >= 0 && index + 1 < process.argv.length ? process.argv[index + 1] : fallback;
}

const token = option("token", "");
const pingInterval = Number(option("ping-interval", "25000"));
const pingTimeout = Number(option("ping-timeout", "20000"));
const recovery = Number(option("recovery", "0"));
const pongWait = Number(option("pong-wait", "0"));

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

// Engine.IO announces its pingTimeout in the open packet of each handshake and reads it again for
// each ping it sends: announced as given, then the longer wait from the connection on.
if (pongWait > 0) {
  io.engine.on("initial_headers", () => { io.engine.opts.pingTimeout = pingTimeout; });
  io.engine.on("connection", () => { io.engine.opts.pingTimeout = pongWait; });
}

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

  socket.on('flood', (request) => {
      if (!request || typeof request.event !== 'string') return;
      const count = Math.min(Math.max(Number(request.count) || 0, 0), 1000000);
      flood(socket, request.event, count, Number(request.written) || 0);
  });

  socket.on('sized', (request) => {
      if (!request || typeof request.event !== 'string') return;
      const bytes = Math.min(Math.max(Number(request.bytes) || 0, 0), 5000000);
      const count = Math.min(Math.max(Number(request.count) || 1, 1), 100);
      const overhead = Buffer.byteLength(`42${JSON.stringify([request.event, ''])}`);
      const text = 'x'.repeat(Math.max(bytes - overhead, 0));
      for (let i = 0; i < count; ++i) socket.emit(request.event, text);
  });

  socket.on('sized-written', (request) => {
      if (!request || typeof request.event !== 'string') return;
      const bytes = Math.min(Math.max(Number(request.bytes) || 0, 0), 5000000);
      const count = Math.min(Math.max(Number(request.count) || 1, 1), 100);
      const overhead = Buffer.byteLength(`42${JSON.stringify([request.event, ''])}`);
      const frame = `42${JSON.stringify([request.event, 'x'.repeat(Math.max(bytes - overhead, 0))])}`;
      const written = Number(request.written) || 0;
      // The WebSocket under the connection calls back once the kernel has taken a frame whole.
      const ws = socket.conn.transport.socket;
      for (let n = 1; n <= count; ++n) ws.send(frame, n === written ? () => tellWritten(written) : undefined);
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

// An unmasked, final WebSocket text frame (server to client) around a payload of less than 126
// bytes, whose length fits the header's second byte.
function shortTextFrame(payload) {
    const data = Buffer.from(payload, 'utf8');
    if (data.length >= 126) throw new Error('a frame of 126 bytes or more needs a longer header');
    return Buffer.concat([Buffer.from([0x81, data.length]), data]);
}

// Tells the test that started the server that the network has taken the first `written` frames.
function tellWritten(written) {
    process.stdout.write(`WRITTEN ${written}\n`);
}

// The events written straight to the connection under the WebSocket, a chunk at a time and each
// chunk once the kernel took the one before, so that only a client that reads slows it down.
// Nothing else is written to that connection meanwhile.
function flood(socket, event, count, written) {
    const raw = socket.conn.transport.socket._socket;
    const text = 'x'.repeat(80);  // a frame of about 110 bytes
    let n = 0;
    const chunk = () => {
        const frames = [];
        for (let size = 0; n < count && size < 64 * 1024; ++n) {
            const frame = shortTextFrame(`42${JSON.stringify([event, {n, text}])}`);
            frames.push(frame);
            size += frame.length;
        }
        return Buffer.concat(frames);
    };
    const pump = () => {
        while (n < count) {
            const before = n;
            const data = chunk();
            // The chunk that brings the count past `written` tells it once the network took it.
            const told = written > before && written <= n ? () => tellWritten(written) : undefined;
            if (!raw.write(data, told)) {
                raw.once('drain', pump);
                return;
            }
        }
    };
    pump();
}

httpServer.listen(0, "127.0.0.1", () => {
  process.stdout.write(`PORT ${httpServer.address().port}\n`);
});

// The test that started the server ends it; it also goes when its parent's pipe closes.
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
