// Keeps an open leaderboard page current: polls the JSON form with its
// entity tag every 15 seconds and redraws the table when it changed. The
// page shows the same table without it.
"use strict";
(function () {
  const board = document.getElementById("board");
  if (!board) return;
  const url = "/api/v1/events/" + board.dataset.event + "/leaderboard" +
    (board.dataset.class ? "?class=" + encodeURIComponent(board.dataset.class) : "");
  let tag = null;
  const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  function shortTime(iso) {
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d:\d\d):\d\dZ$/.exec(iso || "");
    return m ? Number(m[3]) + " " + months[Number(m[2]) - 1] + ", " + m[4] : (iso || "");
  }
  function cell(text, className) {
    const td = document.createElement("td");
    if (className) td.className = className;
    td.textContent = text === null || text === undefined ? "" : String(text);
    return td;
  }
  function gap(ms) { return ms > 0 ? "+" + (ms / 1000).toFixed(3) : ""; }
  function draw(doc) {
    const table = board.querySelector("tbody");
    if (!table) { if (doc.leaderboard.length) location.reload(); return; }
    table.replaceChildren();
    for (const r of doc.leaderboard) {
      const tr = document.createElement("tr");
      const driver = cell(r.driver);
      const team = document.createElement("span");
      team.className = "sub";
      const aids = r.aids ? "aids " + r.aids : "";
      team.textContent = r.team && aids ? r.team + " \u00b7 " + aids : (r.team || aids);
      driver.append(team);
      tr.append(cell(r.position, "num"), driver, cell(r.laptime, "num"), cell(gap(r.gap_ms), "num"),
                cell(r.team, "wide"), cell(r.car_nr, "num wide"), cell(r.gpx_version, "wide"), cell(r.aids, "wide"),
                cell(shortTime(r.received_at), "wide"));
      table.append(tr);
    }
  }
  async function poll() {
    try {
      const answer = await fetch(url, { headers: tag ? { "If-None-Match": tag } : {} });
      if (answer.status === 200) { tag = answer.headers.get("ETag"); draw(await answer.json()); }
    } catch (e) { /* the next poll tries again */ }
    setTimeout(poll, 15000);
  }
  setTimeout(poll, 15000);
})();
