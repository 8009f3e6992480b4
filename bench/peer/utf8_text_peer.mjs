// Times the peer library encoding one UTF-8 text into ESC/POS bytes, over the tables our
// printer has (the mapping whose ESC t numbers are ours: PC437 0, PC850 2, PC860 3,
// PC863 4, PC865 5, WPC1252 16, PC866 17, PC852 18, PC858 19). Each round is what an
// application does per text: a new encoder, the text, encode(). Two ways:
//   auto   the library picks the code pages by itself (the job POS_Output_PrintStringUTF8 does)
//   cp860  one code page fixed by the caller (an easier job: no choice, no ESC t changes)
// and a second library, escpos-buffer 4.x, the same way: a printer of a generic ESC/POS
// model on an in-memory connection, the text written, its bytes taken ("escposBuffer").
//
//   node utf8_text_peer.mjs PEER_DIR TEXT_FILE [MIN_SECONDS]
//
// PEER_DIR holds node_modules with @point-of-sale/receipt-printer-encoder 4.x and
// escpos-buffer 4.x. Prints one
// line of JSON: per way, nanoseconds per text, rounds timed and bytes of one encoding.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [peerDir, textFile, minSecondsArg] = process.argv.slice(2);
const minSeconds = Number(minSecondsArg ?? 2);
const require = createRequire(resolve(peerDir, 'package.json'));
const loaded = require('@point-of-sale/receipt-printer-encoder');
const ReceiptPrinterEncoder = loaded.default ?? loaded;
const { Printer, InMemory } = require('escpos-buffer');
const text = readFileSync(textFile, 'utf8');

function encodeOnce(codepage) {
    return new ReceiptPrinterEncoder({ language: 'esc-pos', codepageMapping: 'epson/legacy' })
        .codepage(codepage)
        .text(text)
        .encode();
}

async function escposBufferOnce() {
    const connection = new InMemory();
    const printer = await Printer.CONNECT('POS-80', connection);
    await printer.write(text);
    return connection.buffer();
}

async function time(encode) {
    // Warm up until the JIT has settled.
    let bytes = 0;
    const warmUntil = process.hrtime.bigint() + 1_000_000_000n;
    do bytes = (await encode()).length;
    while (process.hrtime.bigint() < warmUntil);

    let rounds = 0;
    const start = process.hrtime.bigint();
    const until = start + BigInt(Math.round(minSeconds * 1e9));
    let now = start;
    while (now < until) {
        await encode();
        ++rounds;
        now = process.hrtime.bigint();
    }
    return { nsPerText: Number(now - start) / rounds, rounds, bytes };
}

console.log(JSON.stringify({
    auto: await time(async () => encodeOnce('auto')),
    cp860: await time(async () => encodeOnce('cp860')),
    escposBuffer: await time(escposBufferOnce),
}));
