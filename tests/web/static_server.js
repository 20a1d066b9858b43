// The built site served as a league server is to serve it: under a path
// prefix (/analyse/), with a strict Content-Security-Policy (no inline
// script or style; 'wasm-unsafe-eval' for the module), the module as
// application/wasm, a precompressed .gz sent to a browser that takes gzip,
// on a free loopback port. Every request is recorded.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const contentSecurityPolicy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
  "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
};

function serveSite(site, prefix = '/analyse/') {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === prefix.replace(/\/$/, '')) {
      res.writeHead(308, { Location: prefix });
      return res.end();
    }
    if (!url.pathname.startsWith(prefix)) {
      res.writeHead(404);
      return res.end();
    }
    const name = url.pathname.slice(prefix.length) || 'index.html';
    // Only the site's own files, by name: no folders, no way out of it.
    if (!/^[A-Za-z0-9_.-]+$/.test(name) || name.startsWith('.') || !types[path.extname(name)]) {
      res.writeHead(404);
      return res.end();
    }
    const file = path.join(site, name);
    if (!fs.existsSync(file)) {
      res.writeHead(404);
      return res.end();
    }
    const headers = {
      'Content-Type': types[path.extname(name)],
      'Content-Security-Policy': contentSecurityPolicy,
      'X-Content-Type-Options': 'nosniff',
      'Referrer-Policy': 'no-referrer',
      // The page, its script and the module must match: each load asks
      // whether they changed (names carry no version).
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
    };
    let body = file;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz')) {
      body = file + '.gz';
      headers['Content-Encoding'] = 'gzip';
    }
    res.writeHead(200, headers);
    fs.createReadStream(body).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}${prefix}`, requests, close: () => server.close() });
    });
  });
}

// Debian's Chromium, headless, as the project's page tests run it.
async function launchChromium(chromium) {
  const profile = fs.mkdtempSync(path.join(require('os').tmpdir(), 'quelbix-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: 60000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// playwright-core from tests/web/node_modules, or null when it is not
// installed (tools/setup_debian.sh installs it).
function playwrightOrNull() {
  try {
    return require('playwright-core');
  } catch (e) {
    return null;
  }
}

module.exports = { serveSite, launchChromium, playwrightOrNull, contentSecurityPolicy };
