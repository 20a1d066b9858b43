// The page in headless Chromium, served as a league server serves it (under
// /analyse/, strict Content-Security-Policy): it loads the module; then the
// network is cut, and a racer drops a saved game with a lap log, picks a
// league's rules and two hotlaps and a damaged file; the page shows each
// driver's name, the log's lap count, each verdict with its broken rule,
// the console's error, and draws the lap chart; it asked for nothing after
// loading and broke no rule of its policy. Screenshots at 390 and 1280
// pixels wide are written to --out for a person to look at.
//
//   node page_in_chromium.js --site SITE --examples EXAMPLES --out FOLDER
// Exit status 77 (skipped) without playwright-core or /usr/bin/chromium.
'use strict';
const fs = require('fs');
const path = require('path');
const { parseArguments } = require('./load_module');
const { serveSite, launchChromium, playwrightOrNull } = require('./static_server');

const { named } = parseArguments(process.argv.slice(2));
const examples = named.examples;

const checks = [];
function check(what, ok, detail) {
  checks.push({ what, ok: Boolean(ok), detail });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || detail === undefined ? '' : `: ${detail}`}`);
}

// Drops files on the drop zone as a racer's file manager does.
async function dropFiles(page, files) {
  const payload = files.map((f) => ({ name: path.basename(f), data: fs.readFileSync(f).toString('base64') }));
  await page.evaluate((items) => {
    const transfer = new DataTransfer();
    for (const item of items) {
      const bytes = Uint8Array.from(atob(item.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], item.name));
    }
    const zone = document.getElementById('drop-zone');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, payload);
}

function card(page, name) {
  return page.locator('article.file-card', { has: page.locator('h2', { hasText: name }) });
}

async function main() {
  const playwright = playwrightOrNull();
  if (!playwright || !fs.existsSync('/usr/bin/chromium')) {
    console.log('skipped: needs playwright-core (npm ci in tests/web) and /usr/bin/chromium');
    process.exit(77);
  }
  fs.mkdirSync(named.out, { recursive: true });
  const server = await serveSite(named.site);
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
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForSelector('body.ready');
    check('the module loads under /analyse/ with a strict policy', true);
    check('the page states that files never leave the computer',
      /never leave this computer/.test(await page.textContent('#privacy')));

    // The network is cut: any request from here on fails, and is counted.
    const served = server.requests.length;
    const asked = [];
    page.on('request', (r) => {
      if (!r.url().startsWith('blob:') && !r.url().startsWith('data:')) asked.push(r.url());
    });
    await browser.context.setOffline(true);
    await browser.context.route('**/*', (route) => route.abort());

    await dropFiles(page, [path.join(examples, 'gp4_100_race_searched.cha')]);
    const race = card(page, 'gp4_100_race_searched.cha');
    await race.waitFor();
    check('a dropped saved game shows its driver', (await race.locator('.summary').textContent()).includes('Aron Vestergaard'));
    const lapLog = await race.locator('dt:text-is("Lap log") + dd').textContent();
    check('and its lap log\'s lap count', lapLog === '65 laps of 22 cars', lapLog);
    check('and the console\'s report', (await race.locator('details.report pre').textContent())
      .startsWith('\n*** gp4_100_race_searched.cha:\n GP4 1.00'));
    await race.locator('details.lap-chart > summary').click();
    await page.waitForFunction(() => {
      const canvas = document.querySelector('details.lap-chart canvas');
      return canvas && canvas.width > 0 && window.Chart && window.Chart.getChart(canvas);
    });
    check('the lap chart is drawn', true);
    await race.locator('details.lap-table > summary').click();
    check('the lap table holds every record', await race.locator('table.laps tbody tr').count() === 67);

    await page.setInputFiles('#rules-input', path.join(examples, 'rules', 'gp4_simulation.toml'));
    await page.waitForFunction(() => /each file is judged/.test(document.getElementById('rules-state').textContent));
    // Picked as a racer picks them: the button opens the browser's chooser.
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#pick-files')]);
    await chooser.setFiles([path.join(examples, 'round', 'aron_vestergaard.hlf'),
      path.join(examples, 'round', 'kai_lindqvist.hlf'), path.join(examples, 'SAMPLES.txt')]);
    const passed = card(page, 'aron_vestergaard.hlf');
    await passed.waitFor();
    check('a file within the rules shows "passed"', await passed.locator('.badge').textContent() === 'passed');
    const failed = card(page, 'kai_lindqvist.hlf');
    check('a file breaking a rule shows "FAILED"', await failed.locator('.badge').textContent() === 'FAILED');
    const broken = await failed.locator('ul.broken').textContent();
    check('with the rule it broke', broken === 'car_power = 871 (max 855): at most 855 BHP', broken);
    const lines = await failed.locator('pre.verdict-lines').textContent();
    check('and the console\'s verdict lines',
      lines === 'kai_lindqvist.hlf: FAILED\n  car_power = 871 (max 855): at most 855 BHP\n', lines);
    check('the earlier file is judged by the rules too',
      await race.locator('.badge').textContent() === 'FAILED');
    const error = await card(page, 'SAMPLES.txt').locator('pre.error').textContent();
    check('a file that is no game file reads as the console says it', error === '*** SAMPLES.txt:\n*** not a GPx data file', error);
    // A file larger than any game file is refused by its size, unread.
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(9 << 20)], 'video.hlf'));
      document.getElementById('drop-zone').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    const tooLarge = await card(page, 'video.hlf').locator('pre.error').textContent();
    check('a file too large to be a game file reads as the console says it',
      tooLarge === '*** video.hlf:\n*** too large to be a game file (9437184 bytes)', tooLarge);
    check('the overview lists every file', await page.locator('#overview-table tbody tr').count() === 5);

    await page.selectOption('#verbosity-select', '0');
    check('the report follows the verbosity chosen',
      !(await race.locator('details.report pre').textContent()).includes('Summary:'));
    await page.selectOption('#verbosity-select', '3');

    check('no request was made after the page had loaded', asked.length === 0 && server.requests.length === served,
      asked.join(', '));
    check('no error and no breach of the Content-Security-Policy', problems.length === 0, problems.join('; '));

    check('sections opened stay open when the list is drawn again',
      await race.locator('details.lap-chart').getAttribute('open') !== null);

    // Pictures for a person to look at: a phone and a desk.
    await race.locator('details.lap-table > summary').click();
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(named.out, 'page_1280.png'), fullPage: false });
    await race.locator('details.lap-chart').screenshot({ path: path.join(named.out, 'page_1280_chart.png') });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(named.out, 'page_390.png'), fullPage: false });
    await failed.evaluate((e) => e.scrollIntoView({ block: 'start' }));
    await page.screenshot({ path: path.join(named.out, 'page_390_verdict.png'), fullPage: false });
  } finally {
    await browser.close();
    server.close();
  }
  const failedChecks = checks.filter((c) => !c.ok).length;
  console.log(`${checks.length - failedChecks} passed, ${failedChecks} failed`);
  process.exit(failedChecks === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
