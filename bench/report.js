// Reads the JSON outputs of the benchmark programs (--benchmark_out) and prints each measure as a
// ratio to its reference from the same run, against its goal, as a Markdown table.
//
//   node bench/report.js out/bench/*.json
//
// A figure is the median over a benchmark's repetitions. A ratio is the median of the ratios of
// paired repetitions (the measure's and the reference's of the same round: the programs run each
// round's benchmarks one after the other, in a random order), with their spread, lowest to
// highest. A row whose benchmarks are missing from the outputs says so instead of a figure.
// Beside each JSON output, NAME.load (from scripts/bench.sh) holds the machine's load averages
// sampled while the program ran and the CPUs it ran on; the table notes them.
"use strict";

const fs = require("node:fs");

// better: "higher" means the ratio must reach the goal, "lower" that it must stay under it. A row
// without a reference is a plain count held against the goal; a ratioOnly row shows its ratio and
// holds no goal.
const rows = [
    {
        title:
            '`present()` to the first painted frame of the live screen, against the six chained round trips to the show server',
        measure: ['Present/library', 'real_time'],
        reference: ['Present/bare', 'real_time'],
        better: 'lower',
        goal: 3,
    },
    {
        // Reported beside the painted frame: the stream's first frame comes after the screen's,
        // however fast the start-up, and no goal is held against it.
        title:
            '`present()` to the first video frame of the live screen, against the six chained round trips',
        measure: ['Present/library', 'first_video_ms'],
        reference: ['Present/bare', 'real_time'],
        ratioOnly: true,
    },
    {
        title: 'socket events received, decoded and dispatched per second, 120-byte chat lines',
        measure: ['Throughput/tarsio/120', 'items_per_second'],
        reference: ['Throughput/stock/120', 'items_per_second'],
        better: 'higher',
        goal: 6,
    },
    {
        title: 'socket events received, decoded and dispatched per second, 1 KB chat lines',
        measure: ['Throughput/tarsio/1024', 'items_per_second'],
        reference: ['Throughput/stock/1024', 'items_per_second'],
        better: 'higher',
        goal: 5,
    },
    {
        title:
            'socket stream of 1,000,000 chat lines of 120 bytes at the frame server\'s full speed: the client\'s heap in use at most, above what it held before the stream',
        measure: ['Memory/tarsio/120', 'heap_peak_mb'],
        better: 'lower',
        goal: 8,
    },
    {
        title:
            'the same stream: growth of the client\'s heap in use over the stream\'s second half, in MB a second',
        measure: ['Memory/tarsio/120', 'heap_growth_mb_per_s'],
        better: 'lower',
        goal: 1,
    },
    {
        title:
            'socket round trip (emit, server echo, listener), client and server pinned to one CPU, median',
        measure: ['RoundTrip/one_cpu/tarsio', 'median_us'],
        reference: ['RoundTrip/one_cpu/stock', 'median_us'],
        better: 'lower',
        goal: 0.5,
    },
    {
        title:
            'socket round trip (emit, server echo, listener), client and server pinned to one CPU, p99',
        measure: ['RoundTrip/one_cpu/tarsio', 'p99_us'],
        reference: ['RoundTrip/one_cpu/stock', 'p99_us'],
        better: 'lower',
        goal: 0.5,
    },
    {
        title:
            'socket round trip (emit, server echo, listener), client and server pinned to two CPUs, median',
        measure: ['RoundTrip/two_cpus/tarsio', 'median_us'],
        reference: ['RoundTrip/two_cpus/stock', 'median_us'],
        better: 'lower',
        goal: 0.5,
    },
    {
        title:
            'socket round trip (emit, server echo, listener), client and server pinned to two CPUs, p99',
        measure: ['RoundTrip/two_cpus/tarsio', 'p99_us'],
        reference: ['RoundTrip/two_cpus/stock', 'p99_us'],
        better: 'lower',
        goal: 0.5,
    },
    {
        title: 'chat frame (paint + layout) with 100,000 lines, against 10 lines',
        measure: ['ChatFrame/100000', 'cpu_time'],
        reference: ['ChatFrame/10', 'cpu_time'],
        better: 'lower',
        goal: 1.2,
    },
    {
        // The idle live screen's main thread is all but never woken, so a ratio to it says nothing:
        // the two shares stand side by side, and no goal is held against them.
        title:
            'chat receiving 200 lines a second for 30 s: main-thread busy share, beside the idle live screen\'s (no ratio: the idle screen\'s is next to nothing)',
        measure: ['ChatBusy/receiving', 'busy_share'],
        reference: ['ChatBusy/idle', 'busy_share'],
        beside: true,
    },
    {
        title:
            'live screen frame with hearts rising (a like count up by 30: one heart each 0.1 s) and confetti falling, against the idle live screen',
        measure: ['LiveFrame/hearts_confetti', 'cpu_time'],
        reference: ['LiveFrame/idle', 'cpu_time'],
        better: 'lower',
        goal: 2,
    },
    {
        title:
            'video: whole-process CPU per 720p frame (decoding and conversion threads included), against `QVideoWidget` on the same clip',
        measure: ['VideoFrame/tarsio', 'process_us_per_frame'],
        reference: ['VideoFrame/qvideowidget', 'process_us_per_frame'],
        better: 'lower',
        goal: 1,
    },
    {
        title: 'video: main-thread CPU per 720p frame, against `QVideoWidget` on the same clip',
        measure: ['VideoFrame/tarsio', 'main_us_per_frame'],
        reference: ['VideoFrame/qvideowidget', 'main_us_per_frame'],
        better: 'lower',
        goal: 1,
    },
    {
        title: 'timer wake-ups per second with the show live and nothing animating',
        measure: ['IdleWakeUps/live', 'wakeups_per_second'],
        better: 'lower',
        goal: 2,
    },
    {
        title:
            'memory per chat line held with the chat screen open on the chat, at the 5,000 lines the chat keeps, against the line\'s UTF-16 text size',
        measure: ['ChatMemory/lines/5000', 'bytes_per_line'],
        reference: ['ChatMemory/lines/5000', 'utf16_bytes_per_line'],
        better: 'lower',
        goal: 3,
    },
    {
        title: 'the same at 100,000 lines',
        measure: ['ChatMemory/lines/100000', 'bytes_per_line'],
        reference: ['ChatMemory/lines/100000', 'utf16_bytes_per_line'],
        better: 'lower',
        goal: 3,
    },
    {
        title:
            'memory per chat line of 990,000 characters (the most a socket frame carries), 120 of them held with the chat screen open on the chat',
        measure: ['ChatMemory/huge_lines/120', 'bytes_per_line'],
        better: 'lower',
        goal: 8192,
    },
    {
        title: 'memory after 100 open/close cycles of the library, against after the first',
        measure: ['OpenClose/cycles', 'bytes_after_100'],
        reference: ['OpenClose/cycles', 'bytes_after_1'],
        better: 'lower',
        goal: 1.05,
    },
    {
        title:
            'flood over the show server\'s socket: 10,000 chat lines, 10,000 like counts and 10,000 viewer counts (swinging between 0 and 1,000,000) a second for 30 s to the live screen with its chat open, the connection dropped half way: the main event loop\'s worst lateness',
        measure: ['Flood/live', 'worst_lateness_ms'],
        better: 'lower',
        goal: 50,
    },
    {
        title: 'the same flood: heap in use 5 s after it, against 5 s into it',
        measure: ['Flood/live', 'heap_end_mb'],
        reference: ['Flood/live', 'heap_warm_mb'],
        better: 'lower',
        goal: 1.2,
    },
    {
        title:
            'recovery over the show server\'s socket: 50,000 chat lines sent while the connection was down, each taken back once by the live screen with its chat open: the main event loop\'s worst lateness',
        measure: ['Flood/recovery', 'worst_lateness_ms'],
        better: 'lower',
        goal: 50,
    },
];

// name -> field -> Map(repetition -> value); the per-iteration entries only.
const runs = new Map();
const loads = [];  // 1-minute load averages sampled over the runs
const cpus = new Set();
for (const file of process.argv.slice(2)) {
  const loadFile = file.replace(/\.json$/, ".load");
  if (fs.existsSync(loadFile)) {
    for (const line of fs.readFileSync(loadFile, "utf8").split("\n")) {
      const [key, value] = line.split(/\s+/);
      if (key === "load") loads.push(Number(value));
      if (key === "cpus") cpus.add(value);
    }
  }
  // Google Benchmark writes NaN (an aggregate over counters that are all zero), which JSON lacks.
  const output = JSON.parse(fs.readFileSync(file, "utf8").replace(/-?\b(?:nan|NaN|inf|Infinity)\b/g, "null"));
  for (const entry of output.benchmarks || []) {
    if (entry.run_type && entry.run_type !== "iteration") continue;
    // "Throughput/tarsio/120/iterations:5/manual_time" is measure "Throughput/tarsio/120".
    const name = (entry.run_name || entry.name).replace(/\/(?:iterations|repeats|threads|min_time):[^/]*|\/(?:manual|real)_time/g, "");
    if (!runs.has(name)) runs.set(name, new Map());
    const repetition = entry.repetition_index ?? 0;
    for (const [field, value] of Object.entries(entry)) {
      if (typeof value !== "number") continue;
      const fields = runs.get(name);
      if (!fields.has(field)) fields.set(field, new Map());
      fields.get(field).set(repetition, value);
    }
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function values([name, field]) {
  return runs.get(name)?.get(field) ?? new Map();
}

function figure(measure) {
  const all = [...values(measure).values()];
  return all.length ? median(all) : undefined;
}

// The ratio of each repetition of the measure to the same repetition of its reference; a
// reference run once (as the open/close cycles are) stands against every repetition.
function pairedRatios(measure, reference) {
  const of = values(measure);
  const against = values(reference);
  const ratios = [];
  for (const [repetition, value] of of) {
    const base = against.size === 1 ? [...against.values()][0] : against.get(repetition);
    if (base !== undefined && base !== 0) ratios.push(value / base);
  }
  return ratios;
}

function format(value) {
  if (Math.abs(value) >= 1000) return Math.round(value).toLocaleString("en-US");
  return Number(value.toPrecision(3)).toString();
}

// "1.76× (1.70–1.81, 3 pairs)": the median ratio and the lowest and highest of the pairs.
function formatRatio(ratios, times = "×") {
  const spread = ratios.length > 1
    ? ` (${format(Math.min(...ratios))}–${format(Math.max(...ratios))}, ${ratios.length} pairs)`
    : "";
  return `${format(median(ratios))}${times}${spread}`;
}

// "12.3 (11.8–13.0, 3 runs)" for a plain count.
function formatCount(all) {
  const spread = all.length > 1
    ? ` (${format(Math.min(...all))}–${format(Math.max(...all))}, ${all.length} runs)`
    : "";
  return `${format(median(all))}${spread}`;
}

const lines = ["| measure | figure | reference | ratio | goal | met |", "|---|---|---|---|---|---|"];
let failed = 0;
let measured = 0;
for (const row of rows) {
  const value = figure(row.measure);
  const reference = row.reference ? figure(row.reference) : undefined;
  const goal = row.beside || row.ratioOnly ? "none" : `${row.better === "higher" ? "≥" : "≤"} ${row.goal}${row.reference ? "×" : ""}`;
  if (value === undefined || (row.reference && reference === undefined)) {
    lines.push(`| ${row.title} | not measured | | | ${goal} | |`);
    continue;
  }
  if (row.beside) {
    ++measured;
    lines.push(`| ${row.title} | ${format(value)} ${row.measure[1]} | ${format(reference)} ${row.reference[1]} | | ${goal} | |`);
    continue;
  }
  if (row.ratioOnly) {
    ++measured;
    lines.push(`| ${row.title} | ${format(value)} ${row.measure[1]} | ${format(reference)} ${row.reference[1]} | ${formatRatio(pairedRatios(row.measure, row.reference))} | ${goal} | |`);
    continue;
  }
  const ratios = row.reference ? pairedRatios(row.measure, row.reference) : [...values(row.measure).values()];
  const ratio = median(ratios);
  const met = row.better === "higher" ? ratio >= row.goal : ratio <= row.goal;
  ++measured;
  if (!met) ++failed;
  const unit = row.measure[1];
  lines.push(
    `| ${row.title} | ${format(value)} ${unit} | ${row.reference ? `${format(reference)} ${row.reference[1]}` : ""} | ` +
      `${row.reference ? formatRatio(ratios) : formatCount(ratios)} | ${goal} | ${met ? "yes" : "**no**"} |`,
  );
}
process.stdout.write(`${lines.join("\n")}\n`);
process.stdout.write(`\n${measured} of ${rows.length} measured; ${failed} goal(s) not met.\n`);
if (loads.length) {
  process.stdout.write(
    `Load average (1 minute) over the runs: ${format(Math.min(...loads))} to ${format(Math.max(...loads))}` +
      ` (median ${format(median(loads))}, ${loads.length} samples); programs on CPUs ${[...cpus].join(", ")}.\n`,
  );
}
