-- wrk script for plain GET requests (wrk's own -H headers apply): done()
-- prints the figures bench_server reads, one "bench KEY VALUE" a line.
function done(summary, latency, requests)
   io.write(string.format("bench requests %d\n", summary.requests))
   io.write(string.format("bench seconds %.3f\n", summary.duration / 1e6))
   io.write(string.format("bench p50_ms %.2f\n", latency:percentile(50) / 1000))
   io.write(string.format("bench p99_ms %.2f\n", latency:percentile(99) / 1000))
   io.write(string.format("bench max_ms %.2f\n", latency.max / 1000))
   local e = summary.errors
   io.write(string.format("bench refused %d\n", e.status))
   io.write(string.format("bench socket_errors %d\n", e.connect + e.read + e.write + e.timeout))
end
