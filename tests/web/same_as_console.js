// The page's module writes what `quelbix` writes: every game file in the
// folders named, in every form the page offers (text at verbosities 0 to 5,
// keyed, JSON, and the verdicts of each rules file as text and JSON), run
// through the console (one process per file and form, in the file's folder,
// so that both name it alike) and through the module; standard output and
// standard error (less the console's banner) must be the same bytes, and
// the exit status must agree with what the module says of the file.
//
//   node same_as_console.js --site SITE --quelbix QUELBIX --rules RULES_DIR FOLDER...
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { loadQuelbix, parseArguments } = require('./load_module');

const { named, rest: folders } = parseArguments(process.argv.slice(2));

// The console's output for one file, its banner line taken off.
function runConsole(folder, args) {
  const run = spawnSync(path.resolve(named.quelbix), args, { cwd: folder, maxBuffer: 64 << 20 });
  if (run.error) throw run.error;
  let err = run.stderr.toString('latin1');
  if (err.startsWith('Quelbix ')) err = err.slice(err.indexOf('\n') + 1);
  return { out: run.stdout, err: Buffer.from(err, 'latin1'), status: run.status };
}

// Where two byte strings first differ, with a little of each around it.
function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) ++i;
  const show = (buf) => JSON.stringify(buf.subarray(Math.max(0, i - 40), i + 40).toString('utf8'));
  return `at byte ${i}: console ${show(a)}, module ${show(b)}`;
}

async function main() {
  const quelbix = await loadQuelbix(named.site);
  const rulesFiles = fs.readdirSync(named.rules).filter((f) => f.endsWith('.toml')).sort()
    .map((f) => path.resolve(named.rules, f));
  // A rules file the console refuses: both must refuse it alike.
  const broken = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quelbix-web-')), 'broken rules.toml');
  fs.writeFileSync(broken, '[[rule]]\nkey = "car_power"\nmax = [\n');

  const forms = [];
  for (let v = 0; v <= 5; ++v) forms.push({ args: [`-v${v}`], call: { form: 'text', verbosity: v } });
  forms.push({ args: ['-a'], call: { form: 'keyed' } });
  forms.push({ args: ['-a', '-v5'], call: { form: 'keyed', verbosity: 5 } });
  forms.push({ args: ['--json'], call: { form: 'json' } });
  for (const rules of [...rulesFiles, broken]) {
    for (const form of ['text', 'json']) {
      forms.push({ args: [`--check=${rules}`, ...(form === 'json' ? ['--json'] : [])], rules, call: { form } });
    }
  }

  let passed = 0;
  let failed = 0;
  let files = 0;
  for (const folder of folders) {
    const names = fs.readdirSync(folder).filter((f) => fs.statSync(path.join(folder, f)).isFile() &&
      !f.endsWith('.txt') && !f.endsWith('.stamp') || f === 'not_a_game_file.txt').sort();
    for (const name of names) {
      ++files;
      // As the page hands files over: a file larger than any game file
      // as its size alone.
      const size = fs.statSync(path.join(folder, name)).size;
      const bytes = size > quelbix.largestGameFile() ? size : fs.readFileSync(path.join(folder, name));
      for (const form of forms) {
        const expected = runConsole(folder, [...form.args, name]);
        const answer = form.rules
          ? quelbix.check(name, bytes, fs.readFileSync(form.rules), form.rules, form.call)
          : quelbix.analyse(name, bytes, form.call);
        const out = Buffer.from(answer.out || '', 'utf8');
        const err = Buffer.from(answer.err || '', 'utf8');
        const problems = [];
        if (!out.equals(expected.out)) problems.push('standard output ' + firstDifference(expected.out, out));
        if (!err.equals(expected.err)) problems.push('standard error ' + firstDifference(expected.err, err));
        const good = answer.rules_error !== undefined ? null : form.rules ? answer.passed : answer.loaded;
        const expectedStatus = good === null ? 2 : good ? 0 : 1;
        if (expected.status !== expectedStatus)
          problems.push(`console exit status ${expected.status}, module says ${JSON.stringify(good)}`);
        if (problems.length === 0) {
          ++passed;
        } else {
          ++failed;
          console.log(`FAILED ${path.join(folder, name)} ${form.args.join(' ')}:\n  ${problems.join('\n  ')}`);
        }
      }
    }
  }
  fs.rmSync(path.dirname(broken), { recursive: true, force: true });
  console.log(`${files} files in ${forms.length} forms each, through quelbix and the module`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
