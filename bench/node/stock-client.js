// The reference of the socket benchmarks: the stock npm socket.io client doing what
// bench/socket.cpp does with the library's client, against the same frame server.
//
//   node stock-client.js --port P --mode stream --count N --size S --runs R
//     R times: asks for N chat lines of S bytes and times from the request to the last line's
//     listener. Prints one JSON line: {"seconds": [..]}.
//   node stock-client.js --port P --mode echo --count N
//     N sequential round trips (emit "echo", the server's echo reaches the listener). Prints one
//     JSON line: {"seconds": [..]} with each round trip.
// Each listener reads the line's sender, text and name, as the library's chat does.
"use strict";

const { io } = require("socket.io-client");

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 && index + 1 < process.argv.length ? process.argv[index + 1] : fallback;
}

const port = Number(option("port", "0"));
const mode = option("mode", "stream");
const count = Number(option("count", "10000"));
const size = Number(option("size", "120"));
const runs = Number(option("runs", "1"));

// What the library's chat listener reads of a line: its sender, text and name, each as text.
const readChatLine = (line) => line.sender_id.length + line.message.length + line.name.length;

const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;

const socket = io(`http://127.0.0.1:${port}`, { transports: ["websocket"], reconnection: false });
socket.on("connect_error", (error) => {
  process.stderr.write(`stock client: ${error.message}\n`);
  process.exit(1);
});

function stream(results, done) {
  let received = 0;
  let textLength = 0;
  let start = 0n;
  socket.on("chat_message", (line) => {
    textLength += readChatLine(line);
    if (++received < count) return;
    results.push(seconds(start));
    received = 0;
    if (results.length < runs) {
      start = process.hrtime.bigint();
      socket.emit("stream", { count, size });
    } else {
      done(textLength);
    }
  });
  start = process.hrtime.bigint();
  socket.emit("stream", { count, size });
}

function echo(results, done) {
  const line = { sender_id: "u-1", name: "Viewer 1", message: "Is the café size true to fit? abcdefghijklmnopq" };
  let start = 0n;
  socket.on("echo", (back) => {
    results.push(seconds(start));
    if (results.length >= count) {
      done(readChatLine(back));
      return;
    }
    start = process.hrtime.bigint();
    socket.emit("echo", line);
  });
  start = process.hrtime.bigint();
  socket.emit("echo", line);
}

socket.once("connect", () => {
  const results = [];
  (mode === "echo" ? echo : stream)(results, (checksum) => {
    process.stdout.write(`${JSON.stringify({ seconds: results, checksum })}\n`);
    socket.close();
    process.exit(0);
  });
});
