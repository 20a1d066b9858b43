-- wrk script: every request uploads one distinct valid hotlap through the
-- league's API, as a driver's script does (multipart/form-data, a bearer
-- token). bench_server writes the files as one shared beginning and a tail
-- for each with its length (built hotlaps differ only in their last bytes),
-- and the tokens.
--
--   wrk -t2 -c32 -d10s -s uploads.lua http://127.0.0.1:PORT -- POOL EVENT FILES_PER_TOKEN
--
-- Thread t of T sends files t, t + T, t + 2T, ...; file i goes with token
-- i / FILES_PER_TOKEN, so that no link spends its minute's allowance. done()
-- prints the figures bench_server reads, one "bench KEY VALUE" a line.

local threads = {}
local thread_count = 0

function setup(thread)
   thread:set("thread_index", thread_count)
   thread_count = thread_count + 1
   table.insert(threads, thread)
end

local function read_all(path)
   local f = assert(io.open(path, "rb"))
   local data = f:read("*a")
   f:close()
   return data
end

local boundary = "quelbix-bench-7d3f9a"
local head = "--" .. boundary .. "\r\n" ..
   "Content-Disposition: form-data; name=\"file\"; filename=\"lap.hlf\"\r\n" ..
   "Content-Type: application/octet-stream\r\n\r\n"
local foot = "\r\n--" .. boundary .. "--\r\n"

function init(args)
   local pool, event = args[1], args[2]
   files_per_token = tonumber(args[3])
   prefix = read_all(pool .. "/prefix.bin")
   tails = read_all(pool .. "/tails.bin")
   tail_at, tail_length = {}, {}
   local at = 1
   for line in io.lines(pool .. "/tail_lengths") do
      tail_at[#tail_at + 1] = at
      tail_length[#tail_length + 1] = tonumber(line)
      at = at + tonumber(line)
   end
   file_count = #tail_at
   tokens = {}
   for line in io.lines(pool .. "/tokens") do tokens[#tokens + 1] = line end
   path = "/api/v1/events/" .. event .. "/submissions"
   stride = tonumber(read_all(pool .. "/threads"))
   next_file = thread_index
   created, repeated, refused, wrapped = 0, 0, 0, 0
end

function request()
   local i = next_file
   next_file = next_file + stride
   if i >= file_count then
      -- Out of distinct files: the same bytes again (answered 200).
      wrapped = wrapped + 1
      i = i % file_count
   end
   local tail = string.sub(tails, tail_at[i + 1], tail_at[i + 1] + tail_length[i + 1] - 1)
   local token = tokens[math.floor(i / files_per_token) + 1]
   local body = head .. prefix .. tail .. foot
   return wrk.format("POST", path, {
      ["Authorization"] = "Bearer " .. token,
      ["Content-Type"] = "multipart/form-data; boundary=" .. boundary,
   }, body)
end

function response(status, headers, body)
   if status == 201 then
      created = created + 1
   elseif status == 200 then
      repeated = repeated + 1
   else
      refused = refused + 1
      if refused <= 3 then io.stderr:write("upload answered " .. status .. ": " .. body .. "\n") end
   end
end

function done(summary, latency, requests)
   local c, r, x, w = 0, 0, 0, 0
   for _, t in ipairs(threads) do
      c = c + t:get("created")
      r = r + t:get("repeated")
      x = x + t:get("refused")
      w = w + t:get("wrapped")
   end
   io.write(string.format("bench requests %d\n", summary.requests))
   io.write(string.format("bench seconds %.3f\n", summary.duration / 1e6))
   io.write(string.format("bench p50_ms %.2f\n", latency:percentile(50) / 1000))
   io.write(string.format("bench p99_ms %.2f\n", latency:percentile(99) / 1000))
   io.write(string.format("bench max_ms %.2f\n", latency.max / 1000))
   io.write(string.format("bench created %d\n", c))
   io.write(string.format("bench repeated %d\n", r))
   io.write(string.format("bench refused %d\n", x))
   io.write(string.format("bench wrapped %d\n", w))
   local e = summary.errors
   io.write(string.format("bench socket_errors %d\n", e.connect + e.read + e.write + e.timeout))
end
