// The peer of the socket benchmarks: a Socket.IO server reduced to what the benchmarks need, so
// that the client under test sets the pace and not the server. It listens on 127.0.0.1 on a free
// port and prints "PORT <n>" once it is ready.
//
// It answers the Engine.IO handshake and the Socket.IO connect packet like the stock server, then:
//   "stream" {count, size}  writes `count` "chat_message" events, each an Engine.IO text frame of
//                           `size` UTF-8 bytes, encoded once beforehand and written straight to
//                           the TCP socket as fast as the client drains it.
//   "echo" (any arguments)  sends the same frame straight back.
// Every client gets the same bytes, so two clients are compared on one event stream.
"use strict";

const http = require("node:http");
const { WebSocketServer } = require("ws");

// No heartbeat during a run: a ping would add a frame the other client may not get.
const openPacket = (sid) =>
  "0" + JSON.stringify({ sid, upgrades: [], pingInterval: 300000, pingTimeout: 60000, maxPayload: 1000000 });

// A chat line of exactly `size` UTF-8 bytes as an Engine.IO frame: mostly ASCII with one accented
// letter, like a line typed in a Latin-script show.
function chatFrame(index, size) {
  const head = { sender_id: `u-${1000 + (index % 9000)}`, name: `Viewer ${index % 9000}`, message: "" };
  const empty = `42${JSON.stringify(["chat_message", head])}`;
  let message = "Is the café size true to fit? ";
  const room = size - Buffer.byteLength(empty);
  if (room < Buffer.byteLength(message)) throw new Error(`a frame of ${size} bytes is too small for a chat line`);
  const pad = "abcdefghijklmnopqrstuvwxyz ";
  const missing = room - Buffer.byteLength(message);
  message += pad.repeat(Math.ceil(missing / pad.length)).slice(0, missing);
  head.message = message;
  const frame = `42${JSON.stringify(["chat_message", head])}`;
  if (Buffer.byteLength(frame) !== size) throw new Error("chat frame size mismatch");
  return frame;
}

// An unmasked, final WebSocket text frame (server to client) around the payload.
function wsTextFrame(payload) {
  const data = Buffer.from(payload, "utf8");
  let header;
  if (data.length < 126) {
    header = Buffer.from([0x81, data.length]);
  } else if (data.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x81;
    header[1] = 126;
    header.writeUInt16BE(data.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x81;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(data.length), 2);
  }
  return Buffer.concat([header, data]);
}

// The stream in chunks of about 256 KiB: written with back-pressure, so the kernel's buffer is
// always full and the client never waits for the server.
function streamChunks(count, size) {
  const distinct = 64;  // a few different lines, so that no client can cache one
  const frames = [];
  for (let i = 0; i < distinct; ++i) frames.push(wsTextFrame(chatFrame(i, size)));
  const perChunk = Math.max(1, Math.floor((256 * 1024) / frames[0].length));
  const chunks = [];
  for (let sent = 0; sent < count; ) {
    const n = Math.min(perChunk, count - sent);
    const parts = [];
    for (let i = 0; i < n; ++i) parts.push(frames[(sent + i) % distinct]);
    chunks.push(Buffer.concat(parts));
    sent += n;
  }
  return chunks;
}

const cache = new Map();

function writeStream(raw, count, size) {
  const key = `${count}/${size}`;
  if (!cache.has(key)) cache.set(key, streamChunks(count, size));
  const chunks = cache.get(key);
  let next = 0;
  const pump = () => {
    while (next < chunks.length) {
      if (!raw.write(chunks[next++])) {
        raw.once("drain", pump);
        return;
      }
    }
  };
  pump();
}

const server = http.createServer((_, response) => {
  response.writeHead(404);
  response.end();
});
const wss = new WebSocketServer({ server, path: "/socket.io/", perMessageDeflate: false, maxPayload: 1000000 });
let sessions = 0;

wss.on("connection", (ws) => {
  const id = ++sessions;
  ws.send(openPacket(`bench-engine-${id}`));
  ws.on("message", (data, isBinary) => {
    if (isBinary) return;
    const text = data.toString("utf8");
    if (text.startsWith("40")) {
      ws.send(`40${JSON.stringify({ sid: `bench-${id}` })}`);
    } else if (text.startsWith('42["echo"')) {
      ws.send(text);
    } else if (text.startsWith('42["stream"')) {
      const request = JSON.parse(text.slice(2))[1] || {};
      const count = Number(request.count);
      const size = Number(request.size);
      if (!(count > 0) || !(size > 0)) return;
      // Nothing else is written to this connection while the stream goes out.
      writeStream(ws._socket, count, size);
    } else if (text === "2") {
      ws.send("3");
    }
  });
});

server.listen(0, "127.0.0.1", () => {
  process.stdout.write(`PORT ${server.address().port}\n`);
});
