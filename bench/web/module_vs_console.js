// The page's module against the native console on the same files: the time
// to analyse one file, in text at verbosity 4 and in the JSON form, and
// their ratio.
//
//   node bench/web/module_vs_console.js --site SITE --quelbix QUELBIX [--copies N] FILE...
//
// The console runs once over N copies of a file's name on one thread (its
// output to /dev/null) and once over one, so that starting the process is
// taken out: (T(N) - T(1)) / (N - 1). The module analyses the file N times
// in one Node.js process after a warm-up, through the same calls the page
// makes (bytes copied in, the answer read back as JSON). Best of three runs.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { loadQuelbix, parseArguments } = require('../../tests/web/load_module');

const { named, rest: files } = parseArguments(process.argv.slice(2));
const copies = Number(named.copies || 1000);

function seconds(start) {
  const [s, ns] = process.hrtime(start);
  return s + ns / 1e9;
}

function consoleRun(args) {
  const devNull = fs.openSync('/dev/null', 'w');
  const start = process.hrtime();
  const run = spawnSync(path.resolve(named.quelbix), args, { stdio: ['ignore', devNull, devNull] });
  const elapsed = seconds(start);
  fs.closeSync(devNull);
  if (run.error) throw run.error;
  return elapsed;
}

function best(times, run) {
  let fastest = Infinity;
  for (let i = 0; i < times; ++i) fastest = Math.min(fastest, run());
  return fastest;
}

function consolePerFile(file, formArgs) {
  const many = best(3, () => consoleRun(['-j1', ...formArgs, ...Array(copies).fill(file)]));
  const one = best(3, () => consoleRun(['-j1', ...formArgs, file]));
  return (many - one) / (copies - 1);
}

function modulePerFile(quelbix, file, options) {
  const name = path.basename(file);
  const bytes = fs.readFileSync(file);
  for (let i = 0; i < 50; ++i) quelbix.analyse(name, bytes, options);
  return best(3, () => {
    const start = process.hrtime();
    for (let i = 0; i < copies; ++i) quelbix.analyse(name, bytes, options);
    return seconds(start) / copies;
  });
}

async function main() {
  const quelbix = await loadQuelbix(named.site);
  const forms = [
    { title: 'text -v4', args: ['-v4'], options: { form: 'text', verbosity: 4 } },
    { title: 'JSON', args: ['--json'], options: { form: 'json' } },
  ];
  console.log(`${copies} analyses of each file; microseconds per file`);
  console.log('| file | size | form | quelbix | module | ratio |');
  console.log('|---|---|---|---|---|---|');
  for (const file of files) {
    for (const form of forms) {
      const native = consolePerFile(file, form.args);
      const wasm = modulePerFile(quelbix, file, form.options);
      console.log(`| ${path.basename(file)} | ${Math.round(fs.statSync(file).size / 1024)} KB | ${form.title} | ` +
        `${(native * 1e6).toFixed(0)} | ${(wasm * 1e6).toFixed(0)} | ${(wasm / native).toFixed(2)}× |`);
    }
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
