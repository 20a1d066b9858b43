// The page's module in Node.js, from a built site folder (build/web-wasm/site
// or build-web/site). The loader's own fetch of quelbix.wasm is for pages:
// in Node.js the bytes are handed to it.
'use strict';
const fs = require('fs');
const path = require('path');

async function loadQuelbix(site) {
  const createQuelbix = require(path.resolve(site, 'quelbix.js'));
  return createQuelbix({ wasmBinary: fs.readFileSync(path.resolve(site, 'quelbix.wasm')) });
}

// --name value pairs, and the other arguments in order.
function parseArguments(argv) {
  const named = {};
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i].startsWith('--')) named[argv[i].slice(2)] = argv[++i];
    else rest.push(argv[i]);
  }
  return { named, rest };
}

module.exports = { loadQuelbix, parseArguments };
