// The upload page's check before sending: each file the driver chooses in
// an upload form is judged in the browser by that event's rules (the form's
// data-rules), with the analyser's module (/analyse/quelbix.js), and its
// verdict is shown in the form (its .verdicts). Nothing is sent by it; the
// server judges every upload again when it arrives. Without the module the
// forms work as before.
"use strict";
(function () {
  if (typeof createQuelbix !== "function") return;
  let module = null;  // the module, loaded once for every form

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function value(v) {
    return v === null || v === undefined ? "missing" : typeof v === "string" ? v : JSON.stringify(v);
  }
  // The console's words for a file it could not read or rules it refused.
  function consoleText(answer) {
    return ((answer.err || "") + (answer.out || "")).trim();
  }

  function verdictItem(name, answer) {
    const item = element("li");
    item.append(element("strong", "", name), ": ");
    if (answer.rules_error !== undefined) {
      item.append(element("span", "", "not checked here (" + consoleText(answer) + ")"));
    } else if (!answer.loaded) {
      item.append(element("span", "failed", "not a game file the server takes: " + consoleText(answer)));
    } else if (answer.passed) {
      item.append(element("span", "passed", "passes the event's rules"));
    } else {
      item.append(element("span", "failed", "breaks the event's rules"));
      const broken = (answer.check && answer.check.broken) || [];
      const list = element("ul");
      for (const rule of broken) {
        list.append(element("li", "", rule.key + " = " + value(rule.value) + " (" + rule.test + ")" +
          (rule.message ? ": " + rule.message : "")));
      }
      if (broken.length) item.append(list);
    }
    return item;
  }

  function watch(form) {
    const input = form.querySelector("input[type=file]");
    const shown = form.querySelector(".verdicts");
    if (!input || !shown) return;
    const rules = form.dataset.rules || "";
    let run = 0;
    async function check() {
      const mine = ++run;
      shown.replaceChildren();
      const files = Array.from(input.files || []);
      if (!files.length) return;
      const heading = element("p", "meta", "Checking " + files.length + (files.length === 1 ? " file" : " files") +
        " by the event's rules here, before sending…");
      shown.append(heading);
      let quelbix;
      try {
        module = module || createQuelbix();
        quelbix = await module;
      } catch (e) {
        module = null;
        heading.textContent = "The files cannot be checked in this browser; the server checks them when they are sent.";
        return;
      }
      const list = element("ul");
      for (const file of files) {
        const bytes = file.size > quelbix.largestGameFile() ? file.size : new Uint8Array(await file.arrayBuffer());
        if (mine !== run) return;  // other files were chosen meanwhile
        list.append(verdictItem(file.name, quelbix.check(file.name, bytes, rules, "rules.toml", { form: "text" })));
      }
      heading.textContent = "Checked here by the event's rules, before sending (the server checks every file again):";
      shown.append(list);
    }

    input.addEventListener("change", check);
    if (input.files && input.files.length) check();
  }

  document.querySelectorAll("form[data-rules]").forEach(watch);
})();
