// The upload forms' check before sending: each file chosen is judged in the
// page by the event's rules with the analyser's WebAssembly module (served
// at /analyse/quelbix.js), and its verdict is shown beside the form, with
// the league's own checks of the track and the driver's name. Nothing is
// sent until the driver sends the form; the league judges every file again
// as it arrives. Without the module (a server without the analyser's page,
// a browser without WebAssembly) the forms work as they are.
"use strict";
(function () {
  const boxes = document.querySelectorAll("div.upload[data-rules]");
  if (!boxes.length || typeof createQuelbix !== "function") return;
  let module = null;
  function analyser() {
    if (!module) module = createQuelbix();
    return module;
  }
  // The letters of a name without its blanks, in lower case: how the league
  // compares tracks and drivers.
  function folded(text) { return String(text || "").replace(/\s+/g, "").toLowerCase(); }
  function item(parent, text, className) {
    const li = document.createElement("li");
    if (className) li.className = className;
    li.textContent = text;
    parent.append(li);
    return li;
  }
  function value(v) { return v === null || v === undefined ? "missing" : JSON.stringify(v); }
  async function judge(box, file, list) {
    const line = item(list, file.name + ": checking\u2026");
    try {
      const quelbix = await analyser();
      const size = file.size > quelbix.largestGameFile() ? file.size : null;
      const bytes = size === null ? new Uint8Array(await file.arrayBuffer()) : size;
      const answer = quelbix.check(file.name, bytes, box.dataset.rules, "rules.toml", { form: "json" });
      if (answer.rules_error) {
        line.textContent = file.name + ": the event's rules cannot be read here; the league will judge it";
        return;
      }
      if (!answer.loaded) {
        line.textContent = file.name + ": not a game file the analyser can read" + (answer.error ? " (" + answer.error + ")" : "");
        line.className = "failed";
        return;
      }
      const reasons = [];
      let analysis = {};
      try { analysis = JSON.parse(answer.out); } catch (e) { analysis = {}; }
      const track = analysis.track;
      if (!box.dataset.anyTrack && track !== undefined && folded(track) !== folded(box.dataset.track))
        reasons.push("driven at " + track + "; this event is at " + box.dataset.track + " (the league refuses it)");
      const driver = analysis.car_driver;
      if (box.dataset.matchDriver && driver !== undefined && folded(driver) !== folded(box.dataset.entrant))
        reasons.push("the driver in the file, '" + driver + "', is not you, '" + box.dataset.entrant + "' (the league refuses it)");
      const broken = (answer.check && answer.check.broken) || [];
      const passed = answer.passed && reasons.length === 0;
      line.textContent = file.name + ": " + (passed ? "passed" : "not allowed") + " by the event's rules, checked here";
      line.className = passed ? "passed" : "failed";
      if (reasons.length || broken.length) {
        const sub = document.createElement("ul");
        for (const r of reasons) item(sub, r);
        for (const b of broken)
          item(sub, b.key + " = " + value(b.value) + " (" + b.test + ")" + (b.message ? ": " + b.message : ""));
        line.append(sub);
      }
    } catch (e) {
      line.textContent = file.name + ": not checked here; the league will judge it";
      line.className = "";
    }
  }
  for (const box of boxes) {
    const input = box.querySelector("input[type=file]");
    const list = box.querySelector("ul.verdicts");
    if (!input || !list) continue;
    input.addEventListener("change", () => {
      list.replaceChildren();
      for (const file of input.files) judge(box, file, list);
    });
  }
})();
