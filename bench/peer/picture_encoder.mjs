// The peer encoder's side of the picture benchmark: the same 576 x 4000 RGBA picture as
// bench/picture_peer_bench.cpp, Floyd-Steinberg, raster images, from pixels to the bytes
// for the printer. Prints one JSON line: {"nsPerPicture": N, "cpuNsPerPicture": C,
// "bytes": B, "runs": R}, wall-clock and processor time (all of node's threads).
//
//   node picture_encoder.mjs [RUNS [BYTES_FILE]]
//
// With BYTES_FILE, one encoding's bytes are written there too, for the dot quality.
import { writeFileSync } from 'node:fs';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';

const width = 576;
const height = 4000;
const runs = Number(process.argv[2] ?? 5);
const bytesFile = process.argv[3];

// The benchmark's picture: a photograph-like mix of gradients and edges, computed the same
// way on both sides.
const data = new Uint8ClampedArray(width * height * 4);
for (let y = 0; y < height; y++) {
  for (let x = 0; x < width; x++) {
    const i = (y * width + x) * 4;
    data[i] = (x * 255 / (width - 1)) & 0xff;
    data[i + 1] = (y * 7 + x) & 0xff;
    data[i + 2] = ((x ^ y) * 3) & 0xff;
    data[i + 3] = 255;
  }
}
const picture = { data, width, height };

function encodeOnce() {
  const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', imageMode: 'raster' });
  return encoder.image(picture, width, height, 'floydsteinberg').encode();
}

const first = encodeOnce();  // warm-up
if (bytesFile) writeFileSync(bytesFile, first);
let bytes = first.length;
const cpuStart = process.cpuUsage();
const start = process.hrtime.bigint();
for (let i = 0; i < runs; i++) bytes = encodeOnce().length;
const elapsed = Number(process.hrtime.bigint() - start);
const cpu = process.cpuUsage(cpuStart);
const cpuNs = (cpu.user + cpu.system) * 1000;
console.log(JSON.stringify({ nsPerPicture: elapsed / runs, cpuNsPerPicture: cpuNs / runs, bytes, runs }));
