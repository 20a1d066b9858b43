// How long the page in headless Chromium takes for one dropped file: the
// analysis the page reports ("analysed in N ms": the JSON form, the report
// and, with rules, the verdict) and the time from the drop until the file's
// card is on the page. Median and slowest of 20 drops of each file.
//
//   node bench/web/page_timing.js --site SITE [--rules RULES] FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const { parseArguments } = require('../../tests/web/load_module');
const { serveSite, launchChromium, playwrightOrNull } = require('../../tests/web/static_server');

const { named, rest: files } = parseArguments(process.argv.slice(2));
const drops = 20;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const playwright = playwrightOrNull();
  if (!playwright) throw new Error('needs playwright-core: npm ci in tests/web');
  const server = await serveSite(named.site);
  const browser = await launchChromium(playwright.chromium);
  try {
    const page = browser.context.pages()[0] || await browser.context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('body.ready');
    if (named.rules) {
      await page.setInputFiles('#rules-input', named.rules);
      await page.waitForFunction(() => /judged by them/.test(document.getElementById('rules-state').textContent));
    }
    console.log(`| file | size | analysis (median, slowest) | drop to card shown (median, slowest) |`);
    console.log('|---|---|---|---|');
    for (const file of files) {
      const data = fs.readFileSync(file).toString('base64');
      const analysis = [];
      const shown = [];
      for (let i = 0; i < drops; ++i) {
        const result = await page.evaluate(async ({ name, data }) => {
          document.getElementById('clear-files').click();
          const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
          const transfer = new DataTransfer();
          transfer.items.add(new File([bytes], name));
          const files = document.getElementById('files');
          const start = performance.now();
          const appeared = new Promise((resolve) => {
            const watch = new MutationObserver(() => {
              if (files.querySelector('article.file-card')) {
                watch.disconnect();
                resolve(performance.now());
              }
            });
            watch.observe(files, { childList: true });
          });
          document.getElementById('drop-zone').dispatchEvent(
            new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
          const end = await appeared;
          const timing = files.querySelector('.timing').textContent;
          return { shown: end - start, analysis: Number(/([\d.]+) ms/.exec(timing)[1]) };
        }, { name: path.basename(file), data });
        analysis.push(result.analysis);
        shown.push(result.shown);
      }
      console.log(`| ${path.basename(file)} | ${Math.round(fs.statSync(file).size / 1024)} KB | ` +
        `${median(analysis).toFixed(1)} ms, ${Math.max(...analysis).toFixed(1)} ms | ` +
        `${median(shown).toFixed(1)} ms, ${Math.max(...shown).toFixed(1)} ms |`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
