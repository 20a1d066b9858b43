// The league server's pages with the analyser in headless Chromium: the
// server (its demo league, the built site given by --site) serves
// /analyse (redirected to /analyse/, where the page loads its module under
// the server's own headers); a driver opens an upload link, chooses two
// hotlaps, and the page shows each file's verdict by the event's rules, the
// broken rule of the failing one, before anything is sent. Screenshots at
// 390 and 1280 pixels wide are written to --out for a person to look at.
//
//   node upload_check_in_chromium.js --server QUELBIX_SERVER --site SITE --examples EXAMPLES --out FOLDER
// Exit status 77 (skipped) without playwright-core or /usr/bin/chromium.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { parseArguments } = require('./load_module');
const { launchChromium, playwrightOrNull } = require('./static_server');

const { named } = parseArguments(process.argv.slice(2));

const checks = [];
function check(what, ok, detail) {
  checks.push({ what, ok: Boolean(ok), detail });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || detail === undefined ? '' : `: ${detail}`}`);
}

// The demo league on a free loopback port; resolves with its address and
// the upload link of its driver Kai Lindqvist.
function startServer() {
  const server = spawn(named.server, ['--demo', '--listen', '127.0.0.1:0', '--site', named.site,
    '--examples', named.examples], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  server.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the server said nothing in time:\n${out}${stderr}`)), 30000);
    server.on('exit', (code) => reject(new Error(`the server ended (${code}):\n${out}${stderr}`)));
    server.stdout.on('data', (d) => {
      out += d;
      const address = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      const link = /^ {2}Kai Lindqvist: (http:\/\/\S+\/upload\?token=\S+)$/m.exec(out);
      if (address && link) {
        clearTimeout(timer);
        resolve({ process: server, address: address[1], link: link[1], log: () => stderr });
      }
    });
  });
}

async function main() {
  const playwright = playwrightOrNull();
  if (!playwright || !fs.existsSync('/usr/bin/chromium')) {
    console.log('skipped: needs playwright-core (npm ci in tests/web) and /usr/bin/chromium');
    process.exit(77);
  }
  fs.mkdirSync(named.out, { recursive: true });
  const server = await startServer();
  const browser = await launchChromium(playwright.chromium);
  try {
    const page = browser.context.pages()[0] || await browser.context.newPage();
    page.setDefaultTimeout(20000);
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('console', (m) => {
      if (m.type() === 'error' || /Content Security Policy/i.test(m.text())) problems.push(`console: ${m.text()}`);
    });
    await page.setViewportSize({ width: 1280, height: 900 });

    // The analyser as the server serves it.
    await page.goto(`${server.address}/analyse`, { waitUntil: 'load' });
    await page.waitForSelector('body.ready');
    check('/analyse leads to /analyse/, where the analyser loads its module', page.url().endsWith('/analyse/'),
      page.url());
    await page.goto(`${server.address}/`, { waitUntil: 'load' });
    check('the league\'s pages link the analyser', await page.locator('nav a[href="/analyse/"]').count() === 1);

    // A driver's upload link: the verdicts come before sending.
    const sent = [];
    page.on('request', (r) => { if (r.method() !== 'GET') sent.push(`${r.method()} ${r.url()}`); });
    await page.goto(server.link, { waitUntil: 'load' });
    const examples = path.join(named.examples, 'round');
    await page.setInputFiles('input[type=file] >> nth=0', [path.join(examples, 'aron_vestergaard.hlf'),
      path.join(examples, 'kai_lindqvist.hlf')]);
    // Each file's line reads "checking…" until the module has judged it.
    await page.waitForFunction(() => {
      const lines = document.querySelectorAll('ul.verdicts > li');
      return lines.length === 2 && Array.from(lines).every((li) => !li.textContent.includes('checking'));
    });
    const verdicts = await page.locator('ul.verdicts > li').allTextContents();
    check('a file of another driver is shown as refused, with the reason',
      /^aron_vestergaard\.hlf: not allowed by the event's rules/.test(verdicts[0] || '') &&
      (verdicts[0] || '').includes('is not you'), verdicts[0]);
    check('the failing file is shown as failing, with the rule it broke',
      /^kai_lindqvist\.hlf: not allowed by the event's rules/.test(verdicts[1] || '') &&
      (verdicts[1] || '').includes('car_power = 871 (max 855): at most 855 BHP'), verdicts[1]);
    check('nothing was sent to show them', sent.length === 0, sent.join(', '));
    check('no error and no breach of the Content-Security-Policy', problems.length === 0, problems.join('; '));

    await page.screenshot({ path: path.join(named.out, 'upload_check_1280.png'), fullPage: true });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: path.join(named.out, 'upload_check_390.png'), fullPage: true });

    // The server still judges the upload itself, the driver's name too.
    await page.setViewportSize({ width: 1280, height: 900 });
    await Promise.all([page.waitForNavigation(), page.click('button.main >> nth=0')]);
    const answer = await page.textContent('body');
    check('the server judged the files when they were sent',
      /kai_lindqvist\.hlf: not allowed/.test(answer) && /aron_vestergaard\.hlf: refused: the driver/.test(answer),
      answer.slice(0, 400));
  } finally {
    await browser.close();
    server.process.kill('SIGTERM');
  }
  const failedChecks = checks.filter((c) => !c.ok).length;
  console.log(`${checks.length - failedChecks} passed, ${failedChecks} failed`);
  process.exit(failedChecks === 0 ? 0 : 1);
}

// Bounded: a hang anywhere ends the test.
setTimeout(() => { console.error('timed out'); process.exit(1); }, 240000).unref();
main().catch((e) => {
  console.error(e);
  process.exit(1);
});
