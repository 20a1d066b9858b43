// Appended to the module's loader (--post-js): the analyser's calls in
// JavaScript terms, the same in the page and in Node.js.
//
//   const quelbix = await createQuelbix();
//   quelbix.analyse("lap.hlf", bytes, {form: "text", verbosity: 3})
//     -> {file, loaded, out, err}            what `quelbix -v3 lap.hlf` writes
//   quelbix.check("lap.hlf", bytes, rules, "league.toml", {form: "text"})
//     -> {file, loaded, rules: {title, count}, passed, error, check: {passed, broken}, out, err}
//        as `quelbix --check=league.toml lap.hlf` writes it, or {rules_error, err} for
//        rules the console would refuse (`rules` is the rules file's text or bytes)
//   quelbix.version() -> "3.15"
//
//   quelbix.largestGameFile() -> 8388608
//
// `bytes` is a Uint8Array, or for a file larger than largestGameFile() its
// size alone: the page need not read it to have the console's refusal.
// Nothing leaves the page: the module has no network and no file system.

var quelbixEncoder = new TextEncoder();
var quelbixDecoder = new TextDecoder();

// A string as UTF-8 bytes; a Uint8Array as it is.
function quelbixBytes(value) {
  return typeof value === 'string' ? quelbixEncoder.encode(value) : value;
}

// Calls an export with `parts` in the module's memory and reads its answer.
// Each part is ['text', string or Uint8Array], passed as pointer and
// length, or ['file', Uint8Array or a number], passed as pointer, length
// and -1, or for a number (the size of a file the page did not read) as
// 0, 0 and that size.
function quelbixCall(exported, parts) {
  var pointers = [];
  var args = [];
  try {
    parts.forEach(function (part) {
      if (part[0] === 'file' && typeof part[1] === 'number') {
        args.push(0, 0, part[1]);
        return;
      }
      var bytes = quelbixBytes(part[1]);
      var pointer = _malloc(bytes.length || 1);
      if (!pointer) throw new Error('out of memory');
      pointers.push(pointer);
      HEAPU8.set(bytes, pointer);
      args.push(pointer, bytes.length);
      if (part[0] === 'file') args.push(-1);
    });
    return quelbixAnswer(exported.apply(null, args));
  } finally {
    pointers.forEach(function (pointer) { _free(pointer); });
  }
}

// The answer at `pointer` (three 32-bit lengths, then the fields as JSON,
// standard output and standard error), freed. The memory may have grown
// during the call: HEAPU8 is read anew.
function quelbixAnswer(pointer) {
  if (!pointer) throw new Error('out of memory');
  var lengths = new DataView(HEAPU8.buffer, pointer, 12);
  var fieldsLength = lengths.getUint32(0, true);
  var outLength = lengths.getUint32(4, true);
  var errLength = lengths.getUint32(8, true);
  var at = pointer + 12;
  var answer = JSON.parse(quelbixDecoder.decode(HEAPU8.subarray(at, at + fieldsLength)));
  at += fieldsLength;
  answer.out = quelbixDecoder.decode(HEAPU8.subarray(at, at + outLength));
  answer.err = quelbixDecoder.decode(HEAPU8.subarray(at + outLength, at + outLength + errLength));
  _quelbix_free(pointer);
  return answer;
}

Module['analyse'] = function (name, bytes, options) {
  return quelbixCall(_quelbix_analyse,
                     [['text', String(name)], ['file', bytes], ['text', JSON.stringify(options || {})]]);
};

// `rules` is the rules file's text, as a string or its bytes.
Module['check'] = function (name, bytes, rules, rulesName, options) {
  return quelbixCall(_quelbix_check, [['text', String(name)], ['file', bytes], ['text', rules],
                                      ['text', String(rulesName)], ['text', JSON.stringify(options || {})]]);
};

Module['version'] = function () {
  return quelbixAnswer(_quelbix_version()).version;
};

// The size above which the page reads no file: the loader refuses it by
// its size alone (pass the size in place of the bytes).
Module['largestGameFile'] = function () {
  return quelbixAnswer(_quelbix_version()).largest_game_file;
};
