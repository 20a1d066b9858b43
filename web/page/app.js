// The page: game files dropped or picked are read here and analysed by the
// WebAssembly module (quelbix.js), which answers what the console program
// writes for them. Nothing is sent anywhere: the page makes no request
// after it has loaded. Texts from the files (driver names, file names) are
// only ever set as text, never as markup.
'use strict';

(function () {
  const aidNames = ['Auto Brake', 'Auto Gear', 'Spin Recovery', 'Indestructible', 'Best Line', 'Best Gear',
    'Throttle Help', 'Steering Help'];

  const page = {
    quelbix: null,
    files: [],       // entries, in the order they were given
    rules: null,     // {name, bytes, title, count, error}
    form: 'text',
    verbosity: 3,
    nextId: 1,
    loading: Promise.resolve(false),  // the module's loading: true once ready
  };

  const $ = (id) => document.getElementById(id);

  // ---------------------------------------------------------------- texts

  // Milliseconds as the console writes a lap: m:ss.mmm.
  function lapTime(ms) {
    if (ms === null || ms === undefined || !isFinite(ms)) return '';
    const minutes = Math.floor(ms / 60000);
    const seconds = Math.floor((ms % 60000) / 1000);
    const thousandths = Math.floor(ms % 1000);
    return `${minutes}:${String(seconds).padStart(2, '0')}.${String(thousandths).padStart(3, '0')}`;
  }

  // Milliseconds of a session: h:mm:ss.mmm.
  function sessionTime(ms) {
    if (ms === null || ms === undefined || !isFinite(ms)) return '';
    const hours = Math.floor(ms / 3600000);
    return `${hours}:${lapTime(ms % 3600000).padStart(9, '0')}`;
  }

  function shown(value, unit) {
    if (value === null || value === undefined || value === '') return '—';
    if (typeof value === 'boolean') return value ? 'yes' : 'no';
    return unit ? `${value} ${unit}` : String(value);
  }

  function plural(n, one, many) {
    return `${n} ${n === 1 ? one : many}`;
  }

  // ------------------------------------------------------------- elements

  function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (name === 'class') e.className = value;
      else if (name === 'text') e.textContent = value;
      else e.setAttribute(name, value === true ? '' : value);
    }
    for (const child of children) {
      if (child === null || child === undefined || child === false) continue;
      e.append(child);
    }
    return e;
  }

  function button(text, onClick, className) {
    const b = element('button', { type: 'button', class: className || 'button small', text });
    b.addEventListener('click', onClick);
    return b;
  }

  // Copies `text`, with a fallback for pages served without HTTPS, where
  // the clipboard API is not offered.
  function copyText(text, feedback) {
    const done = () => {
      feedback.textContent = 'Copied.';
      setTimeout(() => { feedback.textContent = ''; }, 2000);
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(done, () => fallbackCopy(text) && done());
    } else if (fallbackCopy(text)) {
      done();
    }
  }

  function fallbackCopy(text) {
    const area = element('textarea', { class: 'copy-area', readonly: true });
    area.value = text;
    document.body.append(area);
    area.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch (e) {
      copied = false;
    }
    area.remove();
    return copied;
  }

  // Saves `text` as a file of the computer's own, made in the page.
  function saveText(text, fileName, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = element('a', { href: url, download: fileName });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function baseName(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
  }

  // ------------------------------------------------------------ analysis

  // The console's text for a file that could not be read: its header and
  // the loader's "*** reason" line.
  function consoleError(answer) {
    return (answer.out + answer.err).replace(/^\n+/, '').replace(/\n+$/, '');
  }

  function analyse(entry) {
    if (entry.readError) {
      // The browser could not read the file (moved or deleted since it was
      // picked): said as the console says a file it could not read.
      Object.assign(entry, { loaded: false, data: null, verdict: null, milliseconds: 0,
        error: `*** ${entry.name}:\n*** could not read file '${entry.name}': ${entry.readError}` });
      return;
    }
    const started = performance.now();
    const json = page.quelbix.analyse(entry.name, entry.bytes, { form: 'json' });
    entry.loaded = json.loaded;
    entry.jsonText = json.out;
    entry.data = json.loaded ? JSON.parse(json.out) : null;
    entry.report = page.quelbix.analyse(entry.name, entry.bytes, { form: page.form, verbosity: page.verbosity });
    entry.error = entry.loaded ? '' : consoleError(page.quelbix.analyse(entry.name, entry.bytes, { form: 'text' }));
    entry.verdict = page.rules && !page.rules.error
      ? page.quelbix.check(entry.name, entry.bytes, page.rules.bytes, page.rules.name, { form: 'text' })
      : null;
    entry.milliseconds = performance.now() - started;
  }

  // ------------------------------------------------------------- summary

  function definitions(title, rows) {
    const list = element('dl');
    for (const [term, value] of rows) {
      if (value === undefined) continue;
      list.append(element('dt', { text: term }), element('dd', { text: value }));
    }
    return element('section', { class: 'summary-part' }, element('h3', { text: title }), list);
  }

  function sessionRows(d) {
    const rows = [
      ['Game', shown(d.gpx_version)],
      ['File', d.file_type === 'hotlap' ? 'Hotlap' : 'Saved game'],
      ['Track', shown(d.track)],
      ['Session', shown(d.session) + (d.session_started === false ? ' (not started)' : '')],
      ['Race type', shown(d.race_type)],
      ['Level', shown(d.level)],
      ['Weather', shown(d.weather_type)],
    ];
    if (d.session === 'Race' && d.race_laps) rows.push(['Race laps', `${shown(d.race_laps_done)} of ${d.race_laps}`]);
    if (d.frame_rate) rows.push(['Frame rate', `${d.frame_rate} FPS`]);
    return rows;
  }

  function carRows(d) {
    if (!('car_driver' in d)) return [['Player\'s car', 'not found']];
    const rows = [
      ['Driver', shown(d.car_driver)],
      ['Car', `#${shown(d.car_nr)} ${shown(d.car_team)} – ${shown(d.car_engine)}`],
      ['Power', shown(d.car_power, 'BHP')],
      ['Weight', shown(d.car_weight, 'kg')],
    ];
    if (d.car_laptime) rows.push(['Lap time', lapTime(d.car_laptime)]);
    if (d.car_fast_laptime) rows.push(['Fastest lap', lapTime(d.car_fast_laptime)]);
    if (d.car_qual_laptime) rows.push(['Qualifying lap', lapTime(d.car_qual_laptime)]);
    if (d.car_race_pos) rows.push(['Position', `${d.car_race_pos}${d.car_grid_pos ? ` (from ${d.car_grid_pos} on the grid)` : ''}`]);
    if (d.car_failure) rows.push(['Failure', `${shown(d.car_failure_type)} on lap ${shown(d.car_failure_lap)}`]);
    if (d.car_out_of_race) rows.push(['Out of the race', 'yes']);
    return rows;
  }

  function aidRows(d) {
    const rows = [];
    for (let i = 1; i <= 8; ++i) {
      const value = d[`car_help_f${i}`];
      if (value === undefined) continue;
      const changed = d[`car_help_f${i}_chg`] ? ' (changed during the session)' : '';
      rows.push([`F${i} ${aidNames[i - 1]}`, shown(value) + changed]);
    }
    return rows;
  }

  function lapLogText(d) {
    if (!Array.isArray(d.laps)) return d.vornak_valid === false ? 'not valid' : 'none';
    const laps = d.laps.filter((r) => r.kind === 'lap' || r.kind === 'pit_in').length;
    const cars = new Set(d.laps.map((r) => r.car_id)).size;
    return `${plural(laps, 'lap', 'laps')} of ${plural(cars, 'car', 'cars')}` +
      (d.vornak_valid === false ? ' (not valid)' : '');
  }

  function summary(entry) {
    const d = entry.data;
    const session = sessionRows(d);
    session.push(['Lap log', lapLogText(d)]);
    const parts = [definitions('Session', session), definitions('Car', carRows(d))];
    const aids = aidRows(d);
    if (aids.length) parts.push(definitions('Driver aids', aids));
    return element('div', { class: 'summary' }, ...parts);
  }

  // -------------------------------------------------------------- verdict

  function verdictBadge(entry) {
    if (!entry.verdict) {
      return entry.loaded ? null : element('span', { class: 'badge failed', text: 'not read' });
    }
    const passed = entry.verdict.passed;
    return element('span', { class: `badge ${passed ? 'passed' : 'failed'}`, text: passed ? 'passed' : 'FAILED' });
  }

  function verdictSection(entry) {
    const v = entry.verdict;
    if (!v) return null;
    const section = element('section', { class: `verdict ${v.passed ? 'passed' : 'failed'}` });
    const title = v.passed ? `Passed the rules of ${page.rules.title}`
      : `FAILED the rules of ${page.rules.title}`;
    section.append(element('h3', { text: title }));
    if (v.error) section.append(element('p', { text: `The file could not be read: ${v.error}` }));
    const broken = (v.check && v.check.broken) || [];
    if (broken.length) {
      const list = element('ul', { class: 'broken' });
      for (const rule of broken) {
        const value = rule.value === null ? 'missing' : JSON.stringify(rule.value);
        list.append(element('li', {},
          element('code', { text: rule.key }), ` = ${value} `,
          element('span', { class: 'test', text: `(${rule.test})` }),
          rule.message ? `: ${rule.message}` : ''));
      }
      section.append(list);
    }
    // The lines `quelbix --check` writes, to paste into a message.
    section.append(element('pre', { class: 'console verdict-lines', text: v.out }));
    return section;
  }

  // ----------------------------------------------------------- lap chart

  const palette = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#17becf',
    '#bcbd22', '#7f7f7f', '#393b79'];

  function timedLaps(d) {
    return (d.laps || []).filter((r) => (r.kind === 'lap' || r.kind === 'pit_in') &&
      typeof r.lap_time === 'number' && r.lap_time > 0);
  }

  function chartDatasets(d) {
    const byCar = new Map();
    for (const r of timedLaps(d)) {
      if (!byCar.has(r.car_id)) byCar.set(r.car_id, { record: r, points: [] });
      byCar.get(r.car_id).points.push({ x: r.lap, y: r.lap_time / 1000 });
    }
    const cars = [...byCar.values()].sort((a, b) => a.record.car_id - b.record.car_id);
    return cars.map((car, i) => ({
      label: `#${car.record.car_nr} ${car.record.driver}`,
      data: car.points,
      borderColor: palette[i % palette.length],
      backgroundColor: palette[i % palette.length],
      borderDash: i >= palette.length ? [6, 3] : [],
      borderWidth: car.record.marked ? 3 : 1.5,
      pointRadius: car.record.marked ? 3 : 2,
      tension: 0,
    }));
  }

  function drawChart(entry, canvas, allLaps) {
    if (entry.chart) entry.chart.destroy();
    const datasets = chartDatasets(entry.data);
    const times = datasets.flatMap((s) => s.data.map((p) => p.y));
    const fastest = Math.min(...times);
    const slowest = Math.max(...times);
    // Racing laps: up to 107 % of the fastest, unless all laps are asked for.
    const top = allLaps ? slowest : Math.min(slowest, fastest * 1.07);
    const room = Math.max(0.5, (top - fastest) * 0.05);
    // Ticks a stopwatch reads: whole seconds and more, tenths for short spans.
    const span = top - fastest + 2 * room;
    const step = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300].find((s) => span / s <= 8) || 600;
    const decimals = step < 1 ? 1 : 0;
    entry.chart = new window.Chart(canvas, {
      type: 'line',
      data: { datasets },
      options: {
        animation: false,
        maintainAspectRatio: false,
        parsing: false,
        interaction: { mode: 'nearest', intersect: false },
        scales: {
          x: { type: 'linear', title: { display: true, text: 'Lap' }, ticks: { precision: 0 } },
          y: {
            // On whole steps, so that the ends are ticks like the rest.
            min: Math.floor((fastest - room) / step) * step,
            max: Math.ceil((top + room) / step) * step,
            title: { display: true, text: 'Lap time (m:ss)' },
            ticks: {
              stepSize: step,
              callback: (value) => lapTime(Math.round(value * 1000)).slice(0, decimals ? -2 : -4),
            },
          },
        },
        plugins: {
          legend: { position: 'bottom', labels: { boxWidth: 18 } },
          tooltip: { callbacks: { label: (c) => `${c.dataset.label}: lap ${c.parsed.x}, ${lapTime(c.parsed.y * 1000)}` } },
        },
      },
    });
  }

  function chartSection(entry) {
    if (!timedLaps(entry.data).length || !window.Chart) return null;
    const canvas = element('canvas', { 'aria-label': 'Lap times by lap, one line per car', role: 'img' });
    const allLaps = element('input', { type: 'checkbox' });
    allLaps.checked = Boolean(entry.allLaps);
    const details = remembered(entry, 'lap-chart', element('details', { class: 'lap-chart' },
      element('summary', { text: 'Lap chart' }),
      element('label', { class: 'inline' }, allLaps, ' all laps (else laps up to 107 % of the fastest)'),
      element('div', { class: 'chart-box' }, canvas)));
    // Drawn when open: a closed section has no size to draw in.
    const draw = () => {
      if (details.open && !entry.chart) drawChart(entry, canvas, allLaps.checked);
    };
    details.addEventListener('toggle', draw);
    afterRender.push(draw);
    allLaps.addEventListener('change', () => {
      entry.allLaps = allLaps.checked;
      drawChart(entry, canvas, allLaps.checked);
    });
    return details;
  }

  // ----------------------------------------------------------- lap table

  const lapColumns = [
    ['Kind', (r) => r.kind.replace('_', ' ')],
    ['Car', (r) => `#${r.car_nr}`],
    ['Driver', (r) => r.driver + (r.marked ? ' ★' : '')],
    ['Lap', (r) => shown(r.lap)],
    ['Pos', (r) => shown(r.rp)],
    ['Lap time', (r) => lapTime(r.lap_time)],
    ['Split 1', (r) => lapTime(r.split1)],
    ['Split 2', (r) => lapTime(r.split2)],
    ['Session time', (r) => sessionTime(r.session_time)],
    ['Fuel', (r) => r.fuel === undefined ? '' : r.fuel.toFixed(1)],
    ['F1', (r) => shown(r.f1).replace('—', '')],
    ['F4', (r) => shown(r.f4).replace('—', '')],
    ['F7', (r) => shown(r.f7).replace('—', '')],
    ['Off track', (r) => r.offtrack_wheels ? `${r.offtrack_wheels}w` : ''],
    ['Tyre set', (r) => shown(r.tyre_set).replace('—', '')],
    ['Segment', (r) => shown(r.segment).replace('—', '')],
  ];

  function lapTable(records) {
    const head = element('tr', {}, ...lapColumns.map(([title]) => element('th', { scope: 'col', text: title })));
    const body = element('tbody');
    for (const r of records) {
      body.append(element('tr', { class: r.marked ? 'marked' : null },
        ...lapColumns.map(([, cell]) => element('td', { text: cell(r) }))));
    }
    return element('table', { class: 'data laps' }, element('thead', {}, head), body);
  }

  function lapTableSection(entry) {
    const records = entry.data.laps;
    if (!Array.isArray(records) || !records.length) return null;
    const markedOnly = element('input', { type: 'checkbox' });
    markedOnly.checked = Boolean(entry.markedOnly);
    const rows = () => (markedOnly.checked ? records.filter((r) => r.marked) : records);
    const wrap = element('div', { class: 'table-wrap' }, lapTable(rows()));
    markedOnly.addEventListener('change', () => {
      entry.markedOnly = markedOnly.checked;
      wrap.replaceChildren(lapTable(rows()));
    });
    return remembered(entry, 'lap-table', element('details', { class: 'lap-table' },
      element('summary', { text: `Lap table (${plural(records.length, 'record', 'records')})` }),
      element('label', { class: 'inline' }, markedOnly, ' marked cars only (★: the player\'s flag)'),
      wrap));
  }

  // ------------------------------------------------- report and JSON text

  function textSection(entry, title, className, text, fileName, type) {
    const feedback = element('span', { class: 'feedback', role: 'status' });
    const pre = element('pre', { class: 'console', text });
    const details = remembered(entry, className, element('details', { class: className },
      element('summary', { text: title }),
      element('div', { class: 'actions' },
        button('Copy', () => copyText(pre.textContent, feedback)),
        button('Save', () => saveText(pre.textContent, fileName, type)),
        feedback),
      pre));
    return { details, pre };
  }

  function reportText(entry) {
    return entry.report.out + entry.report.err;
  }

  // ----------------------------------------------------------- file card

  // Sections a racer opened stay open when the list is drawn again (new
  // files, rules, another verbosity); the report starts open.
  function remembered(entry, name, details) {
    entry.open = entry.open || { report: true };
    details.open = Boolean(entry.open[name]);
    details.addEventListener('toggle', () => { entry.open[name] = details.open; });
    return details;
  }

  // Work that needs the cards in the page (charts need a size to draw in).
  let afterRender = [];

  function card(entry) {
    const article = element('article', { class: 'file-card', id: `file-${entry.id}` });
    const heading = element('header', { class: 'card-head' },
      element('h2', { text: entry.name }),
      verdictBadge(entry),
      element('span', { class: 'timing', text: `analysed in ${entry.milliseconds.toFixed(1)} ms` }));
    article.append(heading);
    if (!entry.loaded) {
      article.append(element('pre', { class: 'console error', text: entry.error }));
      const verdict = verdictSection(entry);
      if (verdict) article.append(verdict);
      return article;
    }
    // The verdict first: on a phone it is what a racer scrolls for.
    const verdict = verdictSection(entry);
    if (verdict) article.append(verdict);
    article.append(summary(entry));
    const extension = page.form === 'keyed' ? '.keyed.txt' : '.txt';
    entry.reportView = textSection(entry, 'Report', 'report', reportText(entry), baseName(entry.name) + extension,
      'text/plain');
    article.append(entry.reportView.details);
    const chart = chartSection(entry);
    if (chart) article.append(chart);
    const table = lapTableSection(entry);
    if (table) article.append(table);
    const pretty = JSON.stringify(entry.data, null, 2);
    article.append(textSection(entry, 'JSON', 'json', pretty, baseName(entry.name) + '.json', 'application/json')
      .details);
    return article;
  }

  function overviewRow(entry) {
    const d = entry.data || {};
    const lap = d.car_laptime || d.car_fast_laptime;
    let verdict = '';
    if (entry.verdict) verdict = entry.verdict.passed ? 'passed' : 'FAILED';
    else if (!entry.loaded) verdict = 'not read';
    return element('tr', {},
      element('td', {}, element('a', { href: `#file-${entry.id}`, text: entry.name })),
      element('td', { text: entry.loaded ? shown(d.car_driver) : '' }),
      element('td', { text: entry.loaded ? shown(d.track) : '' }),
      element('td', { text: lap ? lapTime(lap) : '' }),
      element('td', { class: verdict === 'passed' ? 'passed' : verdict ? 'failed' : null, text: verdict }));
  }

  function render() {
    const list = $('files');
    for (const entry of page.files) {
      if (entry.chart) {
        entry.chart.destroy();
        entry.chart = null;
      }
    }
    afterRender = [];
    list.replaceChildren(...page.files.map(card));
    for (const work of afterRender) work();
    $('overview').hidden = page.files.length < 2;
    $('overview-table').tBodies[0].replaceChildren(...page.files.map(overviewRow));
    $('clear-files').disabled = page.files.length === 0;
  }

  // ------------------------------------------------------------- reading

  // A file's bytes; for a file larger than any game file only its size:
  // the analyser refuses it by its size, as the console does, unread.
  async function readFile(file) {
    if (file.size > page.quelbix.largestGameFile()) return file.size;
    return new Uint8Array(await file.arrayBuffer());
  }

  async function addFiles(fileList) {
    const files = [...fileList];
    if (!files.length) return;
    // Files given while the analyser still loads wait for it.
    if (!page.quelbix && !(await page.loading)) return;
    const added = [];
    for (const file of files) {
      const entry = { id: page.nextId++, name: file.name };
      try {
        entry.bytes = await readFile(file);
      } catch (e) {
        entry.readError = e.message || String(e);
      }
      analyse(entry);
      page.files.push(entry);
      added.push(entry);
    }
    render();
    const first = document.getElementById(`file-${added[0].id}`);
    if (first && added.length === files.length) first.scrollIntoView({ block: 'start' });
  }

  async function setRules(file) {
    // Rules files are small; the analyser refuses one over 1 MiB, and one
    // this large is not read at all.
    let bytes;
    try {
      bytes = file.size > 2 * 1024 * 1024 ? new Uint8Array(2 * 1024 * 1024) : new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      page.rules = { name: file.name, error: `rules ${file.name}: could not read the file: ${e.message || e}` };
      showRules();
      rejudge();
      return;
    }
    const probe = page.quelbix.check('', new Uint8Array(0), bytes, file.name, {});
    if (probe.rules_error !== undefined) {
      page.rules = { name: file.name, error: probe.rules_error };
    } else {
      page.rules = { name: file.name, bytes, title: probe.rules.title, count: probe.rules.count };
    }
    showRules();
    rejudge();
  }

  function showRules() {
    const state = $('rules-state');
    state.classList.toggle('error', Boolean(page.rules && page.rules.error));
    $('rules-clear').hidden = !page.rules;
    if (!page.rules) {
      state.textContent = 'No rules file: files are not judged.';
    } else if (page.rules.error) {
      state.textContent = page.rules.error;
    } else {
      state.textContent = `${page.rules.title} (${page.rules.name}, ${plural(page.rules.count, 'rule', 'rules')}): ` +
        'each file is judged by them.';
    }
  }

  function rejudge() {
    for (const entry of page.files) analyse(entry);
    render();
  }

  // -------------------------------------------------------------- set-up

  function wire() {
    const zone = $('drop-zone');
    const input = $('file-input');
    input.addEventListener('change', () => {
      addFiles(input.files).finally(() => { input.value = ''; });
    });
    $('pick-files').addEventListener('click', () => input.click());
    $('pick-rules').addEventListener('click', () => $('rules-input').click());
    // A file dropped anywhere on the page is analysed, never opened by the
    // browser in place of the page.
    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      zone.classList.add('dragging');
    });
    document.addEventListener('dragleave', (e) => {
      if (!e.relatedTarget) zone.classList.remove('dragging');
    });
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      zone.classList.remove('dragging');
      if (e.dataTransfer && e.dataTransfer.files) addFiles(e.dataTransfer.files);
    });

    const rulesInput = $('rules-input');
    rulesInput.addEventListener('change', async () => {
      const file = rulesInput.files[0];
      rulesInput.value = '';
      if (file && (page.quelbix || (await page.loading))) await setRules(file);
    });
    $('rules-clear').addEventListener('click', () => {
      page.rules = null;
      showRules();
      rejudge();
    });
    $('form-select').addEventListener('change', (e) => {
      page.form = e.target.value;
      rejudge();
    });
    $('verbosity-select').addEventListener('change', (e) => {
      page.verbosity = Number(e.target.value);
      rejudge();
    });
    $('clear-files').addEventListener('click', () => {
      page.files = [];
      render();
    });
  }

  function start() {
    wire();
    const state = $('module-state');
    if (typeof window.createQuelbix !== 'function') {
      state.textContent = 'The analyser could not be loaded (quelbix.js is missing).';
      state.classList.add('error');
      return;
    }
    page.loading = window.createQuelbix().then((quelbix) => {
      page.quelbix = quelbix;
      $('version').textContent = quelbix.version();
      state.textContent = 'Ready: files are analysed as soon as they are given.';
      document.body.classList.add('ready');
      return true;
    }, (reason) => {
      state.textContent = `The analyser could not be loaded: ${reason}`;
      state.classList.add('error');
      return false;
    });
  }

  start();
})();
